// Ogg Vorbis routes: the whole stream is decoded at load time into one block
// holding an 18-byte WAVEFORMATEX and the 16-bit PCM.
#include "held_sound.h"
#include "ogg_job.h"
#include "ogg_routes.h"
#include "ogg_segments.h"
#include "ogg_source.h"

#include <limits.h>
#include <string.h>

#include <algorithm>
#include <memory>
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
// compresses about ten to one: a claim within this many times the
// compressed bytes is given its block outright, and any other a block of
// what the stream's packets can give at most, counted before decoding.
// Either way the stream decodes straight into its final block, with one
// allocation and no copy.
constexpr int64_t kTrustedExpansion = 128;
constexpr int64_t kSmallestTrustedClaim = 1 << 20;
// A stream that ends well before its block is full gives the block back
// down to what was decoded; a shortfall below this is kept rather than
// copied, and so is a sound above kLargestShrunk, whose copy would be a
// second sound in memory (the unwritten rest of its block is never touched).
constexpr int64_t kKeptShortfall = 1 << 16;
constexpr int64_t kLargestShrunk = 16 << 20;
// Serial numbers remembered while looking for a link that reuses one.
constexpr int kMostSerials = 256;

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

bool Holds(const uint32_t* serials, int count, uint32_t serial)
{
    return std::find(serials, serials + count, serial) != serials + count;
}

// Hands the sync the source's next bytes: how many were read, 0 at the
// source's end, -1 when out of memory.
long FeedSync(ogg_sync_state* sync, SoundSource* source)
{
    constexpr long kChunk = 1 << 16;
    char* buffer = ogg_sync_buffer(sync, kChunk);
    if (buffer == nullptr)
        return -1;
    const size_t got = SourceRead(buffer, 1, kChunk, source);
    ogg_sync_wrote(sync, long(got));
    return long(got);
}

// How many bytes, from the start, a decoder is shown (m_kept) of the
// m_total the source holds: all of them, or those before the first page of
// a link that reuses a serial number of an earlier link. The decoder tells
// links apart by serial number alone, so it would decode such a link (two
// files joined, say) with the earlier link's setup, as noise: the rest of
// the stream is dropped. m_kept is -1 when out of memory.
struct CKeptBytes {
    int64_t m_kept;
    int64_t m_total;
};

// True when no page but one at the very start can begin a stream, so that
// no link can reuse a serial number, with the source's size in total. A page
// the sync layer takes as a stream's first begins with "OggS" and has bit 2
// of its sixth byte set: bytes that do so nowhere past the start need no
// pages checked. Reads the whole source.
bool NoLaterStreamBegins(SoundSource* source, int64_t* total)
{
    // Small enough for any thread's stack: a heap block here would stay in
    // the process's memory beside the sound's.
    constexpr size_t kChunk = 16 << 10;
    constexpr size_t kCarried = 5;  // a pattern's bytes that may straddle two reads
    BYTE bytes[kChunk + kCarried];
    size_t held = 0;    // carried from the read before
    int64_t start = 0;  // the offset of bytes[0]
    for (;;) {
        const size_t got = SourceRead(bytes + held, 1, kChunk, source);
        const size_t end = held + got;
        for (size_t i = 0; i + 6 <= end;) {
            const void* hit = memchr(bytes + i, 'O', end - 5 - i);
            if (hit == nullptr)
                break;
            i = size_t(static_cast<const BYTE*>(hit) - bytes);
            if (memcmp(bytes + i, "OggS", 4) == 0 && (bytes[i + 5] & 0x02) != 0 && start + int64_t(i) != 0)
                return false;
            ++i;
        }
        if (got == 0) {
            *total = start + int64_t(end);
            return true;
        }
        const size_t carried = std::min(end, kCarried);
        memmove(bytes, bytes + end - carried, carried);
        start += int64_t(end - carried);
        held = carried;
    }
}

