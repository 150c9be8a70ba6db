// The reader of qxml text: lines, indentation, tags and values, lists, null values and multi-line
// blocks, into a new document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "markup/qxmlchildindex.h"
#include "markup/qxmldocument.h"

// One parse of one text, on the calling thread; the object lives only for that parse. The text is
// scanned in place: lines and tags are views into it, and only the strings a node keeps are copied.
class QXMLParser
{
public:
    QXMLParser(std::string_view text, const std::string& source);

    // Builds the document and resolves its variables; throws QXMLException on a format error.
    QXMLDocumentPtr parse();

private:
    bool nextLine(std::string_view& line);
    int lineDepth(std::string_view line, bool inBlock) const;
    void enterDepth(int depth);
    void parseNodeLine(std::string_view text);
    std::string readBlock(std::string_view indicator);
    void addInlineList(QXMLNode& node, std::string_view list);
    void noteValue(std::string_view value);
    [[noreturn]] void fail(std::string_view error) const;

    std::string_view m_text;
    size_t m_position = 0;
    int m_line = 0;
    int m_depth = 0;
    QXMLDocumentPtr m_document;
    // The file name every node of this parse shares.
    std::shared_ptr<const std::string> m_source;
    // The parent of the lines at each depth up to the current one: the document at depth 0.
    std::vector<QXMLChildIndex> m_parents;
    QXMLNode* m_previous = nullptr;
    // Set when a tag starts with "&" or a value with "$": without either, resolving has nothing to do.
    bool m_hasVariables = false;
};
