// Markup node operations: lookups, sibling replacement, merging, cloning and typed value casts.
#include "markup/qxmlnode.h"

#include <algorithm>
#include <charconv>
#include <exception>

#include <fmt/format.h>

#include "core/geometry.h"
#include "markup/qxmlchildindex.h"
#include "markup/qxmlexception.h"
#include "markup/qxmltext.h"

namespace {

// Implements a tree whose nodes hold their children by shared pointer. Additions follow one rule,
// set by addChild: a tagged child replaces its namesakes if either side is unique, and absorb
// first carries over what the old node had. merge, clone and absorb add through QXMLChildIndex,
// which keeps that rule without rescanning the siblings. Null children stay in the list but are
// hidden from lookups by tag. The casts work on text alone and report failure by returning false,
// leaving the exception to throwCastFailure.
constexpr std::string_view kIntegerCharacters = "-0123456789";
constexpr std::string_view kDecimalCharacters = "-0123456789.";

// Only the given characters, and a "-" only in front.
bool hasNumberShape(std::string_view text, std::string_view allowed)
{
    // On an empty text both searches find nothing, so it passes here and the casts turn it into 0
    // through isZeroText.
    return text.find_first_not_of(allowed) == std::string_view::npos && text.find('-', 1) == std::string_view::npos;
}

template<typename T>
bool parseWhole(std::string_view text, T& out)
{
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, out);
    // from_chars succeeds on a numeric prefix, so "12x" would read as 12; comparing ptr with the
    // end rejects it. A value out of range comes back as an error.
    return error == std::errc() && ptr == end;
}

// The empty text and a lone "-" read as 0.
bool isZeroText(std::string_view text)
{
    return text.empty() || text == "-";
}

template<typename T>
bool castDecimal(std::string_view text, T& out)
{
    // The shape check also keeps out forms that from_chars itself would accept, such as "1e5",
    // "inf" and "nan".
    if (!hasNumberShape(text, kDecimalCharacters))
        return false;
    const size_t point = text.find('.');
    // Refuses ".5", "5." and "1.2.3", whereas "-.5" passes because its point is not the first
    // character.
    if (point != std::string_view::npos &&
        (point == 0 || point == text.size() - 1 || text.find('.', point + 1) != std::string_view::npos))
        return false;
    if (isZeroText(text)) {
        out = 0;
        return true;
    }
    return parseWhole(text, out);
}