// Reads the source up to the cut, or to its end, and leaves it at its start.
CKeptBytes BytesBeforeReusedSerial(SoundSource* source)
{
    int64_t total = 0;
    const bool plain = NoLaterStreamBegins(source, &total);
    SourceSeek(source, 0, SEEK_SET);
    if (plain)
        return {total, total};

    uint32_t serials[kMostSerials];
    int earlier = 0;  // serials[0, earlier): the links before the current one
    int count = 0;    // serials[earlier, count): the current link's
    bool following = true;  // false past kMostSerials: all is shown
    bool inHeaders = false;
    int64_t offset = 0;     // where the next page begins
    int64_t linkStart = 0;  // where the current link's first page begins
    CKeptBytes bytes = {-1, 0};
    bool outOfMemory = false;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    while (bytes.m_kept < 0) {
        ogg_page page;
        const long step = ogg_sync_pageseek(&sync, &page);
        if (step < 0) {
            offset -= step;  // bytes that are no page
            continue;
        }
        if (step == 0) {
            const long got = FeedSync(&sync, source);
            outOfMemory = got < 0;
            if (got <= 0)
                break;
            bytes.m_total += got;
            continue;
        }
        if (ogg_page_bos(&page) && following) {
            if (!inHeaders) {
                earlier = count;  // a new link begins
                linkStart = offset;
            }
            inHeaders = true;
            const uint32_t serial = uint32_t(ogg_page_serialno(&page));
            if (Holds(serials, earlier, serial))
                bytes.m_kept = linkStart;
            else if (count == kMostSerials)
                following = false;
            else
                serials[count++] = serial;
        } else if (!ogg_page_bos(&page)) {
            inHeaders = false;
        }
        offset += step;
    }
    if (bytes.m_kept < 0)
        bytes.m_kept = outOfMemory ? -1 : bytes.m_total;
    ogg_sync_clear(&sync);
    SourceSeek(source, 0, SEEK_SET);
    return bytes;
}

// Opens a source over the bytes at origin (the file opened anew with the C
// runtime); null when it cannot.
SoundSource* OpenOriginSource(const OggOrigin& origin)
{
    if (origin.m_path == nullptr)
        return CreateMemorySource(origin.m_data, int32_t(origin.m_size));
    FILE* file = nullptr;
    fopen_s(&file, origin.m_path, "rb");
    if (file == nullptr)
        return nullptr;
    SoundSource* source = CreateFileSource(file, int32_t(origin.m_size));
    if (source == nullptr)
        fclose(file);
    return source;
}

// The most frames the decoder can give from the stream at origin, opened
// in decoder: its packets read as the decoder reads them, over the links of
// the first link's format. Each audio packet adds a quarter of its block
// and of the one before it in its link; the first of a link, for which the
// decoder gives nothing, adds half of its own, a margin. The last granule
// and packets that fail to decode only take frames away. -1 when it cannot
// be read.
int64_t MostFrames(const OggOrigin& origin, OggVorbis_File* decoder, int64_t channels, int64_t rate)
{
    if (!decoder->seekable || decoder->links < 1 || decoder->serialnos == nullptr)
        return -1;
    SoundSource* source = OpenOriginSource(origin);
    if (source == nullptr)
        return -1;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0);
    int64_t frames = 0;
    int link = -1;  // the link being read, -1 between links
    long previous = 0;
    bool readable = true;
    for (;;) {
        ogg_page page;
        const int paged = ogg_sync_pageout(&sync, &page);
        if (paged < 0)
            continue;  // bytes that are no page
        if (paged == 0) {
            const long got = FeedSync(&sync, source);
            readable = got >= 0;
            if (got <= 0)
                break;
            continue;
        }
        // As the decoder does: a page of another serial number is another
        // stream in the same link, unless it begins a link; a link is the
        // first one of its serial number.
        const uint32_t serial = uint32_t(ogg_page_serialno(&page));
        if (link >= 0 && serial != decoder->serialnos[link]) {
            if (!ogg_page_bos(&page))
                continue;
            link = -1;
        }
        if (link < 0) {
            int found = 0;
            while (found < decoder->links && decoder->serialnos[found] != serial)
                ++found;
            if (found == decoder->links)
                continue;
            if (!SameFormat(ov_info(decoder, found), channels, rate))
                break;  // the decode stops there
            link = found;
            previous = 0;
            ogg_stream_reset_serialno(&stream, int(serial));
        }
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        int out;
        while ((out = ogg_stream_packetout(&stream, &packet)) != 0) {
            if (out < 0)
                continue;  // a hole: the decoder goes on from the packet before it
            const long block = vorbis_packet_blocksize(ov_info(decoder, link), &packet);
            if (block <= 0)
                continue;  // a header, or no audio packet the decoder takes
            frames += previous > 0 ? previous / 4 + block / 4 : block / 2;
            previous = block;
        }
    }
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    SourceClose(source);
    return readable ? frames : -1;
}

