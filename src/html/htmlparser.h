// Reads any bytes of HTML into a node tree under a synthetic "root" element, filling the root's
// indexes on the way. Nothing is rejected and nothing is logged: what cannot be read is kept as text
// or dropped by fixed rules, and a document stops at a node limit. Keeps no state between calls; safe
// on any thread.
#pragma once

#include <string>
#include <string_view>

#include "html/htmlnode.h"

// What one read made: the tree, and whether the node limit cut the text short.
struct HtmlParseResult
{
    HtmlNodePtr root;
    size_t nodes = 0;
    bool cut = false;
};

class HtmlParser
{
public:
    // A document holds at most this many nodes below its root; the text past the node that would
    // exceed it is not read, and the nodes read so far stay as they are. Two and a half times what one
    // build turns into widgets, for the nodes that make none (comments, raw text, the elements of
    // templates and of options, those nested past the build's depth), where a real page stays far
    // below either. A node costs some 700 bytes as read, more once styled: a page of millions of
    // elements took gigabytes here before the widget limit could stop its build.
    static constexpr size_t kMaxDocumentNodes = 250'000;

    static HtmlNodePtr parse(std::string_view text) { return read(text).root; }
    static HtmlParseResult read(std::string_view text, size_t nodeLimit = kMaxDocumentNodes);
    // Replaces the five named references and numeric ones; anything else stays literal.
    static std::string decodeEntities(std::string_view text);
};

namespace html {

// The next position of one byte at or after a growing start, remembering the last answer: no byte
// after p means none after any later p either, so a scan over many starts stays linear.
class ForwardFinder
{
public:
    ForwardFinder(std::string_view text, char byte) : m_text(text), m_byte(byte) {}

    size_t next(size_t from)
    {
        if (!m_searched || from < m_searchedFrom || (m_found != std::string_view::npos && m_found < from)) {
            m_found = m_text.find(m_byte, from);
            m_searchedFrom = from;
            m_searched = true;
        }
        return m_found;
    }

private:
    std::string_view m_text;
    char m_byte;
    size_t m_found = std::string_view::npos;
    size_t m_searchedFrom = 0;
    bool m_searched = false;
};

} // namespace html