// The geometry and colour casts of the core may throw on malformed inner numbers; here that is a
// failed cast like any other.
template<typename T, typename Cast>
bool castThroughText(std::string_view text, T& out, Cast cast)
{
    try {
        return cast(text, out);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

QXMLNode::~QXMLNode()
{
    // Tear the subtree down level by level instead of recursively, so that no depth of nesting can
    // exhaust the stack. Nodes someone else still holds are left alone.
    if (m_children.empty())
        return;
    QXMLNodeList pending = std::move(m_children);
    while (!pending.empty()) {
        QXMLNodePtr node = std::move(pending.back());
        pending.pop_back();
        // A count of 1 means that the local pointer is the last owner. With its children moved to
        // pending, the node dies childless at the end of this pass and its own destructor returns
        // at once.
        if (node && node.use_count() == 1 && !node->m_children.empty()) {
            for (QXMLNodePtr& child : node->m_children)
                pending.push_back(std::move(child));
            node->m_children.clear();
        }
    }
}

QXMLNodePtr QXMLNode::create()
{
    return std::make_shared<QXMLNode>();
}

QXMLNodePtr QXMLNode::createWithTag(std::string tag, bool unique)
{
    QXMLNodePtr node = create();
    node->m_tag = std::move(tag);
    node->m_unique = unique;
    return node;
}

std::string QXMLNode::source() const
{
    if (!m_sourceFile)
        return {};
    if (m_sourceLine < 0)
        return *m_sourceFile;
    std::string source;
    source.reserve(m_sourceFile->size() + 12);
    source += *m_sourceFile;
    source += ':';
    source += std::to_string(m_sourceLine);
    return source;
}

void QXMLNode::setSource(std::string source)
{
    if (source.empty())
        m_sourceFile.reset();
    else
        m_sourceFile = std::make_shared<const std::string>(std::move(source));
    m_sourceLine = -1;
}

void QXMLNode::setSource(std::shared_ptr<const std::string> file, int line)
{
    m_sourceFile = std::move(file);
    // Without a file the line is dropped too, so that a line is never kept on its own.
    m_sourceLine = m_sourceFile ? line : -1;
}

// Counts only children that are not null, so absorb treats a node holding nothing but null
// children as empty.
bool QXMLNode::hasChildren() const
{
    return std::any_of(m_children.begin(), m_children.end(), [](const QXMLNodePtr& c) { return !c->m_null; });
}

// Returns a borrowed pointer, valid only while the child is alive; get hands out shared ownership
// instead.
const QXMLNode* QXMLNode::find(std::string_view tag) const
{
    for (const QXMLNodePtr& child : m_children) {
        if (!child->m_null && child->m_tag == tag)
            return child.get();
    }
    return nullptr;
}

QXMLNodePtr QXMLNode::get(std::string_view tag) const
{
    for (const QXMLNodePtr& child : m_children) {
        if (!child->m_null && child->m_tag == tag)
            return child;
    }
    return nullptr;
}

QXMLNodePtr QXMLNode::at(std::string_view tag) const
{
    QXMLNodePtr child = get(tag);
    if (!child)
        throw QXMLException(this, fmt::format("child node with tag '{}' not found", tag));
    return child;
}

// Counts null children as well, so an index here can differ from the position in children(): with
// a null child in front, index 1 is the first entry of that list.
QXMLNodePtr QXMLNode::atIndex(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_children.size())
        throw QXMLException(this, fmt::format("child node with index '{}' not found", index));
    return m_children[static_cast<size_t>(index)];
}

QXMLNodeList QXMLNode::children() const
{
    QXMLNodeList list;
    list.reserve(m_children.size());
    for (const QXMLNodePtr& child : m_children) {
        if (!child->m_null)
            list.push_back(child);
    }
    return list;
}

QXMLNodeSnapshot QXMLNode::childrenSnapshot() const
{
    QXMLNodeSnapshot list;
    for (const QXMLNodePtr& child : m_children) {
        if (!child->m_null)
            list.push_back(child);
    }
    return list;
}

void QXMLNode::addChild(const QXMLNodePtr& child)
{
    if (!child || child.get() == this)
        return;
    // The list size stands for "no namesake to replace"; an untagged child keeps it and is
    // appended.
    size_t position = m_children.size();
    if (!child->m_tag.empty()) {
        const auto existing = std::find_if(m_children.begin(), m_children.end(), [&child](const QXMLNodePtr& c) {
            return c->m_tag == child->m_tag && (c->m_unique || child->m_unique);
        });
        position = static_cast<size_t>(existing - m_children.begin());
    }
    if (position == m_children.size()) {
        m_children.push_back(child);
        return;
    }

    // Must come before the insertion, while position still refers to the old node.
    absorb(m_children[position], child);
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(position), child);

    // Every other namesake goes: the replaced node and any further one, unique or not.
    size_t kept = 0;
    // Compacts in place, keeping the order. For children a, b, a and a new unique a, the insertion
    // at 0 gives new, a, b, a, and the sweep leaves new, b.
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (i != position && m_children[i]->m_tag == child->m_tag)
            continue;
        if (kept != i)
            m_children[kept] = std::move(m_children[i]);
        ++kept;
    }
    m_children.resize(kept);
}

// Prepares child to take the place of replaced without touching the parent's list, which is left
// to the caller. Taking replaced by value keeps the old node alive meanwhile.
void QXMLNode::absorb(QXMLNodePtr replaced, const QXMLNodePtr& child)
{
    child->m_unique = true;
    if (replaced == child || !replaced->hasChildren() || !child->hasChildren())
        return;
    // The new node absorbs the old one: sub-entries it does not redefine survive, with the old node's
    // value and flags.
    const QXMLNodePtr absorbed = replaced->clone();
    // Working on a clone leaves the old node unchanged for others who hold it. With unique
    // entries, an old p: 1, q: 2 and a new q: 3 give p: 1, q: 3.
    absorbed->merge(child);
    // Tag and source are still those of child, since merge copied them into absorbed; value and
    // flags come from the old node.
    child->m_tag = absorbed->m_tag;
    child->m_value = absorbed->m_value;
    child->m_unique = absorbed->m_unique;
    child->m_null = absorbed->m_null;
    child->m_sourceFile = absorbed->m_sourceFile;
    child->m_sourceLine = absorbed->m_sourceLine;
    child->m_children.clear();
    QXMLChildIndex index(*child);
    for (const QXMLNodePtr& grandChild : absorbed->m_children)
        index.add(grandChild);
}

// The caller must know that no other child has this tag, because nothing here sweeps further
// namesakes away as addChild does.
void QXMLNode::replaceOnlyNamesake(size_t position, const QXMLNodePtr& child)
{
    absorb(m_children[position], child);
    m_children[position] = child;
}