// Decodes the stream at origin, opened in decoder, in `segments` parts (0:
// as many as pay), or linearly where parts would not give the same bytes.
// With finishLater, a long stream of one link whose claimed total is
// trusted is only begun: its decode goes on after the return.
bool DecodeOggStream(std::unique_ptr<OggVorbis_File>& decoder, const OggOrigin& origin, int64_t compressedBytes,
                     int segments, bool finishLater, CDSoundData* record)
{
    vorbis_info* info = ov_info(decoder.get(), -1);
    const int64_t channels = info != nullptr ? info->channels : 0;
    const int64_t rate = info != nullptr ? info->rate : 0;
    const int64_t frames = ov_pcm_total(decoder.get(), -1);
    // The byte count and every header field must fit their 32 bits. A
    // crafted stream claims any total: check it before multiplying.
    const bool fits = frames >= 1 && frames <= INT32_MAX && channels >= 1 && channels <= 255 && rate >= 1 &&
                      rate <= INT32_MAX && frames * channels * 2 <= INT32_MAX &&
                      rate * channels * 2 <= int64_t(UINT32_MAX);
    const int64_t claimed = fits ? frames * channels * 2 : 0;
    if (!fits) {
        ov_clear(decoder.get());
        return false;
    }
    // Once it has opened a chained stream, this decoder stands in the last
    // link: the first link's frames would be skipped. Start from the first.
    if (ov_streams(decoder.get()) > 1)
        ov_raw_seek(decoder.get(), 0);
    int64_t capacity = claimed;
    if (claimed > std::max(kSmallestTrustedClaim, compressedBytes * kTrustedExpansion)) {
        const int64_t most = MostFrames(origin, decoder.get(), channels, rate);
        capacity = std::min(frames, std::max<int64_t>(most, 0)) * channels * 2;
    }
    if (HoldsDecodeOf(capacity))
        return HoldOggStream(decoder.get(), capacity, channels, rate, record);
    BYTE* block = capacity > 0 ? NewSoundBlock(size_t(capacity) + kHeaderBytes + kTrailingBytes) : nullptr;
    if (block == nullptr) {
        ov_clear(decoder.get());
        return false;
    }

    AdoptDecodedBlock(record, block, WORD(channels), DWORD(rate));

    // A long stream of one link, whose claimed total is trusted with its
    // block, is decoded in parts on several threads; any part that meets a
    // hole, an error or the end early, or does not meet its neighbour,
    // sends the whole stream to the linear decode.
    const int parts = segments > 0 ? segments : SegmentsFor(frames, channels);
    const bool inParts = parts > 1 && capacity == claimed && ov_streams(decoder.get()) == 1;
    if (inParts && finishLater && BeginDecode(origin, decoder, frames, channels, rate, parts, record))
        return true;
    if (decoder == nullptr) {
        DropBlock(record);
        return false;
    }
    int64_t written = 0;
    if (inParts && DecodeInSegments(origin, frames, int(channels), parts, record->m_pcm))
        written = claimed;
    else
        written = DecodeLinearly(decoder.get(), record->m_pcm, capacity, channels, rate);
    ov_clear(decoder.get());
    if (written == 0) {
        DropBlock(record);
        return false;
    }
    // Out of memory here, the larger block is kept: it holds the sound too.
    if (capacity - written > kKeptShortfall && written <= kLargestShrunk)
        MoveBlock(record, written, written);
    record->m_pcmSize = DWORD(written);
    return true;
}

