// Ogg Vorbis routes: the whole stream is decoded at load time into one block
// holding an 18-byte WAVEFORMATEX and the 16-bit PCM.
#include "ogg_routes.h"
#include "ogg_segments.h"
#include "ogg_source.h"

#include <limits.h>
#include <string.h>

#include <algorithm>
#include <new>

namespace {

constexpr DWORD kMinOggResource = 10;
constexpr DWORD kHeaderBytes = kDecodedHeaderBytes;
constexpr DWORD kTrailingBytes = 8;

SoundSource* NewSource(void* stream, int32_t isMemory, int32_t size)
{
    return new (std::nothrow) SoundSource{stream, isMemory, 0, size};
}

SoundSource* SourceOf(void* source)
{
    return static_cast<SoundSource*>(source);
}

// Offsets beyond 32 bits would be cut into another position: refuse them.
bool FitsIn32(ogg_int64_t offset)
{
    return offset >= INT32_MIN && offset <= INT32_MAX;
}

// A claimed total is a claim, made by the last page of each link. Music
// compresses about ten to one: a first block holds the whole claim only when
// it is within this many times the compressed bytes, and otherwise grows as
// decoding really fills it. Honest streams decode straight into their final
// block, with one allocation and no copy.
constexpr int64_t kTrustedExpansion = 128;
constexpr int64_t kSmallestFirstBlock = 1 << 20;
// A stream that ends well before its claim gives its block back down to what
// was decoded; a shortfall below this is kept rather than copied.
constexpr int64_t kKeptShortfall = 1 << 16;

bool SameFormat(const vorbis_info* info, int64_t channels, int64_t rate)
{
    return info != nullptr && info->channels == channels && info->rate == rate;
}

// Moves the header and the first `kept` PCM bytes into a block of its own
// with room for `pcmBytes`, and frees the old one. False when out of memory.
bool MoveBlock(CDSoundData* record, int64_t kept, int64_t pcmBytes)
{
    BYTE* moved = NewSoundBlock(size_t(pcmBytes) + kHeaderBytes + kTrailingBytes);
    if (moved == nullptr)
        return false;
    memcpy(moved, record->m_block, size_t(kept) + kHeaderBytes);
    DeleteSoundBlock(record->m_block);
    record->m_block = moved;
    record->m_format = reinterpret_cast<WAVEFORMATEX*>(moved);
    record->m_pcm = moved + kHeaderBytes;
    return true;
}

void DropBlock(CDSoundData* record)
{
    DeleteSoundBlock(record->m_block);
    record->m_block = nullptr;
    record->m_format = nullptr;
    record->m_pcm = nullptr;
    record->m_pcmSize = 0;
}

// Decodes the stream at origin, opened in decoder, in `segments` parts (0:
// as many as pay), or linearly where parts would not give the same bytes.
bool DecodeOggStream(OggVorbis_File* decoder, const OggOrigin& origin, int64_t compressedBytes, int segments,
                     CDSoundData* record)
{
    vorbis_info* info = ov_info(decoder, -1);
    const int64_t channels = info != nullptr ? info->channels : 0;
    const int64_t rate = info != nullptr ? info->rate : 0;
    const int64_t frames = ov_pcm_total(decoder, -1);
    // The byte count and every header field must fit their 32 bits. A
    // crafted stream claims any total: check it before multiplying.
    const bool fits = frames >= 1 && frames <= INT32_MAX && channels >= 1 && channels <= 255 && rate >= 1 &&
                      rate <= INT32_MAX && frames * channels * 2 <= INT32_MAX &&
                      rate * channels * 2 <= int64_t(UINT32_MAX);
    const int64_t claimed = fits ? frames * channels * 2 : 0;
    if (!fits) {
        ov_clear(decoder);
        return false;
    }
    // Once it has opened a chained stream, this decoder stands in the last
    // link: the first link's frames would be skipped. Start from the first.
    if (ov_streams(decoder) > 1)
        ov_raw_seek(decoder, 0);
    int64_t capacity = std::min(claimed, std::max(kSmallestFirstBlock, compressedBytes * kTrustedExpansion));
    BYTE* block = NewSoundBlock(size_t(capacity) + kHeaderBytes + kTrailingBytes);
    if (block == nullptr) {
        ov_clear(decoder);
        return false;
    }

    AdoptDecodedBlock(record, block, WORD(channels), DWORD(rate));

    // Stop at the claimed total, whatever the decoder would go on to give,
    // and at the first link of another channel count or rate: its frames
    // would be misread in the first link's format. ov_read writes whole
    // frames and never more than asked, for any channel count.
    int64_t written = 0;
    // A long stream of one link, whose claimed total is trusted with its
    // block, is decoded in parts on several threads; any part that meets a
    // hole, an error or the end early, or does not meet its neighbour,
    // sends the whole stream to the loop.
    const int parts = segments > 0 ? segments : SegmentsFor(frames, channels);
    if (parts > 1 && capacity == claimed && ov_streams(decoder) == 1 &&
        DecodeInSegments(origin, frames, int(channels), parts, record->m_pcm))
        written = claimed;
    int link = 0;
    int checkedLink = 0;
    bool outOfMemory = false;
    while (written < claimed) {
        if (written == capacity) {
            const int64_t grown = std::min(claimed, capacity * 2);
            if (!MoveBlock(record, written, grown)) {
                outOfMemory = true;
                break;
            }
            capacity = grown;
        }
        long got = ov_read(decoder, reinterpret_cast<char*>(record->m_pcm + written), int(capacity - written), &link);
        if (got == OV_HOLE)
            continue;  // pages were missing; the decoder has stepped over them
        if (got <= 0)
            break;  // the end, or damaged data: keep what was decoded
        if (link != checkedLink) {
            if (!SameFormat(ov_info(decoder, link), channels, rate))
                break;
            checkedLink = link;
        }
        written += got;
    }
    ov_clear(decoder);
    if (outOfMemory || written == 0) {
        DropBlock(record);
        return false;
    }
    // Out of memory here, the larger block is kept: it holds the sound too.
    if (capacity - written > kKeptShortfall)
        MoveBlock(record, written, written);
    record->m_pcmSize = DWORD(written);
    return true;
}

}  // namespace

