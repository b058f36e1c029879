// The walk of a Windows program's resource directory, trusting none of it:
// every table, name and data entry is checked to lie inside the directory,
// and the three-level tree may neither loop nor share a table.
#include "pe_layout.h"

#include <algorithm>
#include <set>
#include <string>

namespace pe_layout {

namespace {

constexpr uint32_t kHighBit = 0x80000000u;
constexpr uint64_t kTableHeaderSize = 16;
constexpr uint64_t kTableEntrySize = 8;
constexpr uint64_t kDataEntrySize = 16;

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

}  // namespace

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

bool WalkResourceDirectory(const CFileBytes& file, const std::vector<CSection>& sections, uint64_t base,
                           uint64_t size, std::vector<CPeResource>& resources, std::vector<CPeResource>* outside)
{
    return CDirectoryWalk(file, sections, base, size).Walk(resources, outside);
}

}  // namespace pe_layout
