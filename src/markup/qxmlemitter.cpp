// Writing markup trees back as qxml text. Values are written in the form that reads back as the same
// text (see stdext::qxml::valueForm), so settings do not change when they are saved and loaded again.
#include <vector>

#include "markup/qxmldocument.h"
#include "markup/qxmlnode.h"
#include "markup/qxmltext.h"

namespace {

void appendIndent(std::string& out, int depth)
{
    out.append(stdext::qxml::kBlanksPerLevel * static_cast<size_t>(depth), ' ');
}

// The block indicator that restores the text's final line feeds: "|+" keeps two or more, "|" one.
std::string_view blockIndicator(std::string_view text)
{
    if (text.ends_with("\n\n"))
        return "|+";
    if (text.ends_with('\n'))
        return "|";
    return "|-";
}

void appendBlock(std::string& out, std::string_view text, int depth)
{
    out += ' ';
    out += blockIndicator(text);
    // Each piece between line feeds is one line; the final line feed starts none.
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        out += '\n';
        appendIndent(out, depth + 1);
        out += text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
}

void appendValue(std::string& out, std::string_view text, int depth, bool hasChildren)
{
    switch (stdext::qxml::valueForm(text, hasChildren)) {
    case stdext::qxml::ValueForm::Plain:
        if (!text.empty()) {
            out += ' ';
            out += text;
        }
        break;
    case stdext::qxml::ValueForm::Quoted:
        out += ' ';
        stdext::qxml::appendQuoted(out, text);
        break;
    case stdext::qxml::ValueForm::Block:
        appendBlock(out, text, depth);
        break;
    }
}

void appendLine(std::string& out, const QXMLNode& node, int depth)
{
    appendIndent(out, depth);
    if (!node.tag().empty()) {
        out += node.tag();
        if (node.hasValue() || node.isUnique() || node.isNull())
            out += ':';
    } else {
        out += '-';
    }
    if (node.isNull()) {
        out += " ~";
    } else if (node.hasValue()) {
        // What a reader sees is written, not the stored form; most values need no unquoting copy.
        const std::string& stored = node.rawValue();
        const bool hasChildren = !node.allChildren().empty();
        if (stdext::qxml::isQuoted(stored))
            appendValue(out, stdext::qxml::unquote(stored), depth, hasChildren);
        else
            appendValue(out, stored, depth, hasChildren);
    }
}

// Writes the subtree below root, its children at firstDepth, each line preceded by a line feed except
// the very first when skipFirstBreak is set. Iterative, so that deep trees built in code cannot
// exhaust the stack.
void appendSubtree(std::string& out, const QXMLNode& root, int firstDepth, bool skipFirstBreak)
{
    struct Frame
    {
        const QXMLNode* node;
        size_t next;
    };
    std::vector<Frame> stack{{&root, 0}};
    bool first = skipFirstBreak;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const QXMLNodeList& children = frame.node->allChildren();
        if (frame.next == children.size()) {
            stack.pop_back();
            continue;
        }
        const QXMLNode& child = *children[frame.next++];
        if (!first)
            out += '\n';
        first = false;
        const int depth = firstDepth + static_cast<int>(stack.size()) - 1;
        appendLine(out, child, depth);
        stack.push_back({&child, 0});
    }
}

} // namespace

void QXMLNode::emitTo(std::string& out, int depth) const
{
    appendLine(out, *this, depth);
    appendSubtree(out, *this, depth + 1, false);
}

std::string QXMLNode::emit() const
{
    std::string out;
    emitTo(out, 0);
    return out;
}

std::string QXMLDocument::emit() const
{
    std::string out;
    appendSubtree(out, *this, 0, true);
    out += '\n';
    return out;
}
