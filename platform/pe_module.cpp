// Reads the resource directory of a Windows program's file without trusting
// any of it: every offset, size and count is checked against the file's
// real size (in 64-bit arithmetic, so nothing wraps) before it is read, and
// the three-level tree (type, name, language) may neither loop nor share a
// table. Only the headers and the directory are read at open; a resource's
// bytes are read with pread when it is first found, so a large program file
// costs no more than what is played from it.
#include "pe_module.h"

#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <set>

namespace {

constexpr uint32_t kHighBit = 0x80000000u;
constexpr uint32_t kResourceDirectoryIndex = 2;
constexpr uint64_t kSectionHeaderSize = 40;
constexpr uint64_t kTableHeaderSize = 16;
constexpr uint64_t kTableEntrySize = 8;
constexpr uint64_t kDataEntrySize = 16;

uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads exactly `size` bytes at `offset`, or fails: nothing past the end.
class CFileBytes {
public:
    CFileBytes(int file, uint64_t size) : m_file(file), m_size(size) {}

    bool Read(uint64_t offset, uint64_t size, std::vector<uint8_t>& out) const
    {
        if (offset > m_size || size > m_size - offset)
            return false;
        out.resize(size_t(size));
        for (uint64_t done = 0; done < size;) {
            ssize_t got = pread(m_file, out.data() + done, size_t(size - done), off_t(offset + done));
            if (got <= 0)
                return false;
            done += uint64_t(got);
        }
        return true;
    }

    uint64_t Size() const { return m_size; }

private:
    int m_file;
    uint64_t m_size;
};

struct CSection {
    uint64_t m_address;  // relative virtual address
    uint64_t m_size;     // bytes of it stored in the file
    uint64_t m_offset;   // where they are
};

// The section whose bytes stored in the file hold `size` bytes at relative
// virtual address `rva`, or null.
const CSection* SectionHolding(const std::vector<CSection>& sections, uint64_t rva, uint64_t size)
{
    for (const CSection& section : sections)
        if (rva >= section.m_address && rva - section.m_address <= section.m_size &&
            size <= section.m_size - (rva - section.m_address))
            return &section;
    return nullptr;
}

// The file offset of `size` bytes at relative virtual address `rva`, when
// they all lie in one section's bytes stored in the file.
bool MapAddress(const std::vector<CSection>& sections, uint64_t rva, uint64_t size, uint64_t& offset)
{
    const CSection* section = SectionHolding(sections, rva, size);
    if (section == nullptr)
        return false;
    offset = section->m_offset + (rva - section->m_address);
    return true;
}

void AppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | code >> 18);
        out += char(0x80 | (code >> 12 & 0x3F));
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Little-endian UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8(const uint8_t* units, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        uint32_t code = U16(units + 2 * i);
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < count) {
            uint32_t low = U16(units + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (code >= 0xD800 && code < 0xE000)
            code = 0xFFFD;
        AppendUtf8(out, code);
    }
    return out;
}

// A walk of the resource directory, which starts at file offset m_base and
// holds m_size bytes: every table, name and data entry lies inside it.
class CDirectoryWalk {
public:
    CDirectoryWalk(const CFileBytes& file, const std::vector<CSection>& sections, uint64_t base, uint64_t size)
        : m_file(file), m_sections(sections), m_base(base), m_size(size)
    {
    }

    bool Walk(std::vector<CPeResource>& resources, std::vector<CPeResource>* outside)
    {
        // Tools put the tables, names and data entries first: one read of
        // the directory's start serves the whole walk of most files.
        if (!m_file.Read(m_base, m_size < kWindow ? m_size : kWindow, m_window))
            return false;
        std::vector<Entry> types;
        if (!Table(0, types))
            return false;
        for (const Entry& type : types) {
            std::vector<Entry> names;
            if (!type.m_isTable || !Table(type.m_target, names))
                return false;
            for (const Entry& name : names) {
                std::vector<Entry> languages;
                if (!name.m_isTable || !Table(name.m_target, languages))
                    return false;
                if (languages.empty())
                    continue;
                // Below the language only data: a fourth level is refused.
                if (languages[0].m_isTable)
                    return false;
                CPeResource resource;
                resource.m_type = type.m_name;
                resource.m_name = name.m_name;
                resource.m_typeIsId = type.m_isId;
                resource.m_nameIsId = name.m_isId;
                resource.m_language = languages[0].m_id;
                bool inFile = false;
                if (!Data(languages[0].m_target, resource, inFile))
                    return false;
                if (inFile)
                    resources.push_back(std::move(resource));
                else if (outside != nullptr)
                    outside->push_back(std::move(resource));
            }
        }
        return true;
    }

private:
    struct Entry {
        std::string m_name;  // a string, or "#n"
        uint32_t m_id;       // the numeric id, or 0 for a string
        bool m_isId;
        bool m_isTable;
        uint32_t m_target;   // offset in the directory
    };

