// Ogg Vorbis routes: the whole stream is decoded at load time into one block
// holding an 18-byte WAVEFORMATEX and the 16-bit PCM.
#include "held_sound.h"
#include "ogg_block.h"
#include "ogg_job.h"
#include "ogg_passes.h"
#include "ogg_routes.h"
#include "ogg_segments.h"
#include "ogg_source.h"
#include "ogg_tail.h"

#include <limits.h>

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr DWORD kMinOggResource = 10;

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
    const int64_t capacity = BlockCapacity(origin, decoder.get(), frames, channels, rate, compressedBytes);
    if (HoldsDecodeOf(capacity))
        return HoldOggStream(decoder.get(), capacity, channels, rate, record);
    BYTE* block = capacity > 0 ? NewDecodedBlock(capacity) : nullptr;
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
    if (inParts && DecodeInSegments(origin, frames, int(channels), parts, record->m_pcm)) {
        written = claimed;  // the parts met the stream's end right there
    } else {
        written = DecodeLinearly(decoder.get(), record->m_pcm, capacity, channels, rate);
        // A full block may not be the stream's end: granule positions that
        // undercount claim less than the pages hold. Out of memory for the
        // rest, the load fails, as any other would, rather than keep a
        // sound cut short.
        if (written == capacity) {
            COggTail tail;
            written = tail.Decode(decoder.get(), channels, rate, written) ? tail.AppendTo(record, written) : -1;
        }
    }
    ov_clear(decoder.get());
    if (written <= 0) {
        DropBlock(record);
        return false;
    }
    ShrinkBlock(record, capacity, written);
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

int64_t DecodeLinearly(OggVorbis_File* decoder, BYTE* pcm, int64_t capacity, int64_t channels, int64_t rate,
                       int64_t settled, std::atomic<DWORD>* ready)
{
    // Stop at the block's end, whatever the decoder would go on to give
    // (a caller that wants the rest reads on, as COggTail does),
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
