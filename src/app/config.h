// One settings file of the scripts: a markup document whose top-level children are the settings, one
// child per key, read from and written to the virtual file system.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/luaobject.h"
#include "markup/qxmldocument.h"

class Config;
using ConfigPtr = std::shared_ptr<Config>;

// Used from one thread at a time: the main thread during start-up and shut-down, the logic thread
// (scripts) while the loops run. No locks.
class Config : public LuaObject
{
public:
    // Tag of the empty document a new settings file starts with.
    static constexpr const char* kDocumentTag = "doc";

    Config();

    // Reads the file into the document; false for a missing or unparsable file (the old document
    // stays). The file name is taken in every case.
    bool load(const std::string& fileName);
    // Drops the document and the file name; false when there was nothing to drop.
    bool unload();
    // Writes the document to its file; false without a file name or when the write fails. A file
    // that failed to parse when it was loaded is never overwritten.
    bool save();
    void clear();

    // An empty value removes the key.
    void setValue(const std::string& key, const std::string& value);
    // An empty list removes the key.
    void setList(const std::string& key, const std::vector<std::string>& list);
    bool exists(const std::string& key);
    // "" for a missing key.
    std::string getValue(const std::string& key);
    // Empty for a missing key.
    std::vector<std::string> getList(const std::string& key);
    // Removes the first child of that key; later namesakes stay.
    void remove(const std::string& key);
    void setNode(const std::string& key, const QXMLNodePtr& node);
    void mergeNode(const std::string& key, const QXMLNodePtr& node);
    // The child itself: changing it changes the document. Null for a missing key.
    QXMLNodePtr getNode(const std::string& key);
    int getNodeSize(const std::string& key);
    // The existing child; otherwise the default (a copy of it is stored and the file saved at once),
    // or null without a default.
    QXMLNodePtr getOrCreateNode(const std::string& key, const QXMLNodePtr& defaultNode);

    const std::string& getFileName() const { return m_fileName; }
    // True after the last load found the file but could not parse it: saving then would replace the
    // user's settings with whatever is in memory.
    bool hasParseFailure() const { return m_parseFailed; }
    bool hasDocument() const { return m_document != nullptr; }

private:
    std::string m_fileName;
    QXMLDocumentPtr m_document;
    bool m_parseFailed = false;
};
