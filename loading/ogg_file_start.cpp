// The start of a long Ogg file's decode from the file's start and its last
// page alone, before its play returns.
#include "held_sound.h"
#include "ogg_block.h"
#include "ogg_job.h"
#include "ogg_job_parts.h"
#include "ogg_passes.h"
#include "ogg_segments.h"

#include <string.h>

#include <new>

namespace {

// Before the play returns, a long file is read this far from its start,
// which holds its headers and the lead's pages, and this far from its end,
// which holds its last page.
constexpr long kHeadBytes = 32 << 10;
constexpr long kTailBytes = 16 << 10;
// A pattern's bytes at the head's end that LaterStreamBeginsIn cannot see
// whole: the decoder is not shown them.
constexpr long kUnseenBytes = 5;

// The granule position of the last page among count bytes, and whether it
// is of the given serial number; -1 when no page there has one.
int64_t LastGranule(const BYTE* bytes, size_t count, uint32_t serial, bool* sameSerial)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    int64_t granule = -1;
    *sameSerial = false;
    char* buffer = ogg_sync_buffer(&sync, long(count));
    if (buffer != nullptr) {
        memcpy(buffer, bytes, count);
        ogg_sync_wrote(&sync, long(count));
        ogg_page page;
        for (long step; (step = ogg_sync_pageseek(&sync, &page)) != 0;) {
            if (step < 0)
                continue;
            *sameSerial = uint32_t(ogg_page_serialno(&page)) == serial;
            if (ogg_page_granulepos(&page) != -1)
                granule = *sameSerial ? ogg_page_granulepos(&page) : -1;
        }
    }
    ogg_sync_clear(&sync);
    return *sameSerial ? granule : -1;
}

}  // namespace

bool BeginFileDecode(const char* path, CDSoundData* record)
{
    std::unique_ptr<CDecodeJob> job = NewJob(path);
    if (job == nullptr)
        return false;
    fopen_s(&job->m_unread, path, "rb");
    if (job->m_unread == nullptr || !ReadFileState(job->m_unread, &job->m_file))
        return false;
    const int64_t size = int64_t(job->m_file.m_size[0]) << 32 | job->m_file.m_size[1];
    if (size <= kHeadBytes + kTailBytes || size > INT32_MAX)
        return false;  // short enough to be read whole before the play
    // The start, which the lead's decoder reads, and the last page: a page
    // that begins a stream in the start, or a last page of another serial
    // number, and the file takes the whole load's way.
    job->m_head.reset(new (std::nothrow) BYTE[kHeadBytes]);
    std::unique_ptr<BYTE[]> tail(new (std::nothrow) BYTE[kTailBytes]);
    if (job->m_head == nullptr || tail == nullptr ||
        ReadFromFile(job->m_unread, job->m_head.get(), kHeadBytes) != size_t(kHeadBytes) ||
        memcmp(job->m_head.get(), "OggS", 4) != 0 || LaterStreamBeginsIn(job->m_head.get(), kHeadBytes, 0) ||
        fseek(job->m_unread, long(size - kTailBytes), SEEK_SET) != 0 ||
        ReadFromFile(job->m_unread, tail.get(), kTailBytes) != size_t(kTailBytes))
        return false;
    const BYTE* first = job->m_head.get();
    const uint32_t serial = uint32_t(first[14] | first[15] << 8 | first[16] << 16 | uint32_t(first[17]) << 24);
    bool sameSerial = false;
    const int64_t frames = LastGranule(tail.get(), size_t(kTailBytes), serial, &sameSerial);
    // Not seekable, the lead's decoder reads the headers and the lead, and
    // nothing past the start it was shown.
    std::unique_ptr<OggVorbis_File> decoder(new (std::nothrow) OggVorbis_File);
    SoundSource* start = CreateMemorySource(job->m_head.get(), kHeadBytes - kUnseenBytes);
    if (!sameSerial || decoder == nullptr || start == nullptr || OpenOggSource(start, decoder.get(), false) < 0) {
        if (start != nullptr)
            SourceClose(start);
        return false;
    }
    vorbis_info* info = ov_info(decoder.get(), -1);
    const int64_t channels = info != nullptr ? info->channels : 0;
    const int64_t rate = info != nullptr ? info->rate : 0;
    const int segments = SegmentsFor(frames, channels);
    const bool fits = frames >= 1 && frames <= INT32_MAX && channels >= 1 && channels <= 255 && rate >= 1 &&
                      rate <= INT32_MAX && frames * channels * 2 <= INT32_MAX &&
                      rate * channels * 2 <= int64_t(UINT32_MAX);
    // Only a trusted claim is given its block outright: the untrusted have
    // their packets counted, a whole-file pass, before the play.
    const int64_t claimed = fits ? frames * channels * 2 : 0;
    // A sound above the held bound is held compressed, never given a block
    // of its whole decode: its bytes are read on by a thread of their own.
    if (claimed > 0 && HoldsDecodeOf(claimed)) {
        if (TrustedClaim(claimed, size) &&
            HoldFileStart(*job, DWORD(size), DWORD(kHeadBytes), decoder, claimed, channels, rate, record))
            return true;
        ov_clear(decoder.get());
        return false;
    }
    BYTE* block = nullptr;
    if (segments > 1 && claimed > 0 &&
        BlockCapacity({path, nullptr, 0}, decoder.get(), frames, channels, rate, size) == claimed)
        block = NewDecodedBlock(claimed);
    if (block == nullptr) {
        ov_clear(decoder.get());
        return false;
    }
    AdoptDecodedBlock(record, block, WORD(channels), DWORD(rate));
    // The decoder's set-up and the lead are the thread's: the play returns
    // without them.
    StartJob(std::move(job), decoder, 0, LeadBytes(frames, channels, rate, segments), frames, channels, rate,
             segments, record);
    return true;
}
