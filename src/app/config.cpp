// Settings files: reading, writing and the key operations on the document's top-level children.
#include "app/config.h"

#include <cstdint>
#include <limits>

#include "core/exception.h"
#include "core/logger.h"
#include "resources/resourcemanager.h"

namespace {

// Keeps settings as tagged children of one markup document, which load replaces, the key
// operations edit in memory and save writes back to the file named by the last load. Edits reach
// the file only through save, which getOrCreateNode calls itself when it stores a default. The
// document exists from construction until unload; after that the key operations do nothing or
// return empty results until a load parses a file.
QXMLNodePtr makeSetting(const std::string& key)
{
    return QXMLNode::createWithTag(key, true);
}

} // namespace

Config::Config() : m_document(QXMLDocument::create())
{
    m_document->setTag(kDocumentTag);
}

bool Config::load(const std::string& fileName)
{
    // Taken before the existence check, so that after a failed load of a missing file save can
    // still create it under this name.
    m_fileName = fileName;
    m_parseFailed = false;
    if (!g_resources.fileExists(fileName))
        return false;

    try {
        // The member is assigned only once parsing has succeeded, so an exception leaves the
        // previous document whole.
        if (QXMLDocumentPtr document = QXMLDocument::parse(fileName))
            m_document = std::move(document);
        return true;
    } catch (const stdext::exception& e) {
        // The parser's message names the file and the line.
        g_logger.error("Unable to parse configuration file '{}': ", e.what());
        // The file exists and holds something this run could not read: keep it as it is.
        m_parseFailed = true;
        return false;
    }
}

bool Config::unload()
{
    // An object that was never given a file name keeps its document here and reports false.
    if (m_fileName.empty() || !m_document)
        return false;
    m_document.reset();
    m_fileName.clear();
    m_parseFailed = false;
    return true;
}

bool Config::save()
{
    if (m_fileName.empty() || !m_document)
        return false;
    // The document in memory is not what the unparsable file holds, so writing it would destroy
    // the user's text. A later load or unload lifts the block.
    if (m_parseFailed) {
        g_logger.warning("Configuration file '{}' is not saved: it could not be parsed when it was loaded",
                         m_fileName);
        return false;
    }
    m_document->setSource(m_fileName);
    const std::string text = m_document->emit();
    // The write takes a 32-bit length; a longer text would be cut by the cast below.
    if (text.size() > std::numeric_limits<uint32_t>::max())
        return false;
    return g_resources.writeFileBuffer(m_fileName, reinterpret_cast<const uint8_t*>(text.data()),
                                       static_cast<uint32_t>(text.size()));
}

void Config::clear()
{
    if (m_document)
        m_document->clearChildren();
}

void Config::setValue(const std::string& key, const std::string& value)
{
    if (!m_document)
        return;
    if (value.empty()) {
        remove(key);
        return;
    }
    QXMLNodePtr setting = makeSetting(key);
    setting->write(value);
    m_document->addChild(setting);
}

void Config::setList(const std::string& key, const std::vector<std::string>& list)
{
    if (!m_document)
        return;
    // Removal comes before the empty check, which is how an empty list deletes the key.
    remove(key);
    if (list.empty())
        return;
    QXMLNodePtr setting = makeSetting(key);
    for (const std::string& item : list)
        setting->writeIn(item);
    m_document->addChild(setting);
}

bool Config::exists(const std::string& key)
{
    return m_document && m_document->get(key) != nullptr;
}

std::string Config::getValue(const std::string& key)
{
    if (!m_document)
        return {};
    const QXMLNodePtr child = m_document->get(key);
    return child ? child->value<std::string>() : std::string();
}

std::vector<std::string> Config::getList(const std::string& key)
{
    std::vector<std::string> list;
    if (!m_document)
        return list;
    if (const QXMLNodePtr child = m_document->get(key)) {
        for (const QXMLNodePtr& item : child->children())
            list.push_back(item->value<std::string>());
    }
    return list;
}

void Config::remove(const std::string& key)
{
    if (!m_document)
        return;
    if (const QXMLNodePtr child = m_document->get(key))
        m_document->removeChild(child);
}

void Config::setNode(const std::string& key, const QXMLNodePtr& node)
{
    // The old child goes even when node is null, since mergeNode then adds nothing: a null node
    // deletes the key.
    remove(key);
    mergeNode(key, node);
}

void Config::mergeNode(const std::string& key, const QXMLNodePtr& node)
{
    if (!m_document || !node)
        return;
    // Tag and unique flag are changed on a clone, so the caller's node stays as it was.
    QXMLNodePtr copy = node->clone();
    copy->setTag(key);
    copy->setUnique(true);
    m_document->addChild(copy);
}

QXMLNodePtr Config::getNode(const std::string& key)
{
    return m_document ? m_document->get(key) : nullptr;
}

int Config::getNodeSize(const std::string& key)
{
    const QXMLNodePtr child = getNode(key);
    return child ? static_cast<int>(child->size()) : 0;
}

QXMLNodePtr Config::getOrCreateNode(const std::string& key, const QXMLNodePtr& defaultNode)
{
    if (QXMLNodePtr child = getNode(key))
        return child;
    if (!defaultNode || !m_document)
        return nullptr;
    remove(key);
    mergeNode(key, defaultNode);
    save();
    // This is the caller's own node, not the stored clone: later changes to it do not reach the
    // document, whereas the next call returns the stored child.
    return defaultNode;
}