SoundSource* CreateFileSource(FILE* file)
{
    return NewSource(file, 0, 0);
}

SoundSource* CreateMemorySource(const void* data, int32_t size)
{
    if (data == nullptr || size < 1)
        return nullptr;
    return NewSource(const_cast<void*>(data), 1, size);
}

size_t SourceRead(void* buffer, size_t itemSize, size_t itemCount, void* source)
{
    SoundSource* from = SourceOf(source);
    if (!from->m_isMemory)
        return fread(buffer, itemSize, itemCount, static_cast<FILE*>(from->m_stream));
    if (itemSize == 0)
        return 0;
    const size_t left = size_t(from->m_size - from->m_position);
    const size_t n = itemCount > left / itemSize ? left : itemSize * itemCount;
    if (n > 0) {
        memcpy(buffer, static_cast<const BYTE*>(from->m_stream) + from->m_position, n);
        from->m_position += int32_t(n);
    }
    return n / itemSize;
}

int SourceSeek(void* source, ogg_int64_t offset, int whence)
{
    SoundSource* from = SourceOf(source);
    if (from == nullptr || !FitsIn32(offset))
        return -1;
    if (!from->m_isMemory)
        return fseek(static_cast<FILE*>(from->m_stream), long(offset), whence);
    int64_t position;
    switch (whence) {
    case SEEK_SET: position = offset; break;
    case SEEK_CUR: position = int64_t(from->m_position) + offset; break;
    case SEEK_END: position = int64_t(from->m_size) + offset; break;
    default: return -1;
    }
    from->m_position = int32_t(std::clamp<int64_t>(position, 0, from->m_size));
    return 0;
}

long SourceTell(void* source)
{
    SoundSource* from = SourceOf(source);
    return from->m_isMemory ? long(from->m_position) : ftell(static_cast<FILE*>(from->m_stream));
}

int SourceClose(void* source)
{
    SoundSource* from = SourceOf(source);
    int result = from->m_isMemory ? 0 : fclose(static_cast<FILE*>(from->m_stream));
    from->m_stream = nullptr;
    delete from;
    return result;
}

int OpenOggSource(SoundSource* source, OggVorbis_File* decoder)
{
    ov_callbacks callbacks;
    callbacks.read_func = SourceRead;
    callbacks.seek_func = SourceSeek;
    callbacks.close_func = SourceClose;
    callbacks.tell_func = SourceTell;
    return ov_open_callbacks(source, decoder, nullptr, 0, callbacks);
}

bool OpenOggOrigin(const OggOrigin& origin, OggVorbis_File* decoder)
{
    SoundSource* source = nullptr;
    if (origin.m_path != nullptr) {
        FILE* file = nullptr;
        fopen_s(&file, origin.m_path, "rb");
        if (file == nullptr)
            return false;
        source = CreateFileSource(file);
        if (source == nullptr) {
            fclose(file);
            return false;
        }
    } else {
        source = CreateMemorySource(origin.m_data, int32_t(origin.m_size));
        if (source == nullptr)
            return false;
    }
    if (OpenOggSource(source, decoder) < 0) {
        SourceClose(source);
        return false;
    }
    return true;
}

bool LoadOggFile(const char* path, HANDLE sniffHandle, CDSoundData* record)
{
    LARGE_INTEGER fileSize;
    const int64_t compressedBytes = GetFileSizeEx(sniffHandle, &fileSize) ? int64_t(fileSize.QuadPart) : 0;
    CloseHandle(sniffHandle);
    const OggOrigin origin = {path, nullptr, 0};
    OggVorbis_File decoder;
    if (!OpenOggOrigin(origin, &decoder))
        return false;
    return DecodeOggStream(&decoder, origin, compressedBytes, 0, record);
}

bool LoadOggResource(HGLOBAL loaded, const BYTE* data, DWORD size, CDSoundData* record)
{
    const bool decoded = LONG(size) >= LONG(kMinOggResource) && DecodeOggMemory(data, size, 0, record);
    FreeResource(loaded);
    return decoded;
}

bool DecodeOggMemory(const BYTE* data, DWORD size, int segments, CDSoundData* record)
{
    const OggOrigin origin = {nullptr, data, size};
    OggVorbis_File decoder;
    if (!OpenOggOrigin(origin, &decoder))
        return false;
    return DecodeOggStream(&decoder, origin, int64_t(size), segments, record);
}
