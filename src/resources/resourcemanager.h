// The one gateway to the client's files: a PhysicsFS virtual tree over the work directory, packages
// and the write directory, the rules that turn names into virtual paths, and file reading, writing
// and listing.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "resources/filestream.h"

// Created before main and alive until the process ends. No lock: directories and the search path
// change only during start-up and from scripts on the logic thread; resolvePath and the read
// operations are also called from thread-pool tasks and rely on PhysicsFS's own serialisation.
// The seams below are filled once at start-up, before other threads run.
class ResourceManager
{
public:
    // Directory of the running script ("" when none); the script engine installs it.
    using SourcePathProvider = std::function<std::string()>;
    // True while the calling thread records a draw pool; the draw pool manager installs it.
    using DrawPoolQuery = bool (*)();
    // Body of the finished download stored under `name` (the lookup drops a leading "/"), or none;
    // the HTTP service installs it.
    using DownloadLookup = std::function<std::shared_ptr<const std::string>(std::string name)>;
    // Organisation and compact application name that name the per-user directory.
    struct AppNames
    {
        std::string organization = "qxbr";
        std::string compact = "veskar";
    };
    using AppNamesProvider = std::function<AppNames()>;

    // Names below this directory are answered from the downloads.
    static constexpr std::string_view kDownloadsDir = "/downloads";

    ResourceManager() = default;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    void setSourcePathProvider(SourcePathProvider provider) { m_sourcePath = std::move(provider); }
    void setDrawPoolQuery(DrawPoolQuery query) { m_drawPoolQuery = query; }
    void setDownloadLookup(DownloadLookup lookup) { m_downloads = std::move(lookup); }
    void setAppNamesProvider(AppNamesProvider provider) { m_appNames = std::move(provider); }

    // Start-up and shut-down. From init to terminate markup documents read their files through this
    // object (so an instance that was initialised must be terminated before it goes away).
    void init(const char* argv0);
    void setUserDir(const std::string& dir) { m_userDir = dir; }
    bool discoverWorkDir(const std::string& existentFile);
    void terminate();

    // Directories and the search path.
    bool setupUserWriteDir(const std::string& appWriteDirName);
    std::string getUserDir();
    bool setWriteDir(const std::string& writeDir, bool create = false);
    std::string getWriteDir() const { return m_writeDir; }
    std::string getWorkDir() const { return m_workDir; }
    const std::filesystem::path& getExecutablePath() const { return m_executablePath; }
    bool addSearchPath(const std::string& path, bool pushFront = false);
    bool removeSearchPath(const std::string& path);
    void searchAndAddPackages(const std::string& packagesDir, const std::string& packageExt);
    std::deque<std::string> getSearchPaths() const { return m_searchPaths; }

    // Names and paths.
    std::string resolvePath(std::string_view path) const;
    std::string getRealDir(std::string_view path) const;
    std::string getRealPath(std::string_view path) const;
    static std::string guessFilePath(const std::string& filename, std::string_view type);
    static bool isFileType(std::string_view filename, std::string_view type);
    static std::string getFileName(std::string_view path);
    // Backslashes become "/" and leading "/" are removed.
    static std::string normalizePath(std::string_view path);
    // A lexically normalised path relative to the work directory; empty when it would leave it.
    static std::filesystem::path workDirRelativePath(std::string_view path);

    // Reading, writing and listing.
    bool fileExists(const std::string& fileName) const;
    bool directoryExists(const std::string& directoryName) const;
    bool fileExistsInWorkDir(const std::string& fileName) const;
    std::string readFileContents(const std::string& fileName) const;
    void readFileStream(const std::string& fileName, std::iostream& out) const;
    std::string readFileContentsFromWorkDir(const std::string& fileName) const;
    bool writeFileBuffer(const std::string& fileName, const uint8_t* data, uint32_t size, bool createDirectory = false);
    bool writeFileContents(const std::string& fileName, const std::string& data);
    bool writeFileContentsToWorkDir(const std::string& fileName, const std::string& data);
    FileStreamPtr openFile(const std::string& fileName) const;
    FileStreamPtr createFile(const std::string& fileName) const;
    bool deleteFile(const std::string& fileName);
    bool makeDir(const std::string& directory);
    std::list<std::string> listDirectoryFiles(const std::string& directoryPath = "", bool fullPath = false,
                                              bool raw = false, bool recursive = false) const;
    std::vector<std::string> getDirectoryFiles(const std::string& path, bool filenameOnly, bool recursive) const;
    int64_t getFileTime(const std::string& fileName) const;

private:
    std::shared_ptr<const std::string> findDownloadByPrefix(std::string_view path) const;
    void listVirtualDirectory(const std::string& listed, const std::string& prefix, bool fullPath, bool recursive,
                              std::list<std::string>& out) const;
    // Runs `writes` with the work directory as write directory and restores the previous one.
    bool withWorkDirWritable(const std::function<bool()>& writes);
    void installMarkupFileAccess();

    std::string m_workDir;
    std::string m_writeDir;
    std::string m_userDir;
    std::filesystem::path m_executablePath;
    std::deque<std::string> m_searchPaths;

    SourcePathProvider m_sourcePath;
    DrawPoolQuery m_drawPoolQuery = nullptr;
    DownloadLookup m_downloads;
    AppNamesProvider m_appNames;
    bool m_appNamesTaken = false;
    bool m_markupFileAccess = false;
    AppNames m_takenNames;
};

extern ResourceManager g_resources;
