// A long Ogg stream's decode going on after its load returned.
#include "decode_job.h"
#include "ogg_job.h"
#include "ogg_segments.h"

#include <string.h>

#include <algorithm>
#include <new>

// What the decode thread works with; it alone writes the block past
// m_ready, and m_done ends its work.
class CDecodeJob {
public:
    CDecodeJob() = default;
    CDecodeJob(const CDecodeJob&) = delete;
    CDecodeJob& operator=(const CDecodeJob&) = delete;
    ~CDecodeJob()
    {
        if (m_firstOpen)
            ov_clear(&m_first);
        if (m_linear != nullptr)
            ov_clear(m_linear.get());
    }

    // Keeps its own copy of the origin's path.
    bool Keep(const OggOrigin& origin)
    {
        m_origin = origin;
        if (origin.m_path == nullptr)
            return true;
        const size_t length = strlen(origin.m_path) + 1;
        m_path.reset(new (std::nothrow) char[length]);
        if (m_path == nullptr)
            return false;
        memcpy(m_path.get(), origin.m_path, length);
        m_origin.m_path = m_path.get();
        return true;
    }

    std::atomic<DWORD> m_ready{0};
    std::atomic<bool> m_done{false};
    HANDLE m_thread = nullptr;
    std::unique_ptr<char[]> m_path;
    OggOrigin m_origin = {};
    OggVorbis_File m_first;  // the first segment's, opened in place: it points into itself
    bool m_firstOpen = false;
    int64_t m_begun = 0;     // bytes the first segment read before the thread
    std::unique_ptr<OggVorbis_File> m_linear;
    int64_t m_frames = 0;
    int64_t m_channels = 0;
    int64_t m_rate = 0;
    int m_segments = 0;
    CDSoundData* m_record = nullptr;
};

namespace {

// The start decoded before the first play: a quarter of a second, enough
// for the decode thread to be well ahead before it is needed.
constexpr int64_t kLeadDivisor = 4;

DWORD WINAPI RunDecodeJob(LPVOID parameter)
{
    CDecodeJob& job = *static_cast<CDecodeJob*>(parameter);
    BYTE* pcm = job.m_record->m_pcm;
    const int64_t claimed = job.m_frames * job.m_channels * 2;
    const CFirstSegment first = {&job.m_first, job.m_begun, &job.m_ready};
    int64_t written = 0;
    if (DecodeInSegments(job.m_origin, job.m_frames, int(job.m_channels), job.m_segments, pcm, &first))
        written = claimed;
    else
        written = DecodeLinearly(job.m_linear.get(), pcm, claimed, job.m_channels, job.m_rate,
                                 job.m_ready.load(std::memory_order_acquire), &job.m_ready);
    // The record's size is set by FinishDecode, on the record's own thread.
    job.m_ready.store(DWORD(written), std::memory_order_release);
    job.m_done.store(true, std::memory_order_release);
    return 0;
}

}  // namespace

bool BeginDecode(const OggOrigin& origin, std::unique_ptr<OggVorbis_File>& linear, int64_t frames,
                 int64_t channels, int64_t rate, int segments, CDSoundData* record)
{
    std::unique_ptr<CDecodeJob> job(new (std::nothrow) CDecodeJob);
    if (job == nullptr || !job->Keep(origin) || !OpenOggOrigin(job->m_origin, &job->m_first))
        return false;
    job->m_firstOpen = true;
    const int64_t lead = std::max<int64_t>(1, std::min(frames / segments, rate / kLeadDivisor)) * channels * 2;
    if (!ReadExactly(&job->m_first, record->m_pcm, lead))
        return false;
    job->m_begun = lead;
    job->m_ready.store(DWORD(lead), std::memory_order_relaxed);
    job->m_linear = std::move(linear);
    job->m_frames = frames;
    job->m_channels = channels;
    job->m_rate = rate;
    job->m_segments = segments;
    job->m_record = record;
    record->m_pcmSize = 0;  // known at the end
    record->m_job = job.get();
    CDecodeJob* started = job.release();
    started->m_thread = CreateThread(nullptr, 0, RunDecodeJob, started, 0, nullptr);
    if (started->m_thread == nullptr)
        RunDecodeJob(started);  // no thread to be had: the load takes as long as before
    return true;
}

DWORD DecodedBytes(const CDSoundData* record)
{
    return record->m_job != nullptr ? record->m_job->m_ready.load(std::memory_order_acquire) : record->m_pcmSize;
}

bool DecodeDone(const CDSoundData* record)
{
    return record->m_job == nullptr || record->m_job->m_done.load(std::memory_order_acquire);
}

void FinishDecode(CDSoundData* record)
{
    CDecodeJob* job = record->m_job;
    if (job == nullptr)
        return;
    if (job->m_thread != nullptr) {
        WaitForSingleObject(job->m_thread, INFINITE);
        CloseHandle(job->m_thread);
    }
    record->m_pcmSize = job->m_ready.load(std::memory_order_acquire);
    record->m_job = nullptr;
    delete job;
}
