// The virtual file system's directories, search path and packages, and the rules that turn names
// into virtual paths.
#include "resources/resourcemanager.h"

#include <algorithm>
#include <system_error>

#include <physfs.h>

#include "core/exception.h"
#include "core/logger.h"
#include "markup/qxmldocument.h"
#include "platform/platform.h"
#include "resources/physfserror.h"

ResourceManager g_resources;

namespace fs = std::filesystem;

namespace {

bool mount(const std::string& path, bool pushFront)
{
    return PHYSFS_mount(path.c_str(), nullptr, pushFront ? 0 : 1) != 0;
}

bool isDriveRooted(std::string_view path)
{
    const bool letter = path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return letter && path[1] == ':';
}

} // namespace

void ResourceManager::init(const char* argv0)
{
    if (!PHYSFS_init(argv0))
        throw stdext::exception("unable to initialise the virtual file system: {}", stdext::lastFileSystemError());
    PHYSFS_permitSymbolicLinks(1);
    installMarkupFileAccess();

    std::error_code ec;
    m_executablePath = fs::read_symlink("/proc/self/exe", ec);
    if (ec || m_executablePath.empty())
        m_executablePath = fs::absolute(argv0 ? argv0 : "");
}

void ResourceManager::installMarkupFileAccess()
{
    QXMLDocument::setFileAccess({
        [this](std::string_view fileName) { return resolvePath(fileName); },
        [this](const std::string& resolvedPath) { return readFileContents(resolvedPath); },
    });
    m_markupFileAccess = true;
}

bool ResourceManager::discoverWorkDir(const std::string& existentFile)
{
    const char* baseDir = PHYSFS_getBaseDir();
    if (!baseDir)
        return false;
    const std::string base = baseDir;
    const AppNames names = m_appNames ? m_appNames() : AppNames{};
    const std::string candidates[] = {
        g_platform.getCurrentDir(),
        base,
        base + "/game_data/",
        base + "../",
        base + "../share/" + names.compact + "/",
    };

    for (const std::string& dir : candidates) {
        if (!mount(dir, true))
            continue;
        if (PHYSFS_exists(existentFile.c_str())) {
            m_workDir = dir;
            g_logger.debug("Found work dir at '{}'", m_workDir);
            return true;
        }
        PHYSFS_unmount(dir.c_str());
    }
    return false;
}

void ResourceManager::terminate()
{
    if (m_markupFileAccess) {
        QXMLDocument::setFileAccess({});
        m_markupFileAccess = false;
    }
    FileStream::invalidateHandles();
    PHYSFS_deinit();
    // The records describe mounts that no longer exist.
    m_searchPaths.clear();
    m_workDir.clear();
    m_writeDir.clear();
}

std::string ResourceManager::getUserDir()
{
    if (!m_appNamesTaken) {
        m_takenNames = m_appNames ? m_appNames() : AppNames{};
        m_appNamesTaken = true;
    }
    const char* dir = PHYSFS_getPrefDir(m_takenNames.organization.c_str(), m_takenNames.compact.c_str());
    return dir ? dir : "";
}

bool ResourceManager::setupUserWriteDir(const std::string& appWriteDirName)
{
    if (!m_userDir.empty()) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(m_userDir, ec);
        if (ec) {
            g_logger.error("Unable to resolve user directory '{}': {}", m_userDir, ec.message());
            return false;
        }
        const std::string dir = absolute.generic_string();
        if (absolute.empty()) {
            g_logger.error("Unable to create user directory '{}': {}", dir, "empty path");
            return false;
        }
        fs::create_directories(absolute, ec);
        if (ec) {
            g_logger.error("Unable to create user directory '{}': {}", dir, ec.message());
            return false;
        }
        return setWriteDir(dir);
    }

    const std::string userDir = getUserDir();
    const std::string fullPath = userDir + appWriteDirName;
    // Without a preference directory the name alone would be taken relative to the current directory.
    const bool accepted = !userDir.empty() &&
                          (PHYSFS_setWriteDir(fullPath.c_str()) ||
                           (PHYSFS_setWriteDir(userDir.c_str()) && PHYSFS_mkdir(appWriteDirName.c_str())));
    if (!accepted) {
        g_logger.error("Unable to create write directory '{}': {}", fullPath, stdext::lastFileSystemError());
        return false;
    }
    return setWriteDir(fullPath);
}

