// Writes RIFF WAVE images chunk by chunk, so that each test case shows what
// is odd about its image.
#ifndef ORVANE_TEST_RIFF_BUILDER_H
#define ORVANE_TEST_RIFF_BUILDER_H

#include <stdint.h>
#include <string.h>

#include "tools/sound_files.h"

#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;


// A "fmt " body: the 16 bytes of a PCM format, then cbSize and extra bytes
// when size asks for more, or cut short when it asks for less.
inline Bytes FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t size = 16,
                        uint16_t cbSize = 0)
{
    Bytes body;
    uint16_t align = uint16_t(channels * bits / 8);
    PutLittleEndian(body, tag, 2);
    PutLittleEndian(body, channels, 2);
    PutLittleEndian(body, rate, 4);
    PutLittleEndian(body, rate * align, 4);
    PutLittleEndian(body, align, 2);
    PutLittleEndian(body, bits, 2);
    PutLittleEndian(body, cbSize, 2);
    body.resize(size, 0);
    return body;
}

inline Bytes PcmBody(size_t size, uint8_t seed = 1)
{
    Bytes body(size);
    for (size_t i = 0; i < size; ++i)
        body[i] = uint8_t(seed + i * 7);
    return body;
}

class RiffBuilder {
public:
    explicit RiffBuilder(const char* form = "WAVE") { m_image.assign(form, form + 4); }

    // A chunk whose size field tells the truth, with its pad byte when odd.
    RiffBuilder& Chunk(const char* id, const Bytes& body) { return ChunkClaiming(id, uint32_t(body.size()), body); }

    // A chunk whose size field claims `claimed` bytes whatever the body holds.
    RiffBuilder& ChunkClaiming(const char* id, uint32_t claimed, const Bytes& body, bool pad = true)
    {
        m_offsets.push_back(m_image.size() + 8 + 8);  // body offset within the whole image
        m_image.insert(m_image.end(), id, id + 4);
        PutLittleEndian(m_image, claimed, 4);
        m_image.insert(m_image.end(), body.begin(), body.end());
        if (pad && body.size() % 2 == 1)
            m_image.push_back(0);
        return *this;
    }

    RiffBuilder& Fmt(uint16_t channels = 1, uint32_t rate = 22050, uint16_t bits = 16)
    {
        return Chunk("fmt ", FormatBody(WAVE_PCM, channels, rate, bits));
    }

    RiffBuilder& Data(size_t size, uint8_t seed = 1) { return Chunk("data", PcmBody(size, seed)); }

    RiffBuilder& Raw(const Bytes& bytes)
    {
        m_image.insert(m_image.end(), bytes.begin(), bytes.end());
        return *this;
    }

    // The image with a RIFF size that covers what was written.
    Bytes Build() const { return BuildClaiming(uint32_t(m_image.size())); }

    // The image with the given RIFF size, whatever was written.
    Bytes BuildClaiming(uint32_t riffSize) const
    {
        Bytes out = {'R', 'I', 'F', 'F'};
        PutLittleEndian(out, riffSize, 4);
        out.insert(out.end(), m_image.begin(), m_image.end());
        return out;
    }

    // Offset in the built image of the body of the n-th chunk written.
    size_t BodyOffset(size_t n) const { return m_offsets.at(n); }

    static constexpr uint16_t WAVE_PCM = 1;

private:
    Bytes m_image;  // form type and chunks, without the 8-byte RIFF header
    std::vector<size_t> m_offsets;
};

// A mono IEEE float image of 32- or 64-bit samples; a blockAlign other than
// 0 replaces the right one.
inline Bytes FloatWave(uint16_t bits, const std::vector<double>& samples, uint32_t rate, uint16_t blockAlign = 0)
{
    Bytes data;
    for (double x : samples) {
        uint64_t raw = 0;
        if (bits == 64) {
            memcpy(&raw, &x, 8);
        } else {
            const float narrow = float(x);
            memcpy(&raw, &narrow, 4);
        }
        PutLittleEndian(data, uint32_t(raw), 4);
        if (bits == 64)
            PutLittleEndian(data, uint32_t(raw >> 32), 4);
    }
    Bytes format = FormatBody(3, 1, rate, bits);
    if (blockAlign != 0) {
        format[12] = uint8_t(blockAlign);
        format[13] = uint8_t(blockAlign >> 8);
    }
    return RiffBuilder().Chunk("fmt ", format).Chunk("data", data).Build();
}

#endif
