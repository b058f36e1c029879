// A long Ogg stream's decode going on after its load returned.
#include "decode_job.h"
#include "ogg_job.h"
#include "ogg_segments.h"
#include "ogg_tail.h"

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
        if (m_first != nullptr)
            ov_clear(m_first.get());
    }

    std::atomic<DWORD> m_ready{0};
    std::atomic<bool> m_done{false};
    HANDLE m_thread = nullptr;
    std::unique_ptr<char[]> m_path;   // a copy of the file's
    std::unique_ptr<BYTE[]> m_bytes;  // the file's bytes, which m_origin points into
    OggOrigin m_origin = {};
    // The loader's decoder, which reads the first segment; on the heap, as
    // it points into itself.
    std::unique_ptr<OggVorbis_File> m_first;
    int64_t m_begun = 0;  // bytes it read before the thread
    int64_t m_frames = 0;
    int64_t m_channels = 0;
    int64_t m_rate = 0;
    int m_segments = 0;
    CDSoundData* m_record = nullptr;
    // Past the claimed end, what the block grows by in FinishDecode.
    COggTail m_tail;
};

namespace {

// The start decoded before the first play: a tenth of a second, enough
// for the decode thread to be well ahead before it is needed.
constexpr int64_t kLeadDivisor = 10;

// Reads the file the first segment's decoder has open, as far as that
// decoder sees it, into the job's memory, and gives the decoder that memory
// in place of the file, at the same position; the file is closed. False,
// with the decoder on its file, when there is no memory for it.
bool TakeFileIntoMemory(CDecodeJob& job)
{
    auto* source = static_cast<SoundSource*>(job.m_first->datasource);
    auto* file = static_cast<FILE*>(source->m_stream);
    const long position = ftell(file);
    if (position < 0)
        return false;
    long size = source->m_size;
    if (size == 0 && fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    size_t got = 0;
    if (size > 0 && size <= INT32_MAX && fseek(file, 0, SEEK_SET) == 0) {
        job.m_bytes.reset(new (std::nothrow) BYTE[size_t(size)]);
        got = job.m_bytes != nullptr ? fread(job.m_bytes.get(), 1, size_t(size), file) : 0;
    }
    if (got == 0 || position > long(got)) {
        // The decoder reads on from its file, where it stood.
        job.m_bytes.reset();
        fseek(file, position, SEEK_SET);
        return false;
    }
    fclose(file);
    source->m_stream = job.m_bytes.get();
    source->m_isMemory = 1;
    source->m_position = int32_t(position);
    source->m_size = int32_t(got);  // a file that shrank meanwhile is what was read
    job.m_origin = {nullptr, job.m_bytes.get(), DWORD(got)};
    return true;
}

DWORD WINAPI RunDecodeJob(LPVOID parameter)
{
    CDecodeJob& job = *static_cast<CDecodeJob*>(parameter);
    TakeFileIntoMemory(job);  // or, out of memory, every decoder opens the file
    BYTE* pcm = job.m_record->m_pcm;
    const int64_t claimed = job.m_frames * job.m_channels * 2;
    const CFirstSegment first = {job.m_first.get(), job.m_begun, &job.m_ready};
    int64_t written = 0;
    OggVorbis_File linear;
    if (DecodeInSegments(job.m_origin, job.m_frames, int(job.m_channels), job.m_segments, pcm, &first)) {
        written = claimed;
    } else if (OpenOggOrigin(job.m_origin, &linear)) {
        // A decoder opened anew reads what the loader's would have.
        written = DecodeLinearly(&linear, pcm, claimed, job.m_channels, job.m_rate,
                                 job.m_ready.load(std::memory_order_acquire), &job.m_ready);
        // Out of memory for the tail, the sound ends at its claim.
        if (written == claimed && !job.m_tail.Decode(&linear, job.m_channels, job.m_rate, written))
            job.m_tail.Clear();
        ov_clear(&linear);
    }
    // What was heard stays the sound, even when the file can no longer be read.
    written = std::max<int64_t>(written, job.m_ready.load(std::memory_order_acquire));
    // The stream's memory goes as soon as no decoder reads it.
    ov_clear(job.m_first.get());
    job.m_first.reset();
    job.m_bytes.reset();
    // The record's size is set by FinishDecode, on the record's own thread.
    job.m_ready.store(DWORD(written), std::memory_order_release);
    job.m_done.store(true, std::memory_order_release);
    return 0;
}

}  // namespace

bool BeginDecode(const OggOrigin& origin, std::unique_ptr<OggVorbis_File>& decoder, int64_t frames,
                 int64_t channels, int64_t rate, int segments, CDSoundData* record)
{
    std::unique_ptr<CDecodeJob> job(new (std::nothrow) CDecodeJob);
    if (job == nullptr || origin.m_path == nullptr)
        return false;
    const size_t length = strlen(origin.m_path) + 1;
    job->m_path.reset(new (std::nothrow) char[length]);
    if (job->m_path == nullptr)
        return false;
    memcpy(job->m_path.get(), origin.m_path, length);
    // The first segment reads from the start, as the loader's decoder,
    // fresh from its opening, would.
    const int64_t lead = std::max<int64_t>(1, std::min(frames / segments, rate / kLeadDivisor)) * channels * 2;
    if (!ReadExactly(decoder.get(), record->m_pcm, lead)) {
        // A hole or an error this early: the caller decodes linearly, with
        // a decoder that has not read yet (none when it cannot be had).
        ov_clear(decoder.get());
        if (!OpenOggOrigin(origin, decoder.get()))
            decoder.reset();
        return false;
    }
    job->m_first = std::move(decoder);
    job->m_origin = {job->m_path.get(), nullptr, origin.m_size};
    job->m_begun = lead;
    job->m_ready.store(DWORD(lead), std::memory_order_relaxed);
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
    // Out of memory for the tail, what was heard stays the sound.
    const int64_t heard = job->m_ready.load(std::memory_order_acquire);
    const int64_t whole = job->m_tail.AppendTo(record, heard);
    record->m_pcmSize = DWORD(whole >= 0 ? whole : heard);
    record->m_job = nullptr;
    delete job;
}
