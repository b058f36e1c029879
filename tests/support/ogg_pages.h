// Ogg pages of a stream, read and edited by the tests: granule positions
// changed and the page checksum computed again, so that a decoder reads the
// edited page as valid.
#ifndef ORVANE_TEST_OGG_PAGES_H
#define ORVANE_TEST_OGG_PAGES_H

#include "support/riff_builder.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

struct COggPage {
    size_t m_at;    // offset of its "OggS"
    size_t m_size;  // header, segment table and body
};

// The pages of a stream, in order; stops at the first that does not parse.
inline std::vector<COggPage> OggPages(const Bytes& stream)
{
    std::vector<COggPage> pages;
    for (size_t at = 0; at + 27 <= stream.size() && memcmp(&stream[at], "OggS", 4) == 0;) {
        const size_t segments = stream[at + 26];
        if (at + 27 + segments > stream.size())
            break;
        size_t size = 27 + segments;
        for (size_t i = 0; i < segments; ++i)
            size += stream[at + 27 + i];
        if (at + size > stream.size())
            break;
        pages.push_back({at, size});
        at += size;
    }
    return pages;
}

inline int64_t Granule(const Bytes& stream, const COggPage& page)
{
    uint64_t granule = 0;
    for (int i = 7; i >= 0; --i)
        granule = granule << 8 | stream[page.m_at + 6 + size_t(i)];
    return int64_t(granule);
}

// Ogg's CRC-32: polynomial 0x04c11db7, most significant bit first, starting
// from 0, without a final inversion.
inline uint32_t OggChecksum(const uint8_t* bytes, size_t count)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc ^= uint32_t(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? crc << 1 ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// Sets the page's checksum again, after an edit.
inline void Reseal(Bytes& stream, const COggPage& page)
{
    uint8_t* header = &stream[page.m_at];
    memset(header + 22, 0, 4);
    const uint32_t crc = OggChecksum(header, page.m_size);
    for (int i = 0; i < 4; ++i)
        header[22 + i] = uint8_t(crc >> (8 * i));
}

// Sets the page's granule position and its checksum again.
inline void SetGranule(Bytes& stream, const COggPage& page, int64_t granule)
{
    for (int i = 0; i < 8; ++i)
        stream[page.m_at + 6 + size_t(i)] = uint8_t(uint64_t(granule) >> (8 * i));
    Reseal(stream, page);
}

// Fills the body of every audio page (one with a granule position above 0)
// with `value`, leaving the pages valid.
inline void FillAudioPages(Bytes& stream, uint8_t value)
{
    for (const COggPage& page : OggPages(stream)) {
        if (Granule(stream, page) <= 0)
            continue;
        const size_t body = 27 + size_t(stream[page.m_at + 26]);
        memset(&stream[page.m_at + body], value, page.m_size - body);
        Reseal(stream, page);
    }
}

// Gives each audio page the granule position edit(granule, page, pages)
// returns; the headers' 0 and a page without an end's -1 stay.
template <class Edit>
void EditGranules(Bytes& stream, const Edit& edit)
{
    const std::vector<COggPage> pages = OggPages(stream);
    for (size_t i = 0; i < pages.size(); ++i) {
        const int64_t granule = Granule(stream, pages[i]);
        if (granule > 0)
            SetGranule(stream, pages[i], edit(granule, i, pages.size()));
    }
}

#endif
