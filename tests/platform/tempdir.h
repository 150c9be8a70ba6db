// A fresh directory under the system's temporary folder for one test, removed with everything in it.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

// $TMPDIR, or /tmp when it is unset or empty.
inline std::filesystem::path systemTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// A new directory `prefix` + six random characters in the temporary folder.
inline std::filesystem::path makeTempFolder(const std::string& prefix)
{
    std::string pattern = (systemTempFolder() / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    return std::filesystem::canonical(pattern);
}

// Removes a folder and all it holds, also where a test took the owner's rights from a folder inside.
inline void removeTempFolder(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (!ec || !fs::exists(folder, ec))
        return;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(folder, ec);
}

// The temporary folders of this process that are still owned, removed at exit as well: a test that
// ends the process (a fatal error in a death test's child) never unwinds the stack that owns them.
class TempFolderRegistry
{
public:
    // Never destroyed: owners in static storage of their own (a fuzz target's) may be destroyed after
    // it at exit and still call remove. The folders left are removed by an exit handler instead.
    static TempFolderRegistry& get()
    {
        static TempFolderRegistry* const registry = [] {
            auto* made = new TempFolderRegistry;
            std::atexit([] { get().removeAll(); });
            return made;
        }();
        return *registry;
    }
    void add(const std::filesystem::path& folder)
    {
        const std::lock_guard lock(m_mutex);
        m_folders.insert(folder);
    }
    void remove(const std::filesystem::path& folder)
    {
        const std::lock_guard lock(m_mutex);
        m_folders.erase(folder);
    }
    void removeAll()
    {
        const std::lock_guard lock(m_mutex);
        if (::getpid() != m_owner)
            return;
        for (const auto& folder : m_folders)
            removeTempFolder(folder);
        m_folders.clear();
    }

private:
    TempFolderRegistry() = default;
    std::mutex m_mutex;
    std::set<std::filesystem::path> m_folders;
    const pid_t m_owner = ::getpid();
};

// Owns a temporary folder for the process that made it: a child forked from that process (a death
// test's) leaves it to its parent.
class TempFolderOwner
{
public:
    explicit TempFolderOwner(std::filesystem::path folder) : m_folder(std::move(folder))
    {
        TempFolderRegistry::get().add(m_folder);
    }
    ~TempFolderOwner()
    {
        if (::getpid() != m_owner)
            return;
        TempFolderRegistry::get().remove(m_folder);
        removeTempFolder(m_folder);
    }
    TempFolderOwner(const TempFolderOwner&) = delete;
    TempFolderOwner& operator=(const TempFolderOwner&) = delete;

    const std::filesystem::path& path() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    const pid_t m_owner = ::getpid();
};

class TempDir
{
public:
    TempDir() : m_owner(makeTempFolder("vsktest-")) {}
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_owner.path(); }
    std::filesystem::path operator/(std::string_view name) const { return m_owner.path() / name; }

    // Writes `contents` to `name` below the directory, making missing parent directories.
    std::filesystem::path write(std::string_view name, std::string_view contents) const
    {
        const auto file = m_owner.path() / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        return file;
    }
    std::filesystem::path mkdir(std::string_view name) const
    {
        const auto dir = m_owner.path() / name;
        std::filesystem::create_directories(dir);
        return dir;
    }

private:
    TempFolderOwner m_owner;
};

// Makes a folder the current directory for a scope and goes back to the previous one at its end.
class ScopedCurrentPath
{
public:
    explicit ScopedCurrentPath(const std::filesystem::path& folder) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~ScopedCurrentPath()
    {
        std::error_code ec;
        std::filesystem::current_path(m_previous, ec);
    }
    ScopedCurrentPath(const ScopedCurrentPath&) = delete;
    ScopedCurrentPath& operator=(const ScopedCurrentPath&) = delete;

private:
    std::filesystem::path m_previous;
};

inline std::string readRealFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The permission bits of a file (0 when it cannot be read).
inline mode_t fileMode(const std::filesystem::path& file)
{
    struct stat info{};
    if (::stat(file.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

// Waits for something another process does, in short steps up to a generous bound; never asserts
// on how long it took.
template<typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