bool ResourceManager::setWriteDir(const std::string& writeDir, bool /*create*/)
{
    if (!PHYSFS_setWriteDir(writeDir.c_str())) {
        g_logger.error("Unable to set write directory '{}': {}", writeDir, stdext::lastFileSystemError());
        return false;
    }
    if (!m_writeDir.empty())
        removeSearchPath(m_writeDir);
    m_writeDir = writeDir;
    if (!addSearchPath(writeDir))
        g_logger.error("Unable to add write '{}' directory to search path", writeDir);
    return true;
}

bool ResourceManager::addSearchPath(const std::string& path, bool pushFront)
{
    const auto record = [&](const std::string& mounted) {
        // Mounting a path twice leaves one mount; one record keeps the list equal to what is mounted.
        if (std::find(m_searchPaths.begin(), m_searchPaths.end(), mounted) != m_searchPaths.end())
            return;
        if (pushFront)
            m_searchPaths.push_front(mounted);
        else
            m_searchPaths.push_back(mounted);
    };

    if (mount(path, pushFront)) {
        record(path);
        return true;
    }
    const std::deque<std::string> recorded = m_searchPaths;
    for (const std::string& searchPath : recorded) {
        const std::string combined = searchPath + path;
        if (mount(combined, pushFront)) {
            record(combined);
            return true;
        }
    }
    return false;
}

bool ResourceManager::removeSearchPath(const std::string& path)
{
    if (!PHYSFS_unmount(path.c_str()))
        return false;
    const auto it = std::find(m_searchPaths.begin(), m_searchPaths.end(), path);
    if (it != m_searchPaths.end())
        m_searchPaths.erase(it);
    return true;
}

void ResourceManager::searchAndAddPackages(const std::string& packagesDir, const std::string& packageExt)
{
    const std::list<std::string> files = listDirectoryFiles(packagesDir);
    // The real directory is the mount that holds the packages directory; the packages directory's own
    // place below that mount belongs to the package path too.
    const std::string below = normalizePath(resolvePath(packagesDir));
    const std::string realDir = getRealDir(packagesDir) + "/" + (below.empty() ? "" : below + "/");
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (!it->ends_with(packageExt))
            continue;
        const std::string package = realDir + *it;
        if (!addSearchPath(package, true))
            g_logger.error("Unable to read package '{}': {}", package, stdext::lastFileSystemError());
    }
}

std::string ResourceManager::resolvePath(std::string_view path) const
{
    std::string resolved;
    if (!path.empty() && path.front() == '/') {
        resolved = path;
    } else if (!m_drawPoolQuery || !m_drawPoolQuery()) {
        const std::string scriptDir = m_sourcePath ? m_sourcePath() : std::string();
        resolved.reserve(scriptDir.size() + path.size() + 2);
        resolved += '/';
        resolved += scriptDir;
        resolved += '/';
        resolved += path;
    } else {
        resolved.reserve(path.size() + 1);
        resolved += '/';
        resolved += path;
    }

    // One pass that resumes after each kept slash: "//" becomes "/", "///" becomes "//".
    for (size_t pos = resolved.find("//"); pos != std::string::npos; pos = resolved.find("//", pos + 1))
        resolved.erase(pos, 1);
    return resolved;
}

std::string ResourceManager::getRealDir(std::string_view path) const
{
    const char* dir = PHYSFS_getRealDir(resolvePath(path).c_str());
    return dir ? dir : "";
}

std::string ResourceManager::getRealPath(std::string_view path) const
{
    // The resolved form: a name relative to the running script lies below that script's directory.
    return getRealDir(path) + "/" + resolvePath(path);
}

bool ResourceManager::isFileType(std::string_view filename, std::string_view type)
{
    return filename.size() > type.size() && filename.ends_with(type) &&
           filename[filename.size() - type.size() - 1] == '.';
}

std::string ResourceManager::guessFilePath(const std::string& filename, std::string_view type)
{
    if (isFileType(filename, type))
        return filename;
    std::string path = filename;
    path += '.';
    path += type;
    return path;
}

std::string ResourceManager::getFileName(std::string_view path)
{
    const auto separator = path.find_last_of("/\\");
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string ResourceManager::normalizePath(std::string_view path)
{
    std::string normalized(path);
    std::replace(normalized.begin(), normalized.end(), '\\', '/');
    normalized.erase(0, normalized.find_first_not_of('/'));
    return normalized;
}

fs::path ResourceManager::workDirRelativePath(std::string_view path)
{
    const std::string normalized = normalizePath(path);
    if (normalized.empty() || isDriveRooted(normalized))
        return {};
    const fs::path relative = fs::path(normalized).lexically_normal();
    const std::string generic = relative.generic_string();
    if (relative.empty() || relative.has_root_path() || generic == "." || generic == ".." ||
        generic.starts_with("../"))
        return {};
    return relative;
}