    bool Bytes(uint64_t at, uint64_t size, std::vector<uint8_t>& out) const
    {
        if (at > m_size || size > m_size - at)
            return false;
        if (size <= m_window.size() && at <= m_window.size() - size) {
            out.assign(m_window.begin() + ptrdiff_t(at), m_window.begin() + ptrdiff_t(at + size));
            return true;
        }
        return m_file.Read(m_base + at, size, out);
    }

    // The entries of the table at `at`; each table is read once, so a tree
    // that loops or shares a table is refused.
    bool Table(uint32_t at, std::vector<Entry>& entries)
    {
        if (!m_seen.insert(at).second)
            return false;
        std::vector<uint8_t> header;
        if (!Bytes(at, kTableHeaderSize, header))
            return false;
        const uint64_t count = uint64_t(U16(&header[12])) + U16(&header[14]);
        std::vector<uint8_t> raw;
        if (!Bytes(at + kTableHeaderSize, count * kTableEntrySize, raw))
            return false;
        entries.reserve(size_t(count));
        for (uint64_t i = 0; i < count; ++i) {
            const uint32_t name = U32(&raw[i * kTableEntrySize]);
            const uint32_t target = U32(&raw[i * kTableEntrySize + 4]);
            Entry entry{std::string(), 0, (name & kHighBit) == 0, (target & kHighBit) != 0, target & ~kHighBit};
            if ((name & kHighBit) != 0) {
                if (!Name(name & ~kHighBit, entry.m_name))
                    return false;
            } else {
                if (name > 0xFFFF)  // numeric ids are 16-bit
                    return false;
                entry.m_id = name;
                entry.m_name = "#" + std::to_string(name);
            }
            entries.push_back(std::move(entry));
        }
        return true;
    }

    // A counted UTF-16 string at `at`.
    bool Name(uint32_t at, std::string& name) const
    {
        std::vector<uint8_t> length;
        if (!Bytes(at, 2, length))
            return false;
        std::vector<uint8_t> units;
        if (!Bytes(uint64_t(at) + 2, uint64_t(U16(length.data())) * 2, units))
            return false;
        name = Utf8(units.data(), units.size() / 2);
        return true;
    }

    // The data entry at `at`; inFile says whether its bytes lie in the file.
    bool Data(uint32_t at, CPeResource& resource, bool& inFile) const
    {
        std::vector<uint8_t> entry;
        if (!Bytes(at, kDataEntrySize, entry))
            return false;
        resource.m_size = U32(&entry[4]);
        inFile = MapAddress(m_sections, U32(&entry[0]), resource.m_size, resource.m_offset) &&
                 resource.m_offset <= m_file.Size() && resource.m_size <= m_file.Size() - resource.m_offset;
        return true;
    }

    const CFileBytes& m_file;
    const std::vector<CSection>& m_sections;
    uint64_t m_base;
    uint64_t m_size;
    static constexpr uint64_t kWindow = 64 * 1024;
    std::vector<uint8_t> m_window;  // the directory's first bytes
    std::set<uint32_t> m_seen;
};

