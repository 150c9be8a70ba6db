// Reads any bytes of HTML into a node tree under a synthetic "root" element, filling the root's
// indexes on the way. Nothing is rejected and nothing is logged: what cannot be read is kept as text
// or dropped by fixed rules. Keeps no state between calls; safe on any thread.
#pragma once

#include <string>
#include <string_view>

#include "html/htmlnode.h"

class HtmlParser
{
public:
    static HtmlNodePtr parse(std::string_view text);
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
