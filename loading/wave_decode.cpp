#include "wave_decode.h"

#include <sndfile.h>
#include <string.h>

#include <algorithm>

namespace {

constexpr WORD kFormatIeeeFloat = 3;
constexpr DWORD kHeaderBytes = kDecodedHeaderBytes;
constexpr DWORD kTrailingBytes = 8;
// No codec libsndfile reads from a WAVE file gives more than about ten
// 16-bit bytes for each stored byte (GSM 6.10: 65 bytes, 320 samples): a
// claimed length beyond sixteen is no sound's, and is cut to that.
constexpr uint64_t kMostExpansion = 16;
constexpr uint64_t kKeptShortfall = 1 << 16;

struct CMemoryFile {
    const BYTE* m_data;
    sf_count_t m_size;
    sf_count_t m_position;
};

sf_count_t FileLength(void* file)
{
    return static_cast<CMemoryFile*>(file)->m_size;
}

sf_count_t Seek(sf_count_t offset, int whence, void* file)
{
    auto* memory = static_cast<CMemoryFile*>(file);
    sf_count_t position = whence == SEEK_SET ? offset : whence == SEEK_CUR ? memory->m_position + offset
                                                                           : memory->m_size + offset;
    memory->m_position = std::clamp<sf_count_t>(position, 0, memory->m_size);
    return memory->m_position;
}

sf_count_t Read(void* out, sf_count_t count, void* file)
{
    auto* memory = static_cast<CMemoryFile*>(file);
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, memory->m_size - memory->m_position);
    memcpy(out, memory->m_data + memory->m_position, size_t(n));
    memory->m_position += n;
    return n;
}

sf_count_t Write(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t Tell(void* file)
{
    return static_cast<CMemoryFile*>(file)->m_position;
}

// Codecs that need libraries of their own, which the decoder is built
// without on Windows: refused here on every system alike.
bool NeedsExternalCodec(int subtype)
{
    return subtype == SF_FORMAT_VORBIS || subtype == SF_FORMAT_OPUS || subtype == SF_FORMAT_MPEG_LAYER_I ||
           subtype == SF_FORMAT_MPEG_LAYER_II || subtype == SF_FORMAT_MPEG_LAYER_III;
}

}  // namespace

bool PlayableAsStored(const WAVEFORMATEX& format)
{
    const WORD tag = PlainFormatTag(format);
    const DWORD bits = format.wBitsPerSample;
    const bool whole = format.nChannels > 0 && format.nBlockAlign == DWORD(format.nChannels) * bits / 8;
    if (tag == WAVE_FORMAT_PCM)
        return whole && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    return tag == kFormatIeeeFloat && whole && bits == 32;
}

bool DecodeWaveImage(const BYTE* image, DWORD imageSize, CDSoundData* record)
{
    CMemoryFile memory = {image, sf_count_t(imageSize), 0};
    SF_VIRTUAL_IO io = {FileLength, Seek, Read, Write, Tell};
    SF_INFO info;
    memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (file == nullptr)
        return false;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    // The byte count and every header field must fit their bits; a claimed
    // length is checked before it is multiplied.
    const uint64_t most = std::min<uint64_t>(uint64_t(imageSize) * kMostExpansion + kKeptShortfall,
                                             0xFFFFFFFFu - kHeaderBytes - kTrailingBytes);
    const bool fits = !NeedsExternalCodec(subtype) && info.channels >= 1 && info.channels <= 255 &&
                      info.samplerate >= 1 && uint64_t(info.samplerate) * info.channels * 2 <= 0xFFFFFFFFu &&
                      info.frames >= 1;
    if (!fits) {
        sf_close(file);
        return false;
    }
    // Float samples of -1 to 1 become full-scale 16-bit ones, not 0 and 1.
    sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    const uint64_t frameBytes = uint64_t(info.channels) * 2;
    const uint64_t claimed = uint64_t(info.frames) <= most / frameBytes ? uint64_t(info.frames) * frameBytes
                                                                          : most / frameBytes * frameBytes;
    BYTE* block = NewSoundBlock(size_t(claimed) + kHeaderBytes + kTrailingBytes);
    if (block == nullptr) {
        sf_close(file);
        return false;
    }
    // A stream that delivers fewer frames than it announced keeps those.
    uint64_t written = 0;
    while (written < claimed) {
        const sf_count_t frames = sf_count_t(std::min<uint64_t>(claimed - written, 1 << 20) / frameBytes);
        const sf_count_t got = sf_readf_short(file, reinterpret_cast<short*>(block + kHeaderBytes + written), frames);
        if (got <= 0)
            break;
        written += uint64_t(got) * frameBytes;
    }
    sf_close(file);
    if (written == 0) {
        DeleteSoundBlock(block);
        return false;
    }
    if (claimed - written > kKeptShortfall) {
        if (BYTE* exact = NewSoundBlock(size_t(written) + kHeaderBytes + kTrailingBytes)) {
            memcpy(exact + kHeaderBytes, block + kHeaderBytes, size_t(written));
            DeleteSoundBlock(block);
            block = exact;
        }
    }
    AdoptDecodedBlock(record, block, WORD(info.channels), DWORD(info.samplerate));
    record->m_pcmSize = DWORD(written);
    return true;
}
