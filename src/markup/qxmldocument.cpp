// Documents and the entry points that read qxml text from files, streams and memory.
#include "markup/qxmldocument.h"

#include <istream>

#include <fmt/format.h>

#include "core/exception.h"
#include "markup/qxmlparser.h"

namespace {

// Loads documents by gathering the whole text first and passing it to parseText, which runs a new
// QXMLParser over it. A file name goes through the installed FileAccess, a stream is drained in
// chunks.
constexpr size_t kReadChunk = 64 * 1024;

// A local static is built on first use, so the access can be installed before this file's own
// globals would be ready.
QXMLDocument::FileAccess& fileAccess()
{
    static QXMLDocument::FileAccess access;
    return access;
}

} // namespace

void QXMLDocument::setFileAccess(FileAccess access)
{
    fileAccess() = std::move(access);
}

QXMLDocumentPtr QXMLDocument::create()
{
    return std::make_shared<QXMLDocument>();
}

QXMLDocumentPtr QXMLDocument::parse(const std::string& fileName)
{
    const FileAccess& access = fileAccess();
    if (!access.readFile)
        throw stdext::exception(fmt::format("unable to read '{}': no file access installed", fileName));
    const std::string resolved = access.resolvePath ? access.resolvePath(fileName) : fileName;
    const std::string text = access.readFile(resolved);
    return parseText(text, resolved);
}

QXMLDocumentPtr QXMLDocument::parse(std::istream& in, const std::string& source)
{
    std::string text;
    if (in.good()) {
        char chunk[kReadChunk];
        // A short last read sets the fail state but still delivers bytes, which gcount catches:
        // 70000 bytes arrive as 65536 and then 4464.
        while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0)
            text.append(chunk, static_cast<size_t>(in.gcount()));
    }
    // An unusable stream and an empty one fail alike.
    return parseText(text, source);
}

QXMLDocumentPtr QXMLDocument::parseText(std::string_view text, const std::string& source)
{
    return QXMLParser(text, source).parse();
}