// Compares pointers, not tags or content; a node that is not in the list changes nothing.
void QXMLNode::removeChild(const QXMLNodePtr& child)
{
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end())
        m_children.erase(it);
}

void QXMLNode::merge(const QXMLNodePtr& other)
{
    if (!other)
        return;
    // A copy of the list, so that merging a node into itself sees the children it started with.
    const QXMLNodeList others = other->m_children;
    QXMLChildIndex index(*this);
    // Clones are added, so the two trees share no nodes afterwards. This node keeps its own value
    // and its unique and null flags.
    for (const QXMLNodePtr& child : others)
        index.add(child->clone());
    m_tag = other->m_tag;
    m_sourceFile = other->m_sourceFile;
    m_sourceLine = other->m_sourceLine;
}

QXMLNodePtr QXMLNode::clone() const
{
    QXMLNodePtr copy = create();
    copy->m_tag = m_tag;
    copy->m_value = m_value;
    copy->m_sourceFile = m_sourceFile;
    copy->m_sourceLine = m_sourceLine;
    copy->m_unique = m_unique;
    copy->m_null = m_null;
    copy->m_children.reserve(m_children.size());
    QXMLChildIndex index(*copy);
    for (const QXMLNodePtr& child : m_children)
        index.add(child->clone());
    return copy;
}

// The child is unique, so writing the same tag again replaces the earlier entry; having no
// children, it absorbs nothing from it.
void QXMLNode::writeAt(std::string tag, std::string value)
{
    QXMLNodePtr child = createWithTag(std::move(tag), true);
    child->m_value = std::move(value);
    addChild(child);
}

// Without a tag the child can match no sibling, so repeated calls build up a list.
void QXMLNode::writeIn(std::string value)
{
    QXMLNodePtr child = create();
    child->m_value = std::move(value);
    addChild(child);
}

void QXMLNode::throwCastFailure(const std::string& typeName) const
{
    throw QXMLException(this, fmt::format("failed to cast node value '{}' to type '{}'", m_value, typeName));
}

bool QXMLNode::castTo(std::string_view text, std::string& out)
{
    out = stdext::qxml::unquote(text);
    return true;
}

bool QXMLNode::castTo(std::string_view text, bool& out)
{
    if (text == "true")
        out = true;
    else if (text == "false")
        out = false;
    else
        return false;
    return true;
}

bool QXMLNode::castSigned(std::string_view text, int64_t& out)
{
    if (!hasNumberShape(text, kIntegerCharacters))
        return false;
    if (isZeroText(text)) {
        out = 0;
        return true;
    }
    // A value beyond the type's range is a failure, not a wrapped number.
    return parseWhole(text, out);
}

bool QXMLNode::castUnsigned(std::string_view text, uint64_t& out)
{
    if (!hasNumberShape(text, kIntegerCharacters))
        return false;
    if (isZeroText(text)) {
        out = 0;
        return true;
    }
    // from_chars takes no minus sign for unsigned types, so the digits are read without it: "-0"
    // gives 0 and "-5" fails.
    if (text.front() == '-') {
        // Only a negative zero fits an unsigned type.
        uint64_t magnitude = 0;
        if (!parseWhole(text.substr(1), magnitude) || magnitude != 0)
            return false;
        out = 0;
        return true;
    }
    return parseWhole(text, out);
}

bool QXMLNode::castTo(std::string_view text, float& out)
{
    return castDecimal(text, out);
}

bool QXMLNode::castTo(std::string_view text, double& out)
{
    return castDecimal(text, out);
}

bool QXMLNode::castTo(std::string_view text, Point& out)
{
    // toPoint serves both Point and PointF, so its bare name could not be deduced as the Cast
    // argument; the lambda settles which one is meant.
    return castThroughText(text, out, [](std::string_view t, Point& p) { return stdext::toPoint(t, p); });
}

bool QXMLNode::castTo(std::string_view text, PointF& out)
{
    return castThroughText(text, out, [](std::string_view t, PointF& p) { return stdext::toPoint(t, p); });
}

bool QXMLNode::castTo(std::string_view text, Size& out)
{
    return castThroughText(text, out, [](std::string_view t, Size& s) { return stdext::toSize(t, s); });
}

bool QXMLNode::castTo(std::string_view text, TRect<int>& out)
{
    return castThroughText(text, out, [](std::string_view t, TRect<int>& r) { return stdext::toRect(t, r); });
}

bool QXMLNode::castTo(std::string_view text, Color& out)
{
    return castThroughText(text, out, [](std::string_view t, Color& c) { return stdext::toColor(t, c); });
}