// The headers, from the DOS header to the section table, then the walk.
bool ReadResources(const CFileBytes& file, std::vector<CPeResource>& resources,
                   std::vector<CPeResource>* outside = nullptr)
{
    std::vector<uint8_t> dos;
    if (!file.Read(0, 64, dos) || dos[0] != 'M' || dos[1] != 'Z')
        return false;
    const uint64_t pe = U32(&dos[0x3C]);
    std::vector<uint8_t> coff;
    if (!file.Read(pe, 24, coff) || memcmp(coff.data(), "PE\0\0", 4) != 0)
        return false;
    const uint64_t sectionCount = U16(&coff[6]);
    const uint64_t optionalSize = U16(&coff[20]);
    std::vector<uint8_t> optional;
    if (optionalSize < 2 || !file.Read(pe + 24, optionalSize, optional))
        return false;
    uint64_t countAt, directoriesAt;
    switch (U16(optional.data())) {
    case 0x10B: countAt = 92, directoriesAt = 96; break;    // PE32
    case 0x20B: countAt = 108, directoriesAt = 112; break;  // PE32+
    default: return false;
    }
    if (optionalSize < countAt + 4)
        return false;
    const uint64_t directoryCount = U32(&optional[countAt]);
    if (directoryCount > 16 || directoriesAt + directoryCount * 8 > optionalSize)
        return false;

    std::vector<uint8_t> table;
    if (!file.Read(pe + 24 + optionalSize, sectionCount * kSectionHeaderSize, table))
        return false;
    std::vector<CSection> sections;
    for (uint64_t i = 0; i < sectionCount; ++i) {
        const uint8_t* header = &table[i * kSectionHeaderSize];
        const uint64_t virtualSize = U32(header + 8);
        uint64_t stored = U32(header + 16);
        const uint64_t offset = U32(header + 20);
        // What the loader maps of the stored bytes, and what the file holds.
        // A raw data pointer of 0 stores nothing: the loader fills such a
        // section with zeros, so none of its bytes is a resource's.
        if (virtualSize != 0 && virtualSize < stored)
            stored = virtualSize;
        if (offset == 0)
            stored = 0;
        if (offset >= file.Size())
            continue;
        if (stored > file.Size() - offset)
            stored = file.Size() - offset;
        sections.push_back({U32(header + 12), stored, offset});
    }

    if (directoryCount <= kResourceDirectoryIndex)
        return true;  // no resource directory: a module without resources
    const uint8_t* entry = &optional[directoriesAt + kResourceDirectoryIndex * 8];
    const uint64_t rva = U32(entry);
    if (rva == 0)
        return true;
    // The directory's size bounds every offset inside it; it may not claim
    // more than its section stores in the file.
    const CSection* section = SectionHolding(sections, rva, 0);
    if (section == nullptr)
        return false;
    const uint64_t within = rva - section->m_address;
    const uint64_t size = std::min<uint64_t>(U32(entry + 4), section->m_size - within);
    return CDirectoryWalk(file, sections, section->m_offset + within, size).Walk(resources, outside);
}

// A query's numeric id when it reads "#n" with n a decimal below 0x10000.
bool QueryId(const char* text, uint32_t& id)
{
    if (text[0] != '#' || text[1] == '\0')
        return false;
    uint32_t value = 0;
    for (const char* c = text + 1; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + uint32_t(*c - '0');
        if (value > 0xFFFF)
            return false;
    }
    id = value;
    return true;
}

// An id query finds only an id, a string query only a string.
bool Matches(const std::string& stored, bool storedIsId, const char* query)
{
    uint32_t id = 0;
    if (QueryId(query, id))
        return storedIsId && stored == "#" + std::to_string(id);
    return !storedIsId && strcasecmp(stored.c_str(), query) == 0;
}

}  // namespace

std::unique_ptr<CPeResources> CPeResources::Open(const char* path)
{
    if (path == nullptr)
        return nullptr;
    // Non-blocking, so that a FIFO's open returns at once to be refused.
    const int file = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return nullptr;
    std::unique_ptr<CPeResources> module(new (std::nothrow) CPeResources);
    struct stat info;
    if (module == nullptr || fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(file);
        return nullptr;
    }
    module->m_file = file;
    try {
        if (!ReadResources(CFileBytes(file, uint64_t(info.st_size)), module->m_resources, &module->m_outside))
            return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return module;
}

CPeResources::~CPeResources()
{
    if (m_file >= 0)
        close(m_file);
}

const CPeResource* CPeResources::Find(const char* name, const char* type) const
{
    for (const CPeResource& resource : m_resources)
        if (Matches(resource.m_type, resource.m_typeIsId, type) && Matches(resource.m_name, resource.m_nameIsId, name))
            return &resource;
    return nullptr;
}

bool CPeResources::Read(const CPeResource& resource, std::vector<uint8_t>& bytes) const
{
    struct stat info;
    if (fstat(m_file, &info) != 0)
        return false;
    return CFileBytes(m_file, uint64_t(info.st_size)).Read(resource.m_offset, resource.m_size, bytes);
}

bool ListPeResources(const char* path, std::vector<CPeResource>& resources)
{
    std::unique_ptr<CPeResources> module = CPeResources::Open(path);
    if (module == nullptr)
        return false;
    resources = module->Resources();
    return true;
}
