// Non-finite 32-bit float samples mended at load (float_samples.h).
#include "float_samples.h"

#include <stdint.h>
#include <string.h>

namespace {

constexpr WORD kFormatIeeeFloat = 3;
constexpr uint32_t kExponent = 0x7F800000u;  // all ones: Inf or NaN
constexpr uint32_t kMantissa = 0x007FFFFFu;
constexpr uint32_t kSign = 0x80000000u;
constexpr uint32_t kPlusOne = 0x3F800000u;  // 1.0f

bool NotFinite(uint32_t bits)
{
    return (bits & kExponent) == kExponent;
}

// The first sample at or after `from` that is not finite, or `count`. The
// PCM may lie at any byte offset of a file's image: read through memcpy.
size_t NextNotFinite(const BYTE* pcm, size_t from, size_t count)
{
    for (size_t i = from; i < count; ++i) {
        uint32_t bits;
        memcpy(&bits, pcm + i * 4, 4);
        if (NotFinite(bits))
            return i;
    }
    return count;
}

void MendFrom(BYTE* pcm, size_t first, size_t count)
{
    for (size_t i = NextNotFinite(pcm, first, count); i < count; i = NextNotFinite(pcm, i + 1, count)) {
        uint32_t bits;
        memcpy(&bits, pcm + i * 4, 4);
        bits = (bits & kMantissa) != 0 ? 0 : (bits & kSign) | kPlusOne;
        memcpy(pcm + i * 4, &bits, 4);
    }
}

// Gives a record used in place from a resource a block of its own with the
// same format and samples, and lets the resource go.
bool TakeOwnCopy(CDSoundData* record)
{
    const bool ownFormat = record->m_format == &record->m_shortFormat;
    const size_t formatBytes = ownFormat ? 0 : sizeof(WAVEFORMATEX) + record->m_format->cbSize;
    BYTE* block = NewSoundBlock(formatBytes + record->m_pcmSize);
    if (block == nullptr)
        return false;
    if (!ownFormat) {
        memcpy(block, record->m_format, formatBytes);
        record->m_format = reinterpret_cast<WAVEFORMATEX*>(block);
    }
    memcpy(block + formatBytes, record->m_pcm, record->m_pcmSize);
    record->m_pcm = block + formatBytes;
    record->m_block = block;
    FreeResource(record->m_resource);
    record->m_resource = nullptr;
    return true;
}

}  // namespace

bool MendFloatSamples(CDSoundData* record)
{
    const WAVEFORMATEX& format = *record->m_format;
    if (PlainFormatTag(format) != kFormatIeeeFloat || format.wBitsPerSample != 32)
        return true;
    const size_t count = record->m_pcmSize / 4;
    const size_t first = NextNotFinite(record->m_pcm, 0, count);
    if (first == count)
        return true;  // a clean sound is left as it is, with no copy
    if (record->m_resource != nullptr && !TakeOwnCopy(record))
        return false;
    MendFrom(record->m_pcm, first, count);
    return true;
}
