// Reading ZIP, RAR and RAR5 archives held in memory, with the naming rules that place their entries
// below a destination and the caps that keep a hostile archive from escaping it or filling the disk.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct ArchiveLimits
{
    // Bytes of one entry once decompressed; writes take 32-bit sizes.
    uint64_t maxEntrySize = 256ull * 1024 * 1024;
    // Bytes of all entries together once decompressed.
    uint64_t maxTotalSize = 2048ull * 1024 * 1024;
    // Entry headers read, directories and skipped entries included.
    uint32_t maxEntries = 100000;
};

// Stateless; used on the calling thread only.
class ArchiveExtractor
{
public:
    // Receives each file to write: its path relative to the destination, and its bytes.
    using FileSink = std::function<bool(const std::string& relativeName, const std::string& data)>;

    // Where an entry goes, relative to the destination, following the prefix and strip rules; empty
    // when the entry is skipped (outside the prefix, a directory, or an unsafe name: absolute,
    // holding a ".." component, or leaving the destination once normalised).
    static std::string relativeEntryName(std::string_view entryName, std::string_view prefix, bool strip);
    // Whether an entry name may be written at all: not absolute, no drive letter, no ".." component.
    static bool isSafeEntryName(std::string_view entryName);

    // Reads every entry of `bytes` (named `archiveName` in messages) and hands each regular file that
    // is not skipped to `sink`. True when at least one file was handed over and the archive was read
    // to its end; false (logged) on a read error, a cap exceeded or a refused write. Files handed over
    // before a failure stay written.
    static bool extract(std::string_view archiveName, std::string_view bytes, std::string_view prefix, bool strip,
                        const FileSink& sink, const ArchiveLimits& limits = {});
};
