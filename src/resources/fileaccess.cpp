// Reading, writing, testing and listing files: the virtual tree for reads, the write directory for
// writes, the real work directory for the "InWorkDir" forms, and downloads answered from memory.
#include <algorithm>
#include <fstream>
#include <istream>
#include <limits>
#include <sstream>
#include <system_error>

#include <sys/stat.h>

#include <physfs.h>

#include "core/exception.h"
#include "core/logger.h"
#include "platform/platform.h"
#include "resources/physfserror.h"
#include "resources/resourcemanager.h"

namespace fs = std::filesystem;

namespace {

// Exactly the downloads directory or a path below it; "/downloadsX" or "/a/downloads/x" are not.
bool isDownloadsPath(std::string_view path)
{
    constexpr std::string_view dir = ResourceManager::kDownloadsDir;
    return path.starts_with(dir) && (path.size() == dir.size() || path[dir.size()] == '/');
}

// PhysFS takes its state lock on every call, and before its init that lock does not exist: a program
// part that reads before the file layer is set up (a tool, a test) would crash inside the library.
void requireFileSystem(const std::string& resolved)
{
    if (!PHYSFS_isInit())
        throw stdext::exception("unable to open file '{}': the file system is not set up", resolved);
}

bool statVirtual(const std::string& path, PHYSFS_Stat& stat)
{
    return PHYSFS_isInit() && PHYSFS_stat(path.c_str(), &stat) != 0;
}

bool isVirtualDirectory(const std::string& path)
{
    PHYSFS_Stat stat;
    return statVirtual(path, stat) && stat.filetype == PHYSFS_FILETYPE_DIRECTORY;
}

std::string joinVirtual(const std::string& dir, const char* name)
{
    if (dir.empty() || dir == "/")
        return std::string("/") + name;
    if (dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

// Reading a FIFO, a device or a socket blocks or never ends: only regular files are read, a link
// followed to what it names. Entries of archives are regular by construction.
bool isRegularFile(const std::string& resolved)
{
    PHYSFS_Stat stat;
    if (!statVirtual(resolved, stat))
        return true; // Opening reports what is wrong.
    if (stat.filetype == PHYSFS_FILETYPE_REGULAR)
        return true;
    if (stat.filetype != PHYSFS_FILETYPE_SYMLINK)
        return false;
    const char* realDir = PHYSFS_getRealDir(resolved.c_str());
    if (!realDir)
        return false;
    struct stat real{};
    if (::stat(realDir, &real) != 0 || !S_ISDIR(real.st_mode))
        return true; // Inside an archive.
    // Every directory is mounted at the root, so the virtual path continues the real one.
    const std::string path = std::string(realDir) + "/" + resolved;
    return ::stat(path.c_str(), &real) == 0 && S_ISREG(real.st_mode);
}

void requireRegularFile(const std::string& resolved)
{
    if (!isRegularFile(resolved))
        throw stdext::exception("unable to open file '{}': not a regular file", resolved);
}

[[noreturn]] void throwFileSystemError(const char* operation, const fs::path& path, std::error_code ec)
{
    throw fs::filesystem_error(operation, path, ec);
}

void collectRealDirectory(const fs::path& dir, bool filenameOnly, bool recursive, std::vector<std::string>& out)
{
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec)
        throwFileSystemError("directory_iterator::directory_iterator", dir, ec);
    const std::string dirText = dir.generic_string();
    for (const fs::directory_iterator end; it != end;) {
        const fs::directory_entry& entry = *it;
        // Symbolic links are not followed into, so a link back up the tree cannot recurse forever.
        const fs::file_status status = entry.symlink_status(ec);
        if (ec && ec != std::errc::no_such_file_or_directory)
            throwFileSystemError("status", entry.path(), ec);
        const bool isDirectory = !ec && fs::is_directory(status);
        const std::string name = entry.path().filename().generic_string();
        if (isDirectory && recursive)
            collectRealDirectory(entry.path(), filenameOnly, recursive, out);
        else
            out.push_back(filenameOnly ? name : dirText + "/" + name);
        it.increment(ec);
        if (ec)
            throwFileSystemError("directory_iterator::operator++", dir, ec);
    }
}

} // namespace

std::shared_ptr<const std::string> ResourceManager::findDownloadByPrefix(std::string_view path) const
{
    if (!m_downloads)
        return nullptr;
    return m_downloads(std::string(path.substr(kDownloadsDir.size())));
}

bool ResourceManager::fileExists(const std::string& fileName) const
{
    if (isDownloadsPath(fileName))
        return findDownloadByPrefix(fileName) != nullptr;
    PHYSFS_Stat stat;
    return statVirtual(resolvePath(fileName), stat) && stat.filetype != PHYSFS_FILETYPE_DIRECTORY;
}

bool ResourceManager::directoryExists(const std::string& directoryName) const
{
    if (directoryName == kDownloadsDir)
        return true;
    return isVirtualDirectory(resolvePath(directoryName));
}

bool ResourceManager::fileExistsInWorkDir(const std::string& fileName) const
{
    const fs::path relative = workDirRelativePath(fileName);
    if (relative.empty() || m_workDir.empty())
        return false;
    std::error_code ec;
    return fs::is_regular_file(fs::path(m_workDir) / relative, ec);
}

std::string ResourceManager::readFileContents(const std::string& fileName) const
{
    const std::string resolved = resolvePath(fileName);
    if (isDownloadsPath(resolved)) {
        if (const auto body = findDownloadByPrefix(resolved))
            return *body;
    }

    requireFileSystem(resolved);
    requireRegularFile(resolved);
    PHYSFS_File* file = PHYSFS_openRead(resolved.c_str());
    if (!file)
        throw stdext::exception("unable to open file '{}': {}", resolved, stdext::lastFileSystemError());

    // A whole-file read is limited to what a signed 32-bit count holds; a short read is a failure,
    // never a silently truncated result.
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    std::string buffer;
    bool complete = length >= 0 && length <= std::numeric_limits<int32_t>::max();
    if (complete) {
        buffer.resize(static_cast<size_t>(length));
        complete = PHYSFS_readBytes(file, buffer.data(), buffer.size()) == length;
    }
    const std::string error = complete ? std::string() : stdext::lastFileSystemError();
    PHYSFS_close(file);
    if (!complete)
        throw stdext::exception("unable to read file '{}': {}", resolved, error);
    return buffer;
}

void ResourceManager::readFileStream(const std::string& fileName, std::iostream& out) const
{
    const std::string contents = readFileContents(fileName);
    if (contents.empty()) {
        out.setstate(std::ios::eofbit);
        return;
    }
    out.clear();
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.seekg(0, std::ios::beg);
}

std::string ResourceManager::readFileContentsFromWorkDir(const std::string& fileName) const
{
    const fs::path relative = workDirRelativePath(fileName);
    if (relative.empty())
        throw stdext::exception("invalid workdir file path '{}'", fileName);

    const fs::path full = fs::path(m_workDir) / relative;
    std::error_code ec;
    std::ifstream in;
    if (fs::is_regular_file(full, ec))
        in.open(full, std::ios::binary);
    if (!in.is_open())
        throw stdext::exception("unable to open workdir file '{}'", full.generic_string());
    std::ostringstream contents;
    contents << in.rdbuf();
    return std::move(contents).str();
}

bool ResourceManager::writeFileBuffer(const std::string& fileName, const uint8_t* data, uint32_t size,
                                      bool createDirectory)
{
    // The components of the normalised path without empty and "." ones, which PhysicsFS refuses.
    std::vector<std::string_view> components;
    const std::string normalized = normalizePath(fileName);
    for (size_t start = 0; start <= normalized.size();) {
        const size_t end = std::min(normalized.find('/', start), normalized.size());
        const std::string_view component = std::string_view(normalized).substr(start, end - start);
        if (!component.empty() && component != ".")
            components.push_back(component);
        start = end + 1;
    }

    std::string path;
    for (size_t i = 0; i < components.size(); ++i) {
        if (!path.empty())
            path += '/';
        path += components[i];
        const bool isParent = i + 1 < components.size();
        if (!createDirectory || !isParent)
            continue;

        PHYSFS_Stat stat;
        if (statVirtual(path, stat) && stat.filetype != PHYSFS_FILETYPE_DIRECTORY) {
            g_logger.error("Unable to create directory '{}': path is a file", path);
            return false;
        }
        // Made in the write directory even when another mount already shows the directory: the file
        // is written there, so the directory must exist there.
        if (!PHYSFS_mkdir(path.c_str())) {
            g_logger.error("Unable to create directory '{}': {}", path, stdext::lastFileSystemError());
            return false;
        }
    }

    PHYSFS_File* file = PHYSFS_openWrite(path.c_str());
    if (!file) {
        g_logger.error(stdext::lastFileSystemError());
        return false;
    }
    const bool written = PHYSFS_writeBytes(file, data, size) == static_cast<PHYSFS_sint64>(size);
    // Closing flushes; a failed flush means the bytes did not all reach the file.
    const bool closed = PHYSFS_close(file) != 0;
    return written && closed;
}

bool ResourceManager::writeFileContents(const std::string& fileName, const std::string& data)
{
    if (data.size() > std::numeric_limits<uint32_t>::max())
        return false;
    return writeFileBuffer(fileName, reinterpret_cast<const uint8_t*>(data.data()),
                           static_cast<uint32_t>(data.size()));
}

bool ResourceManager::writeFileContentsToWorkDir(const std::string& fileName, const std::string& data)
{
    if (data.size() > std::numeric_limits<uint32_t>::max())
        return false;
    return withWorkDirWritable([&] {
        return writeFileBuffer(fileName, reinterpret_cast<const uint8_t*>(data.data()),
                               static_cast<uint32_t>(data.size()), true);
    });
}

bool ResourceManager::withWorkDirWritable(const std::function<bool()>& writes)
{
    const std::string previous = m_writeDir;
    if (m_workDir.empty() || !setWriteDir(m_workDir))
        return false;
    const bool result = writes();
    if (!previous.empty()) {
        setWriteDir(previous);
    } else {
        // There was no write directory: leave none, rather than the work directory writable.
        PHYSFS_setWriteDir(nullptr);
        removeSearchPath(m_workDir);
        m_writeDir.clear();
    }
    // Switching the write directory away unmounted the work directory, which is searched first.
    addSearchPath(m_workDir, true);
    return result;
}

FileStreamPtr ResourceManager::openFile(const std::string& fileName) const
{
    const std::string resolved = resolvePath(fileName);
    requireFileSystem(resolved);
    requireRegularFile(resolved);
    PHYSFS_File* file = PHYSFS_openRead(resolved.c_str());
    if (!file)
        throw stdext::exception("unable to open file '{}': {}", resolved, stdext::lastFileSystemError());
    return std::make_shared<FileStream>(resolved, file, false);
}

FileStreamPtr ResourceManager::createFile(const std::string& fileName) const
{
    PHYSFS_File* file = PHYSFS_openWrite(fileName.c_str());
    if (!file)
        throw stdext::exception("failed to create file '{}': {}", fileName, stdext::lastFileSystemError());
    return std::make_shared<FileStream>(fileName, file, true);
}

bool ResourceManager::deleteFile(const std::string& fileName)
{
    return PHYSFS_delete(resolvePath(fileName).c_str()) != 0;
}

bool ResourceManager::makeDir(const std::string& directory)
{
    return PHYSFS_mkdir(directory.c_str()) != 0;
}

void ResourceManager::listVirtualDirectory(const std::string& listed, const std::string& prefix, bool fullPath,
                                           bool recursive, std::list<std::string>& out) const
{
    char** names = PHYSFS_isInit() ? PHYSFS_enumerateFiles(listed.c_str()) : nullptr;
    if (!names)
        return;
    for (char** name = names; *name; ++name) {
        const std::string full = joinVirtual(listed, *name);
        if (recursive && isVirtualDirectory(full))
            listVirtualDirectory(full, prefix + *name + "/", fullPath, recursive, out);
        else
            out.push_back(fullPath ? full : prefix + *name);
    }
    PHYSFS_freeList(names);
}

std::list<std::string> ResourceManager::listDirectoryFiles(const std::string& directoryPath, bool fullPath, bool raw,
                                                           bool recursive) const
{
    const std::string listed = raw ? directoryPath : resolvePath(directoryPath);
    std::list<std::string> files;
    listVirtualDirectory(listed, std::string(), fullPath, recursive, files);
    files.sort();
    return files;
}

std::vector<std::string> ResourceManager::getDirectoryFiles(const std::string& path, bool filenameOnly,
                                                            bool recursive) const
{
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    if (ec)
        throwFileSystemError("exists", path, ec);
    std::vector<std::string> files;
    if (exists)
        collectRealDirectory(fs::path(path), filenameOnly, recursive, files);
    return files;
}

int64_t ResourceManager::getFileTime(const std::string& fileName) const
{
    return g_platform.getFileModificationTime(getRealPath(fileName));
}
