// The failure of a markup operation: a format error while parsing, a missing child or a value that
// does not convert. The message names the file (and line) the offending text came from.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/exception.h"

class QXMLNode;
class QXMLDocument;

// A plain value; thrown and caught on any thread.
class QXMLException : public stdext::exception
{
public:
    static constexpr int kNoLine = -1;

    // "QXML error", " in '<source>'" when the node has a source, ": " and the error text.
    QXMLException(const QXMLNode* node, std::string_view error);
    QXMLException(const std::shared_ptr<QXMLNode>& node, std::string_view error);
    // As above for a document, with " at line <n>" after the source when line is 0 or more; a null
    // document or an empty source gives neither.
    QXMLException(const std::shared_ptr<QXMLDocument>& document, std::string_view error, int line);

    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};