// Decodes the stream at origin, up to any link that reuses an earlier
// link's serial number: the decoder and every parallel segment see only
// the bytes before it, so their totals and seeks stay within them.
bool DecodeOggOrigin(OggOrigin origin, int segments, bool finishLater, CDSoundData* record)
{
    SoundSource* source = OpenOriginSource(origin);
    if (source == nullptr)
        return false;
    const CKeptBytes bytes = BytesBeforeReusedSerial(source);
    if (bytes.m_kept < 0 || bytes.m_kept > INT32_MAX) {
        SourceClose(source);
        return false;
    }
    if (bytes.m_kept < bytes.m_total) {
        origin.m_size = DWORD(bytes.m_kept);
        source->m_size = int32_t(bytes.m_kept);
    }
    // On the heap: a decode that goes on after the load takes it along.
    std::unique_ptr<OggVorbis_File> decoder(new (std::nothrow) OggVorbis_File);
    if (decoder == nullptr || OpenOggSource(source, decoder.get()) < 0) {
        SourceClose(source);
        return false;
    }
    return DecodeOggStream(decoder, origin, bytes.m_kept, segments, finishLater, record);
}

}  // namespace

SoundSource* CreateFileSource(FILE* file, int32_t size)
{
    return NewSource(file, 0, std::max<int32_t>(size, 0));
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
    if (!from->m_isMemory && from->m_size == 0)
        return fread(buffer, itemSize, itemCount, static_cast<FILE*>(from->m_stream));
    if (itemSize == 0)
        return 0;
    if (!from->m_isMemory) {
        const long at = ftell(static_cast<FILE*>(from->m_stream));
        const size_t left = at >= 0 && at < from->m_size ? size_t(from->m_size - at) : 0;
        return fread(buffer, itemSize, std::min(itemCount, left / itemSize), static_cast<FILE*>(from->m_stream));
    }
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
    if (!from->m_isMemory && from->m_size > 0 && whence == SEEK_END)
        return fseek(static_cast<FILE*>(from->m_stream), long(from->m_size + offset), SEEK_SET);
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
    SoundSource* source = OpenOriginSource(origin);
    if (source == nullptr)
        return false;
    if (OpenOggSource(source, decoder) < 0) {
        SourceClose(source);
        return false;
    }
    return true;
}

int64_t DecodeLinearly(OggVorbis_File* decoder, BYTE* pcm, int64_t capacity, int64_t channels, int64_t rate,
                       int64_t settled, std::atomic<DWORD>* ready)
{
    // Stop at the block's end, whatever the decoder would go on to give,
    // and at the first link of another channel count or rate: its frames
    // would be misread in the first link's format. ov_read writes whole
    // frames and never more than asked, for any channel count, and gives
    // the same bytes however they are asked for.
    char again[4096];
    int64_t written = 0;
    int link = 0;
    int checkedLink = 0;
    while (written < capacity) {
        const bool over = written < settled;
        char* out = over ? again : reinterpret_cast<char*>(pcm + written);
        const int64_t room = over ? std::min<int64_t>(settled - written, sizeof again) : capacity - written;
        long got = ov_read(decoder, out, int(std::min<int64_t>(room, INT_MAX)), &link);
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
        if (ready != nullptr && written > settled)
            ready->store(DWORD(written), std::memory_order_release);
    }
    return written;
}

bool LoadOggFile(const char* path, HANDLE sniffHandle, CDSoundData* record, bool finishLater)
{
    // The decode reads the file through the C runtime, and learns its size
    // by reading it.
    CloseHandle(sniffHandle);
    return DecodeOggOrigin({path, nullptr, 0}, 0, finishLater, record);
}

bool LoadOggResource(HGLOBAL loaded, const BYTE* data, DWORD size, CDSoundData* record)
{
    const bool decoded = LONG(size) >= LONG(kMinOggResource) && DecodeOggMemory(data, size, 0, record);
    FreeResource(loaded);
    return decoded;
}

bool DecodeOggMemory(const BYTE* data, DWORD size, int segments, CDSoundData* record)
{
    return DecodeOggOrigin({nullptr, data, size}, segments, false, record);
}
