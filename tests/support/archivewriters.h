// Small writers of the archives and compressed files that the updater is tested with: ZIP and 7z
// through libarchive's writer, and hand-built stored ZIP, RAR and RAR5 files (libarchive cannot write
// RAR), plus xz and LZMA-alone data through liblzma. Header-only: the tests that use them already
// link these libraries through the code under test.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testarchive {

struct Entry
{
    enum Kind
    {
        File,
        Directory,
        Symlink,
    };
    std::string name;
    std::string data;
    Kind kind = File;
    // Where a symbolic link points.
    std::string target;
    // Off: the size is only known once the data was read (a ZIP data descriptor).
    bool sizeInHeader = true;
};

inline Entry file(std::string name, std::string data)
{
    return {std::move(name), std::move(data), Entry::File, {}};
}
inline Entry streamedFile(std::string name, std::string data)
{
    Entry entry{std::move(name), std::move(data), Entry::File, {}};
    entry.sizeInHeader = false;
    return entry;
}
inline Entry directory(std::string name)
{
    return {std::move(name), {}, Entry::Directory, {}};
}
inline Entry symlink(std::string name, std::string target)
{
    return {std::move(name), {}, Entry::Symlink, std::move(target)};
}

// ---- libarchive's writer --------------------------------------------------------------------------

// `format` is one of libarchive's format codes (ARCHIVE_FORMAT_ZIP, ARCHIVE_FORMAT_7ZIP, ...).
inline std::string writeWithLibarchive(int format, const std::vector<Entry>& entries)
{
    archive* writer = archive_write_new();
    if (!writer || archive_write_set_format(writer, format) != ARCHIVE_OK)
        throw std::runtime_error("libarchive writer");
    std::vector<char> buffer(1 << 20);
    for (const Entry& e : entries)
        buffer.resize(std::max(buffer.size(), e.data.size() * 2 + (1 << 20)));
    size_t used = 0;
    if (archive_write_open_memory(writer, buffer.data(), buffer.size(), &used) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(writer));
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (e.kind) {
        case Entry::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            if (e.sizeInHeader)
                archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
            break;
        case Entry::Directory:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case Entry::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink(entry, e.target.c_str());
            break;
        }
        if (archive_write_header(writer, entry) != ARCHIVE_OK)
            throw std::runtime_error(archive_error_string(writer));
        if (!e.data.empty() &&
            archive_write_data(writer, e.data.data(), e.data.size()) != static_cast<la_ssize_t>(e.data.size()))
            throw std::runtime_error(archive_error_string(writer));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return std::string(buffer.data(), used);
}

inline std::string zip(const std::vector<Entry>& entries)
{
    return writeWithLibarchive(ARCHIVE_FORMAT_ZIP, entries);
}

// ---- byte helpers ---------------------------------------------------------------------------------

