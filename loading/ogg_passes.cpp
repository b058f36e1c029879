// Whole-stream passes over an Ogg source's bytes and pages: the cut before a
// link that reuses an earlier link's serial number.
#include "ogg_passes.h"

#include <string.h>

#include <algorithm>

namespace {

// Serial numbers remembered while looking for a link that reuses one.
constexpr int kMostSerials = 256;

bool Holds(const uint32_t* serials, int count, uint32_t serial)
{
    return std::find(serials, serials + count, serial) != serials + count;
}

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

}  // namespace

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

bool SameFormat(const vorbis_info* info, int64_t channels, int64_t rate)
{
    return info != nullptr && info->channels == channels && info->rate == rate;
}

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
