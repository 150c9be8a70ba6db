// Extraction of ZIP, RAR and RAR5 archives from memory through libarchive.
#include "resources/archive.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include <archive.h>
#include <archive_entry.h>

#include "core/logger.h"

namespace {

// Walks an archive held in memory once, front to back, and passes the decompressed bytes of each
// accepted entry to a caller's callback, so nothing here touches the disk itself. An entry must
// pass the type and name checks, then gets its relative path from the prefix and strip rules, and
// only then is decoded. Skipped entries let the walk go on, while an exceeded limit, a read error
// or a refused write ends it. All name rules work on "/" separators, so backslashes are converted
// first.
constexpr size_t kReadBlock = 8192;

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;

std::string withSlashes(std::string_view text)
{
    std::string out(text);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

bool hasDriveLetter(std::string_view name)
{
    // No slash is needed after the colon: "C:x" is refused too, as it is relative to a drive and
    // not to the destination.
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// The prefix as entries are matched against it: "/" separators, no leading "/", and a trailing "/"
// when its last component names a directory (has no extension).
std::string matchablePrefix(std::string_view prefix)
{
    std::string out = withSlashes(prefix);
    // A prefix of slashes alone finds npos here and is erased completely, which means no prefix at
    // all.
    out.erase(0, out.find_first_not_of('/'));
    if (!out.empty() && out.back() != '/') {
        const std::string last = out.substr(out.find_last_of('/') + 1);
        // The added slash stops "data" from matching "database/x". For example "\data\things"
        // becomes "data/things/", while "data/a.txt" stays as it is and can match a file.
        if (!std::filesystem::path(last).has_extension())
            out += '/';
    }
    return out;
}

// Where `prefix` starts in `name` at a component boundary.
size_t findAtBoundary(std::string_view name, std::string_view prefix)
{
    // A hit in the middle of a component is passed over and the search goes on: "data/" in
    // "mydata/data/x" is rejected at 2, after "y", and accepted at 7, after "/".
    for (size_t pos = name.find(prefix); pos != std::string_view::npos; pos = name.find(prefix, pos + 1)) {
        if (pos == 0 || name[pos - 1] == '/')
            return pos;
    }
    return std::string_view::npos;
}

std::string entryName(archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return utf8;
    if (const char* native = archive_entry_pathname(entry))
        return native;
    return {};
}

std::string readerError(archive* reader)
{
    const char* text = archive_error_string(reader);
    // libarchive may have no message to give, and building a std::string from null is undefined.
    return text ? text : "unknown error";
}

} // namespace

bool ArchiveExtractor::isSafeEntryName(std::string_view entryName)
{
    const std::string name = withSlashes(entryName);
    if (name.starts_with('/') || hasDriveLetter(name))
        return false;
    // Compares whole components, so "a/../b" is refused but "a..b" is allowed. After the last
    // component, start becomes size + 1 and ends the loop.
    for (size_t start = 0; start <= name.size();) {
        const size_t end = std::min(name.find('/', start), name.size());
        if (std::string_view(name).substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string ArchiveExtractor::relativeEntryName(std::string_view entryName, std::string_view prefix, bool strip)
{
    std::string name = withSlashes(entryName);
    // Goes before the prefix match and the strip, otherwise "./pack/x" would lose only its "." as
    // the leading folder.
    while (name.starts_with("./"))
        name.erase(0, 2);
    if (!isSafeEntryName(name))
        return {};

    std::string relative;
    const std::string matched = matchablePrefix(prefix);
    if (!matched.empty()) {
        const size_t pos = findAtBoundary(name, matched);
        if (pos == std::string::npos)
            return {};
        // Folders before the match are dropped either way: with prefix "data", "pack/data/x.txt"
        // gives "x.txt" when stripping and "data/x.txt" when not.
        relative = strip ? name.substr(pos + matched.size()) : name.substr(pos);
    } else {
        relative = name;
        const size_t slash = relative.find('/');
        // Without a prefix, stripping removes one leading folder: "pack/a/b" becomes "a/b", and a
        // name without a slash is kept.
        if (strip && slash != std::string::npos)
            relative.erase(0, slash + 1);
    }

    // Checked again because stripping can produce a new form: "pack//x" without a prefix is cut to
    // "/x", which is absolute. Normalising also folds "a/./b" into "a/b".
    const std::filesystem::path normal = std::filesystem::path(relative).lexically_normal();
    const std::string text = normal.generic_string();
    if (normal.has_root_directory() || text == "." || text == ".." || text.starts_with("../") || text.ends_with('/'))
        return {};
    return text;
}

bool ArchiveExtractor::extract(std::string_view archiveName, std::string_view bytes, std::string_view prefix,
                               bool strip, const FileSink& sink, const ArchiveLimits& limits)
{
    Reader reader(archive_read_new(), &archive_read_free);
    // Formats and filters have to be registered before the archive is opened. The filter call may
    // return ARCHIVE_WARN, which is accepted because some filters depend on external programs.
    if (!reader || archive_read_support_format_zip(reader.get()) != ARCHIVE_OK ||
        archive_read_support_format_rar(reader.get()) != ARCHIVE_OK ||
        archive_read_support_format_rar5(reader.get()) != ARCHIVE_OK ||
        archive_read_support_filter_all(reader.get()) < ARCHIVE_WARN) {
        g_logger.error("Unable to initialize archive reader for '{}'", archiveName);
        return false;
    }
    // libarchive reads from this memory without copying it, so the bytes must stay valid until the
    // reader is freed.
    if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
        g_logger.error("Unable to open downloaded archive '{}': {}", archiveName, readerError(reader.get()));
        return false;
    }

    bool wroteFile = false;
    uint32_t entries = 0;
    uint64_t total = 0;
    std::string data;
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    // A warning still yields a usable entry. The entry belongs to the reader and is reused by the
    // next call, so it must not be kept beyond one round.
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        if (++entries > limits.maxEntries) {
            g_logger.error("Archive '{}' holds more than {} entries", archiveName, limits.maxEntries);
            return false;
        }
        const std::string name = entryName(entry);
        const bool isDirectory = name.ends_with('/') || name.ends_with('\\');
        if (isDirectory || archive_entry_filetype(entry) == AE_IFDIR)
            continue;
        if (!isSafeEntryName(name)) {
            g_logger.warning("Skipping archive entry '{}' of '{}': it would be written outside the destination",
                             name, archiveName);
            continue;
        }
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry)) {
            g_logger.warning("Skipping archive entry '{}' of '{}': only regular files are extracted", name,
                             archiveName);
            continue;
        }
        const std::string relative = relativeEntryName(name, prefix, strip);
        if (relative.empty())
            continue;
        // A declared size over the limit fails the whole archive before any of the entry is
        // decoded.
        if (archive_entry_size_is_set(entry) && static_cast<uint64_t>(archive_entry_size(entry)) > limits.maxEntrySize) {
            g_logger.error("Archive entry '{}' of '{}' is larger than {} bytes", name, archiveName,
                           limits.maxEntrySize);
            return false;
        }

        data.clear();
        // Grows the buffer by one block, reads into it and trims it to what arrived. The limits
        // are tested after every block, so the buffer exceeds maxEntrySize by one block at most.
        for (;;) {
            const size_t used = data.size();
            data.resize(used + kReadBlock);
            const la_ssize_t got = archive_read_data(reader.get(), data.data() + used, kReadBlock);
            if (got < 0) {
                g_logger.error("Unable to read archive entry '{}' from '{}': {}", name, archiveName,
                               readerError(reader.get()));
                return false;
            }
            data.resize(used + static_cast<size_t>(got));
            // The sizes in the headers may lie: the bytes actually decoded are what count.
            if (data.size() > limits.maxEntrySize) {
                g_logger.error("Archive entry '{}' of '{}' is larger than {} bytes", name, archiveName,
                               limits.maxEntrySize);
                return false;
            }
            // total counts finished entries only, so the current one is added for the test: with
            // 2000 MiB done and a 2048 MiB limit, the entry fails once it passes 48 MiB.
            if (total + data.size() > limits.maxTotalSize) {
                g_logger.error("Archive '{}' holds more than {} bytes", archiveName, limits.maxTotalSize);
                return false;
            }
            if (got == 0)
                break;
        }
        total += data.size();
        if (!sink(relative, data))
            return false;
        wroteFile = true;
    }
    // The loop also ends on a fatal error, and only ARCHIVE_EOF shows that every header was read.
    if (status != ARCHIVE_EOF) {
        g_logger.error("Unable to read archive '{}': {}", archiveName, readerError(reader.get()));
        return false;
    }
    return wroteFile;
}
