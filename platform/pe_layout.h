// The layout of a Windows program's file as the resource reader walks it:
// little-endian fields, reads that never pass the file's end, the sections'
// bytes stored in the file, and the walk of the resource directory.
#ifndef ORVANE_PE_LAYOUT_H
#define ORVANE_PE_LAYOUT_H

#include "pe_module.h"

#include <sys/types.h>
#include <unistd.h>

#include <stdint.h>

#include <vector>

namespace pe_layout {

inline uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

inline uint32_t U32(const uint8_t* p)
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
const CSection* SectionHolding(const std::vector<CSection>& sections, uint64_t rva, uint64_t size);

// Walks the resource directory, which starts at file offset base and holds
// size bytes: every table, name and data entry must lie inside it, and the
// tree (type, name, language) may neither loop nor share a table. Appends
// each resource whose bytes lie in the file to resources, and the others to
// outside when given. False when the directory is damaged.
bool WalkResourceDirectory(const CFileBytes& file, const std::vector<CSection>& sections, uint64_t base,
                           uint64_t size, std::vector<CPeResource>& resources, std::vector<CPeResource>* outside);

}  // namespace pe_layout

#endif
