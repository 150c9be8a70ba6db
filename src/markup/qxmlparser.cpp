// The qxml line grammar.
#include "markup/qxmlparser.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "markup/qxmlexception.h"
#include "markup/qxmltext.h"
#include "markup/qxmlvariables.h"

namespace {

using stdext::qxml::isBlockIndicator;
using stdext::qxml::isInlineList;
using stdext::qxml::kBlanksPerLevel;

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";
constexpr std::string_view kSchemeEnd = "://";

struct SplitLine
{
    std::string_view tag;
    std::string_view value;
    bool unique = false;
};

bool isComment(std::string_view text)
{
    return text.starts_with("//") || text.starts_with('#');
}

// A tag that is a web address holds "://" and maybe the ":" of a port, so only ": " (or ":" and a
// tab) after the scheme separates its value.
SplitLine splitWebAddress(std::string_view text)
{
    if (text.ends_with(':'))
        return {text.substr(0, text.size() - 1), {}, true};
    const size_t from = text.find(kSchemeEnd) + kSchemeEnd.size();
    size_t separator = text.find(": ", from);
    if (separator == std::string_view::npos)
        separator = text.find(":\t", from);
    if (separator == std::string_view::npos)
        return {text, {}, false};
    return {text.substr(0, separator), text.substr(separator + 1), true};
}

SplitLine splitLine(std::string_view text)
{
    SplitLine split;
    if (text.front() == '-') {
        split.value = text.substr(1);
        split.unique = split.value.find(':') != std::string_view::npos;
    } else if (text.starts_with(kHttp) || text.starts_with(kHttps)) {
        split = splitWebAddress(text);
    } else if (const size_t separator = text.find(':'); separator != std::string_view::npos) {
        split = {text.substr(0, separator), text.substr(separator + 1), true};
    } else {
        split.tag = text;
    }
    split.tag = stdext::qxml::trim(split.tag);
    split.value = stdext::qxml::trim(split.value);
    return split;
}

} // namespace

QXMLParser::QXMLParser(std::string_view text, const std::string& source)
    : m_text(text), m_source(std::make_shared<const std::string>(source))
{
    m_document = QXMLDocument::create();
    m_document->setSource(m_source, -1);
    m_parents.emplace_back(*m_document);
}

QXMLDocumentPtr QXMLParser::parse()
{
    if (m_text.empty())
        throw QXMLException(m_document, "cannot read from input stream", QXMLException::kNoLine);
    std::string_view line;
    while (nextLine(line)) {
        // Indentation is checked before the line is looked at, so comments must be indented right too.
        const int depth = lineDepth(line, false);
        const std::string_view text = stdext::qxml::trim(line);
        if (text.empty() || isComment(text))
            continue;
        enterDepth(depth);
        parseNodeLine(text);
    }
    if (m_hasVariables)
        QXMLVariables::resolve(*m_document);
    return m_document;
}

bool QXMLParser::nextLine(std::string_view& line)
{
    if (m_position >= m_text.size())
        return false;
    const char* start = m_text.data() + m_position;
    const size_t remaining = m_text.size() - m_position;
    const void* feed = std::memchr(start, '\n', remaining);
    const size_t length = feed ? static_cast<size_t>(static_cast<const char*>(feed) - start) : remaining;
    line = std::string_view(start, length);
    m_position += feed ? length + 1 : length;
    ++m_line;
    return true;
}

int QXMLParser::lineDepth(std::string_view line, bool inBlock) const
{
    size_t blanks = 0;
    while (blanks < line.size() && line[blanks] == ' ')
        ++blanks;
    if (stdext::qxml::isBlank(line.substr(blanks)))
        return 0;
    // Anything deeper than the limit is too deep whatever its exact depth; the clamp keeps it an int.
    const int depth = static_cast<int>(
        std::min<size_t>(blanks / kBlanksPerLevel, static_cast<size_t>(QXMLDocument::kMaxDepth) + 2));
    if (inBlock && depth > m_depth)
        return depth;
    if (line[blanks] == '\t')
        fail("indentation with tabs are not allowed");
    if (blanks % kBlanksPerLevel != 0)
        fail("must indent every 2 spaces");
    return depth;
}

void QXMLParser::enterDepth(int depth)
{
    if (depth == m_depth + 1) {
        if (depth > QXMLDocument::kMaxDepth)
            fail(fmt::format("nesting deeper than {} levels", QXMLDocument::kMaxDepth));
        // Indented under nothing: the level stays without parent and the node line reports it.
        if (m_previous) {
            if (m_parents.size() > static_cast<size_t>(depth))
                m_parents[static_cast<size_t>(depth)].reset(*m_previous);
            else
                m_parents.emplace_back(*m_previous);
        }
    } else if (depth > m_depth + 1) {
        fail("invalid indentation depth, are you indenting correctly?");
    }
    m_depth = depth;
}

void QXMLParser::parseNodeLine(std::string_view text)
{
    const int nodeLine = m_line;
    const SplitLine split = splitLine(text);

    if (split.tag.starts_with('&'))
        m_hasVariables = true;
    const QXMLNodePtr node = std::make_shared<QXMLNode>();
    node->setTag(std::string(split.tag));
    node->setUnique(split.unique);
    node->setSource(m_source, nodeLine);

    if (isBlockIndicator(split.value))
        node->write(readBlock(split.value));
    else if (split.value == "~")
        node->setNull(true);
    else if (isInlineList(split.value))
        addInlineList(*node, split.value.substr(1, split.value.size() - 2));
    else
        node->write(std::string(split.value));
    noteValue(node->rawValue());

    // Only the first node line can find no parent: every later one has a node above it.
    if (m_previous == nullptr && m_depth > 0)
        fail(fmt::format("orphaned node detected (indentation error?): '{}'", split.tag));
    m_parents[static_cast<size_t>(m_depth)].add(node);
    m_previous = node.get();
}

std::string QXMLParser::readBlock(std::string_view indicator)
{
    std::string text;
    const size_t cut = kBlanksPerLevel * static_cast<size_t>(m_depth + 1);
    while (true) {
        const size_t lineStart = m_position;
        std::string_view line;
        if (!nextLine(line))
            break;
        if (lineDepth(line, true) > m_depth) {
            // Kept exactly as written past the block's indentation: inner and trailing blanks, and a
            // carriage return, belong to the text.
            text += line.substr(cut);
            text += '\n';
        } else if (stdext::qxml::isBlank(line)) {
            text += '\n';
        } else {
            // The first line of what follows: give it back.
            m_position = lineStart;
            --m_line;
            break;
        }
    }
    if (indicator != "|+") {
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
    }
    if (indicator == "|")
        text += '\n';
    return text;
}

void QXMLParser::addInlineList(QXMLNode& node, std::string_view list)
{
    // Quotes do not protect a comma. An empty piece gives nothing, a piece of blanks an empty item.
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string_view::npos)
            end = list.size();
        const std::string_view piece = list.substr(start, end - start);
        if (!piece.empty()) {
            QXMLNodePtr item = std::make_shared<QXMLNode>();
            item->write(std::string(stdext::qxml::trim(piece)));
            noteValue(item->rawValue());
            item->setSource(m_source, m_line);
            node.addChild(item);
        }
        start = end + 1;
    }
}

void QXMLParser::noteValue(std::string_view value)
{
    const std::string_view trimmed = stdext::qxml::trim(value);
    if (!trimmed.empty() && trimmed.front() == '$')
        m_hasVariables = true;
}

void QXMLParser::fail(std::string_view error) const
{
    throw QXMLException(m_document, error, m_line);
}
