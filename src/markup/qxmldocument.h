// The root of a markup tree: the top-level nodes of one qxml file, its file name and the variables
// defined at its top level; also the entry points that read and write qxml text.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_map>

#include "markup/qxmlnode.h"

// Same threading as QXMLNode: a parse builds a new document on the calling thread (any thread) and
// keeps no state afterwards.
class QXMLDocument : public QXMLNode
{
public:
    using VariableMap = std::unordered_map<std::string, std::string>;

    // How file names reach files: filled in once at start-up by the resources layer, before any other
    // thread parses; read-only afterwards.
    struct FileAccess
    {
        // The name as the virtual file system resolves it (relative names against the running script).
        std::function<std::string(std::string_view fileName)> resolvePath;
        // The whole content of a resolved file; throws when it cannot be read.
        std::function<std::string(const std::string& resolvedPath)> readFile;
    };
    static void setFileAccess(FileAccess access);

    // Nesting deeper than this many levels is a format error, so that no text can exhaust the stack of
    // the recursive tree operations.
    static constexpr int kMaxDepth = 256;

    static QXMLDocumentPtr create();

    // Resolves and reads the file through the installed file access and parses it with the resolved
    // name as source. Throws QXMLException on a format error, the file access's exception otherwise.
    static QXMLDocumentPtr parse(const std::string& fileName);
    // Parses the rest of the stream; an unusable or empty stream fails with
    // "cannot read from input stream".
    static QXMLDocumentPtr parse(std::istream& in, const std::string& source);
    // Parses text held in memory; the same as the stream form over that text.
    static QXMLDocumentPtr parseText(std::string_view text, const std::string& source);

    // The variables defined at the top level of the parsed file, by name.
    const VariableMap& globalVariables() const { return m_globalVariables; }
    void setGlobalVariable(const std::string& name, std::string value) { m_globalVariables[name] = std::move(value); }

    // The whole document (its children at depth 0) followed by one line break.
    std::string emit() const override;

private:
    VariableMap m_globalVariables;
};
