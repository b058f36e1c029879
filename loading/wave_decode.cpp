// Decoding of the WAVE formats the device cannot play as stored, with
// libsndfile, into a 16-bit PCM block.
#include "wave_decode.h"

#include <sndfile.h>
#include <string.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr WORD kFormatIeeeFloat = 3;
constexpr DWORD kHeaderBytes = kDecodedHeaderBytes;
constexpr DWORD kTrailingBytes = 8;
// No codec libsndfile reads from a WAVE file gives more than about ten
// 16-bit bytes for each stored byte (GSM 6.10: 65 bytes, 320 samples): a
// claimed length beyond sixteen is no sound's, and is cut to that.
constexpr uint64_t kMostExpansion = 16;
constexpr uint64_t kKeptShortfall = 1 << 16;
// Float samples are converted here, a piece at a time.
constexpr int kFloatPiece = 1024;

// The sound as the chunk walk found it, shown to libsndfile as a plain file:
// a RIFF header, the chosen "fmt " chunk and the chosen samples, each read
// where it lies.
struct CSoundImage {
    enum { kPieces = 6 };
    const BYTE* m_piece[kPieces];
    sf_count_t m_pieceSize[kPieces];
    sf_count_t m_size;
    sf_count_t m_position;
};

sf_count_t FileLength(void* file)
{
    return static_cast<CSoundImage*>(file)->m_size;
}

sf_count_t Seek(sf_count_t offset, int whence, void* file)
{
    auto* image = static_cast<CSoundImage*>(file);
    sf_count_t position = whence == SEEK_SET ? offset : whence == SEEK_CUR ? image->m_position + offset
                                                                          : image->m_size + offset;
    image->m_position = std::clamp<sf_count_t>(position, 0, image->m_size);
    return image->m_position;
}

sf_count_t Read(void* out, sf_count_t count, void* file)
{
    auto* image = static_cast<CSoundImage*>(file);
    BYTE* write = static_cast<BYTE*>(out);
    sf_count_t done = 0;
    sf_count_t start = 0;
    for (int i = 0; i < CSoundImage::kPieces && done < count; ++i) {
        const sf_count_t end = start + image->m_pieceSize[i];
        if (image->m_position < end) {
            const sf_count_t n = std::min(count - done, end - image->m_position);
            memcpy(write + done, image->m_piece[i] + (image->m_position - start), size_t(n));
            done += n;
            image->m_position += n;
        }
        start = end;
    }
    return done;
}

sf_count_t Write(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t Tell(void* file)
{
    return static_cast<CSoundImage*>(file)->m_position;
}

// A RIFF size field; a sum beyond 32 bits says "to the end".
void PutLittleEndian32(BYTE* at, uint64_t value)
{
    const DWORD v = DWORD(std::min<uint64_t>(value, 0xFFFFFFFFu));
    for (int i = 0; i < 4; ++i)
        at[i] = BYTE(v >> (8 * i));
}

// Codecs that need libraries of their own, which the decoder is built
// without on Windows: refused here on every system alike.
bool NeedsExternalCodec(int subtype)
{
    return subtype == SF_FORMAT_VORBIS || subtype == SF_FORMAT_OPUS || subtype == SF_FORMAT_MPEG_LAYER_I ||
           subtype == SF_FORMAT_MPEG_LAYER_II || subtype == SF_FORMAT_MPEG_LAYER_III;
}

// A float sample keeps its level, as the device plays a 32-bit float one:
// clipped to full scale, and silence for NaN.
short FloatToShort(double x)
{
    if (std::isnan(x))
        return 0;
    return short(std::lround(std::clamp(x, -1.0, 1.0) * 32767.0));
}

// Reads up to `frames` frames as 16-bit samples; float and double ones are
// converted here rather than by libsndfile, which would scale the sound's
// peak to full scale.
sf_count_t ReadShorts(SNDFILE* file, bool floating, int channels, short* out, sf_count_t frames)
{
    if (!floating)
        return sf_readf_short(file, out, frames);
    double piece[kFloatPiece];
    const sf_count_t pieceFrames = kFloatPiece / channels;
    sf_count_t done = 0;
    while (done < frames) {
        const sf_count_t got = sf_readf_double(file, piece, std::min(pieceFrames, frames - done));
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got * channels; ++i)
            out[done * channels + i] = FloatToShort(piece[i]);
        done += got;
    }
    return done;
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

bool DecodeWaveSound(const WAVEFORMATEX& format, DWORD formatSize, const BYTE* pcm, DWORD pcmSize,
                     CDSoundData* record)
{
    // The "fmt " chunk's own bytes that the record holds: 16 for PCM (its
    // cbSize means nothing), else up to the end of cbSize's extra bytes. A
    // chunk too short for libsndfile stays as short as it is.
    const uint64_t formatBytes =
        std::min<uint64_t>(formatSize, format.wFormatTag == WAVE_FORMAT_PCM ? 16 : sizeof(WAVEFORMATEX) + format.cbSize);
    static const BYTE kPad[1] = {0};
    BYTE head[20];
    BYTE dataHead[8];
    memcpy(head, "RIFF", 4);
    memcpy(head + 8, "WAVEfmt ", 8);
    PutLittleEndian32(head + 16, formatBytes);
    memcpy(dataHead, "data", 4);
    PutLittleEndian32(dataHead + 4, pcmSize);
    // Odd chunks carry their pad byte, as written: GSM 6.10 decodes a last,
    // partial block from it.
    CSoundImage image = {{head, reinterpret_cast<const BYTE*>(&format), kPad, dataHead, pcm, kPad},
                         {sizeof head, sf_count_t(formatBytes), sf_count_t(formatBytes & 1), sizeof dataHead, pcmSize,
                          sf_count_t(pcmSize & 1)},
                         0,
                         0};
    for (sf_count_t size : image.m_pieceSize)
        image.m_size += size;
    PutLittleEndian32(head + 4, uint64_t(image.m_size) - 8);
    SF_VIRTUAL_IO io = {FileLength, Seek, Read, Write, Tell};
    SF_INFO info;
    memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &image);
    if (file == nullptr)
        return false;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    // The byte count and every header field must fit their bits; a claimed
    // length is checked before it is multiplied.
    const uint64_t most = std::min<uint64_t>(uint64_t(pcmSize) * kMostExpansion + kKeptShortfall,
                                             0xFFFFFFFFu - kHeaderBytes - kTrailingBytes);
    const bool fits = !NeedsExternalCodec(subtype) && info.channels >= 1 && info.channels <= 255 &&
                      info.samplerate >= 1 && uint64_t(info.samplerate) * info.channels * 2 <= 0xFFFFFFFFu &&
                      info.frames >= 1;
    if (!fits) {
        sf_close(file);
        return false;
    }
    const bool floating = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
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
        const sf_count_t got =
            ReadShorts(file, floating, info.channels, reinterpret_cast<short*>(block + kHeaderBytes + written), frames);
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
