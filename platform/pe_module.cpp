// Reads the resource directory of a Windows program's file without trusting
// any of it: every offset, size and count is checked against the file's
// real size (in 64-bit arithmetic, so nothing wraps) before it is read, and
// the three-level tree (type, name, language) may neither loop nor share a
// table. Only the headers and the directory are read at open; a resource's
// bytes are read with pread when it is first found, so a large program file
// costs no more than what is played from it.
#include "pe_module.h"
#include "pe_layout.h"

#include <fcntl.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace {

using namespace pe_layout;

constexpr uint32_t kResourceDirectoryIndex = 2;
constexpr uint64_t kSectionHeaderSize = 40;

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
    return WalkResourceDirectory(file, sections, section->m_offset + within, size, resources, outside);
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
