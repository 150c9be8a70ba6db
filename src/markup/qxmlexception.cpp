// Message building of markup exceptions.
#include "markup/qxmlexception.h"

#include "markup/qxmldocument.h"
#include "markup/qxmlnode.h"

namespace {

// Builds the whole message at construction, so that what() only hands out the stored string. The
// constructors meet in buildMessage, which accepts a null node.
constexpr std::string_view kPrefix = "QXML error";

std::string buildMessage(const QXMLNode* node, std::string_view error, int line)
{
    std::string message(kPrefix);
    if (node && node->hasSource()) {
        message += " in '";
        // For a node that knows its line, source() already ends in it, as in 'a.qxml:12'; the
        // separate line argument serves documents, and 0 counts as a line.
        message += node->source();
        message += '\'';
        if (line >= 0) {
            message += " at line ";
            message += std::to_string(line);
        }
    }
    message += ": ";
    message += error;
    return message;
}

} // namespace

QXMLException::QXMLException(const QXMLNode* node, std::string_view error)
    : m_message(buildMessage(node, error, kNoLine))
{}

QXMLException::QXMLException(const std::shared_ptr<QXMLNode>& node, std::string_view error)
    : QXMLException(node.get(), error)
{}

QXMLException::QXMLException(const std::shared_ptr<QXMLDocument>& document, std::string_view error, int line)
    : m_message(buildMessage(document.get(), error, line))
{}
