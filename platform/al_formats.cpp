// Formats and their conversion for the OpenAL device layer: what DirectSound
// accepts (PCM of 8, 16, 24 or 32 bits, IEEE float of 32 bits, and
// WAVE_FORMAT_EXTENSIBLE with either subformat, in 1, 2, 4, 6 or 8 channels;
// compressed tags give DSERR_UNSUPPORTED, malformed formats
// DSERR_INVALIDPARAM, channel counts OpenAL cannot take DSERR_BADFORMAT), and
// the conversion of mono (two equal channels) and of 24 and 32-bit integers
// (float) into what OpenAL takes.
#include "al_formats.h"

#include <string.h>

namespace al_layer {

namespace {

constexpr WORD kFormatIeeeFloat = 3;
constexpr WORD kFormatExtensible = 0xFFFE;
constexpr WORD kExtensibleExtraBytes = 22;

ALenum AlFormat(int channels, SampleKind kind)
{
    static const char* const names[][3] = {
        {"AL_FORMAT_STEREO8", "AL_FORMAT_STEREO16", "AL_FORMAT_STEREO_FLOAT32"},
        {"AL_FORMAT_QUAD8", "AL_FORMAT_QUAD16", "AL_FORMAT_QUAD32"},
        {"AL_FORMAT_51CHN8", "AL_FORMAT_51CHN16", "AL_FORMAT_51CHN32"},
        {"AL_FORMAT_71CHN8", "AL_FORMAT_71CHN16", "AL_FORMAT_71CHN32"},
    };
    int row = channels == 2 ? 0 : channels == 4 ? 1 : channels == 6 ? 2 : channels == 8 ? 3 : -1;
    int bytes = AlBytesPerSample(kind);
    if (row < 0)
        return AL_NONE;
    ALenum format = alGetEnumValue(names[row][bytes == 1 ? 0 : bytes == 2 ? 1 : 2]);
    return format == -1 ? AL_NONE : format;
}

bool IsSubformat(const BYTE* guid, WORD tag)
{
    // KSDATAFORMAT_SUBTYPE_PCM / _IEEE_FLOAT: {0000000t-0000-0010-8000-00aa00389b71}
    static const BYTE tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    return guid[0] == tag && guid[1] == 0 && memcmp(guid + 2, tail, sizeof tail) == 0;
}

int32_t ReadSigned(const BYTE* at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint32_t(at[i]) << (8 * i);
    value <<= 8 * (4 - bytes);  // sign-extend through the top byte
    return int32_t(value);
}

}  // namespace

int AlBytesPerSample(SampleKind kind)
{
    switch (kind) {
    case SampleKind::Unsigned8: return 1;
    case SampleKind::Signed16: return 2;
    default: return 4;  // 24 and 32 bits go to OpenAL as float
    }
}

// Judges a format as DirectSound does; on success fills the layout.
HRESULT CheckFormat(const WAVEFORMATEX& format, SampleLayout& layout)
{
    WORD tag = format.wFormatTag;
    if (tag == kFormatExtensible) {
        if (format.cbSize < kExtensibleExtraBytes)
            return DSERR_INVALIDPARAM;
        const BYTE* subformat = reinterpret_cast<const BYTE*>(&format) + sizeof(WAVEFORMATEX) + 6;
        if (IsSubformat(subformat, WAVE_FORMAT_PCM))
            tag = WAVE_FORMAT_PCM;
        else if (IsSubformat(subformat, kFormatIeeeFloat))
            tag = kFormatIeeeFloat;
        else
            return DSERR_UNSUPPORTED;
    }
    if (tag != WAVE_FORMAT_PCM && tag != kFormatIeeeFloat)
        return DSERR_UNSUPPORTED;
    const int channels = format.nChannels;
    const int bits = format.wBitsPerSample;
    if (channels == 0 || format.nSamplesPerSec == 0 || bits == 0 || bits % 8 != 0 ||
        format.nBlockAlign != int64_t(channels) * bits / 8)
        return DSERR_INVALIDPARAM;
    if (tag == kFormatIeeeFloat && bits != 32)
        return DSERR_BADFORMAT;
    switch (bits) {
    case 8: layout.m_kind = SampleKind::Unsigned8; break;
    case 16: layout.m_kind = SampleKind::Signed16; break;
    case 24: layout.m_kind = SampleKind::Signed24; break;
    case 32: layout.m_kind = tag == kFormatIeeeFloat ? SampleKind::Float32 : SampleKind::Signed32; break;
    default: return DSERR_BADFORMAT;
    }
    layout.m_channels = channels;
    layout.m_alChannels = channels == 1 ? 2 : channels;
    layout.m_alFormat = AlFormat(layout.m_alChannels, layout.m_kind);
    if (layout.m_alFormat == AL_NONE)
        return DSERR_BADFORMAT;
    layout.m_passThrough = channels != 1 && (layout.m_kind == SampleKind::Unsigned8 ||
                                             layout.m_kind == SampleKind::Signed16 ||
                                             layout.m_kind == SampleKind::Float32);
    return DS_OK;
}

size_t AlFrameBytes(const SampleLayout& layout)
{
    return size_t(layout.m_alChannels) * size_t(AlBytesPerSample(layout.m_kind));
}

void Convert(const BYTE* in, size_t frames, const SampleLayout& layout, std::vector<BYTE>& out)
{
    out.resize(frames * AlFrameBytes(layout));
    Convert(in, frames, layout, out.data());
}

void Convert(const BYTE* in, size_t frames, const SampleLayout& layout, BYTE* out)
{
    const int inBytes = int(layout.m_kind == SampleKind::Signed24 ? 3 : layout.m_kind == SampleKind::Signed16 ? 2
                            : layout.m_kind == SampleKind::Unsigned8 ? 1 : 4);
    const int outBytes = AlBytesPerSample(layout.m_kind);
    if (layout.m_channels == 1 && layout.m_kind == SampleKind::Signed16) {
        // The common case, mono 16-bit, as two equal channels in one pass.
        for (size_t frame = 0; frame < frames; ++frame) {
            memcpy(out + 4 * frame, in + 2 * frame, 2);
            memcpy(out + 4 * frame + 2, in + 2 * frame, 2);
        }
        return;
    }
    BYTE* write = out;
    for (size_t frame = 0; frame < frames; ++frame) {
        const BYTE* first = in + frame * layout.m_channels * inBytes;
        for (int c = 0; c < layout.m_alChannels; ++c) {
            const BYTE* sample = first + (layout.m_channels == 1 ? 0 : c) * inBytes;
            if (layout.m_kind == SampleKind::Signed24 || layout.m_kind == SampleKind::Signed32) {
                // Exact for 24 bits; 32-bit integers keep 24 bits of precision.
                float value = float(ReadSigned(sample, inBytes)) / 2147483648.0f;
                memcpy(write, &value, 4);
            } else {
                memcpy(write, sample, outBytes);
            }
            write += outBytes;
        }
    }
}

}  // namespace al_layer