inline void put16(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
inline void put32(std::string& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}
inline uint32_t crc32Of(std::string_view data)
{
    return static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

// ---- a hand-built ZIP: stored entries, names exactly as given -------------------------------------

class ZipBuilder
{
public:
    // `unixMode` (e.g. 0120777 for a symbolic link) is stored in the external attributes.
    ZipBuilder& add(const std::string& name, const std::string& data, uint32_t unixMode = 0100644)
    {
        const uint32_t offset = static_cast<uint32_t>(m_body.size());
        const uint32_t crc = crc32Of(data);
        put32(m_body, 0x04034b50);
        put16(m_body, 20);   // version needed
        put16(m_body, 0);    // flags
        put16(m_body, 0);    // stored
        put16(m_body, 0);    // time
        put16(m_body, 0x21); // date: 1980-01-01
        put32(m_body, crc);
        put32(m_body, static_cast<uint32_t>(data.size()));
        put32(m_body, static_cast<uint32_t>(data.size()));
        put16(m_body, static_cast<uint32_t>(name.size()));
        put16(m_body, 0);
        m_body += name;
        m_body += data;

        put32(m_directory, 0x02014b50);
        put16(m_directory, (3u << 8) | 20); // made by: Unix
        put16(m_directory, 20);
        put16(m_directory, 0);
        put16(m_directory, 0);
        put16(m_directory, 0);
        put16(m_directory, 0x21);
        put32(m_directory, crc);
        put32(m_directory, static_cast<uint32_t>(data.size()));
        put32(m_directory, static_cast<uint32_t>(data.size()));
        put16(m_directory, static_cast<uint32_t>(name.size()));
        put16(m_directory, 0); // extra
        put16(m_directory, 0); // comment
        put16(m_directory, 0); // disk
        put16(m_directory, 0); // internal attributes
        put32(m_directory, unixMode << 16);
        put32(m_directory, offset);
        m_directory += name;
        ++m_count;
        return *this;
    }

    std::string build() const
    {
        std::string out = m_body + m_directory;
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, m_count);
        put16(out, m_count);
        put32(out, static_cast<uint32_t>(m_directory.size()));
        put32(out, static_cast<uint32_t>(m_body.size()));
        put16(out, 0);
        return out;
    }

private:
    std::string m_body;
    std::string m_directory;
    uint32_t m_count = 0;
};

// ---- hand-built RAR (version 4) with stored files -------------------------------------------------

class Rar4Builder
{
public:
    Rar4Builder()
    {
        m_out = std::string("Rar!\x1A\x07\x00", 7);
        std::string main;
        main.push_back(0x73);
        put16(main, 0);     // flags
        put16(main, 13);    // header size
        put16(main, 0);     // reserved
        put32(main, 0);     // reserved
        block(main);
    }

    Rar4Builder& add(const std::string& name, const std::string& data)
    {
        std::string header;
        header.push_back(0x74);
        put16(header, 0x8000); // a data area follows
        put16(header, static_cast<uint32_t>(32 + name.size()));
        put32(header, static_cast<uint32_t>(data.size())); // packed
        put32(header, static_cast<uint32_t>(data.size())); // unpacked
        header.push_back(3);                                // host: Unix
        put32(header, crc32Of(data));
        put32(header, 0x21); // DOS time
        header.push_back(20); // version needed
        header.push_back(0x30); // stored
        put16(header, static_cast<uint32_t>(name.size()));
        put32(header, 0100644);
        header += name;
        block(header);
        m_out += data;
        return *this;
    }

    std::string build() const
    {
        std::string out = m_out;
        std::string end;
        end.push_back(0x7B);
        put16(end, 0x4000);
        put16(end, 7);
        std::string crc;
        put16(crc, crc32Of(end) & 0xFFFF);
        return out + crc + end;
    }

private:
    // A header's CRC is the low half of the CRC-32 of everything after the CRC field.
    void block(const std::string& afterCrc)
    {
        put16(m_out, crc32Of(afterCrc) & 0xFFFF);
        m_out += afterCrc;
    }

    std::string m_out;
};

// ---- hand-built RAR5 with stored files ------------------------------------------------------------

class Rar5Builder
{
public:
    Rar5Builder()
    {
        m_out = std::string("Rar!\x1A\x07\x01\x00", 8);
        std::string main;
        vint(main, 1); // main archive header
        vint(main, 0); // header flags
        vint(main, 0); // archive flags
        block(main);
    }

    Rar5Builder& add(const std::string& name, const std::string& data, bool isDirectory = false)
    {
        std::string header;
        vint(header, 2);      // file header
        vint(header, 0x0002); // a data area follows
        vint(header, data.size());
        vint(header, isDirectory ? 0x0001 : 0x0004); // directory, or data CRC-32 present
        vint(header, data.size());                   // unpacked size
        vint(header, isDirectory ? 040755 : 0100644); // attributes
        if (!isDirectory)
            put32(header, crc32Of(data));
        vint(header, 0); // compression: version 0, stored
        vint(header, 1); // host: Unix
        vint(header, name.size());
        header += name;
        block(header);
        m_out += data;
        return *this;
    }

    std::string build() const
    {
        std::string out = m_out;
        std::string end;
        vint(end, 5);
        vint(end, 0);
        vint(end, 0);
        std::string size;
        vint(size, end.size());
        put32(out, crc32Of(size + end));
        return out + size + end;
    }

private:
    static void vint(std::string& out, uint64_t value)
    {
        do {
            uint8_t byte = value & 0x7F;
            value >>= 7;
            if (value)
                byte |= 0x80;
            out.push_back(static_cast<char>(byte));
        } while (value);
    }
    // CRC-32 over the size field and the header that follows it.
    void block(const std::string& header)
    {
        std::string size;
        vint(size, header.size());
        put32(m_out, crc32Of(size + header));
        m_out += size;
        m_out += header;
    }

    std::string m_out;
};

// ---- liblzma --------------------------------------------------------------------------------------

inline std::string xz(std::string_view data, uint32_t preset = 1)
{
    std::string out(lzma_stream_buffer_bound(data.size()), '\0');
    size_t used = 0;
    if (lzma_easy_buffer_encode(preset, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(data.data()),
                                data.size(), reinterpret_cast<uint8_t*>(out.data()), &used, out.size()) != LZMA_OK)
        throw std::runtime_error("xz encoder");
    out.resize(used);
    return out;
}

inline std::string lzmaAlone(std::string_view data)
{
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 1);
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
        throw std::runtime_error("lzma encoder");
    std::string out(data.size() + data.size() / 2 + 1024, '\0');
    stream.next_in = reinterpret_cast<const uint8_t*>(data.data());
    stream.avail_in = data.size();
    stream.next_out = reinterpret_cast<uint8_t*>(out.data());
    stream.avail_out = out.size();
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    out.resize(out.size() - stream.avail_out);
    lzma_end(&stream);
    if (result != LZMA_STREAM_END)
        throw std::runtime_error("lzma encoder");
    return out;
}

} // namespace testarchive
