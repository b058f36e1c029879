// A long Ogg stream's decode going on after its load returned.
#include "decode_job.h"
#include "ogg_job.h"
#include "ogg_job_parts.h"
#include "ogg_passes.h"
#include "ogg_segments.h"
#include "ogg_tail.h"

#include <string.h>

#include <algorithm>
#include <new>

void (*g_beforeDecodeReads)(const char* path) = nullptr;

namespace {

// The start decoded before the first play: a tenth of a second, enough
// for the decode thread to be well ahead before it is needed.
constexpr int64_t kLeadDivisor = 10;

// How the decode thread reads the file the first segment's decoder has open.
enum class CFileRead {
    kInMemory,  // read whole, the decoder reading that memory in its place
    kOnFile,    // out of memory: every decoder reads the file
    kChanged,   // written or cut since the load opened it
};

// Reads the file the first segment's decoder reads, as far as that decoder
// sees it, into the job's memory, and gives the decoder that memory in place
// of the file or of the file's start, at the same position; the file is
// closed. A file whose size or last write is no longer what the load saw,
// before or after the read, is no longer the file whose start was decoded:
// its bytes would go on another sound.
CFileRead TakeFileIntoMemory(CDecodeJob& job)
{
    auto* source = static_cast<SoundSource*>(job.m_first->datasource);
    FILE* file = job.m_unread != nullptr ? job.m_unread : static_cast<FILE*>(source->m_stream);
    CFileState before;
    if (!ReadFileState(file, &before) || !SameState(before, job.m_file))
        return CFileRead::kChanged;
    const long position = job.m_unread != nullptr ? long(source->m_position) : ftell(file);
    if (position < 0)
        return CFileRead::kOnFile;
    long size = job.m_unread != nullptr ? 0 : source->m_size;
    if (size == 0 && fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    size_t got = 0;
    if (size > 0 && size <= INT32_MAX && fseek(file, 0, SEEK_SET) == 0) {
        job.m_bytes.reset(new (std::nothrow) BYTE[size_t(size)]);
        if (job.m_bytes != nullptr)
            got = ReadFromFile(file, job.m_bytes.get(), size_t(size));
    }
    CFileState after;
    if (got < size_t(std::max(size, 0L)) || !ReadFileState(file, &after) || !SameState(after, job.m_file)) {
        job.m_bytes.reset();
        return CFileRead::kChanged;
    }
    if (got == 0 || position > long(got)) {
        job.m_bytes.reset();
        if (job.m_unread != nullptr)
            return CFileRead::kChanged;  // the start the decoder read is all there is of it
        // The decoder reads on from its file, where it stood.
        fseek(file, position, SEEK_SET);
        return CFileRead::kOnFile;
    }
    fclose(file);
    job.m_unread = nullptr;
    job.m_head.reset();
    source->m_stream = job.m_bytes.get();
    source->m_isMemory = 1;
    source->m_position = int32_t(position);
    source->m_size = int32_t(got);
    job.m_origin = {nullptr, job.m_bytes.get(), DWORD(got)};
    return CFileRead::kInMemory;
}

// Cuts the job's stream, in memory, before a link that reuses a serial
// number, and tells whether the decoders over the rest claim one link of the
// frames the block was made for. False when the first decoder read past the
// cut or there is no memory for the pass.
bool CutAtReusedSerial(CDecodeJob& job, bool* sameClaim)
{
    SoundSource whole = {job.m_bytes.get(), 1, 0, int32_t(job.m_origin.m_size)};
    const CKeptBytes bytes = BytesBeforeReusedSerial(&whole);
    auto* source = static_cast<SoundSource*>(job.m_first->datasource);
    if (bytes.m_kept < source->m_position)
        return false;
    source->m_size = int32_t(bytes.m_kept);
    job.m_origin.m_size = DWORD(bytes.m_kept);
    OggVorbis_File decoder;
    *sameClaim = false;
    if (OpenOggOrigin(job.m_origin, &decoder)) {
        *sameClaim = ov_streams(&decoder) == 1 && ov_pcm_total(&decoder, -1) == job.m_frames;
        ov_clear(&decoder);
    }
    return true;
}

DWORD WINAPI RunDecodeJob(LPVOID parameter)
{
    CDecodeJob& job = *static_cast<CDecodeJob*>(parameter);
    if (g_beforeDecodeReads != nullptr)
        g_beforeDecodeReads(job.m_path.get());
    // Begun from the file's start, the lead is decoded here, from the start
    // the load read, and the play's ring starts once it is. A hole or an
    // error this early sends the stream to the linear decode, which gives
    // the same bytes from the same start.
    bool leadRead = true;
    if (job.m_begun < job.m_lead) {
        leadRead = ReadExactly(job.m_first.get(), job.m_record->m_pcm, job.m_lead, &job.m_ready);
        job.m_begun = job.m_ready.load(std::memory_order_relaxed);
    }
    const bool fromHead = job.m_unread != nullptr;
    CFileRead read = TakeFileIntoMemory(job);
    // Begun from the file's start: the rest is shown to the decoders only up
    // to a link that reuses a serial number, and the claim the block was
    // made for is checked against theirs.
    bool sameClaim = true;
    if (fromHead && read == CFileRead::kInMemory && !CutAtReusedSerial(job, &sameClaim))
        read = CFileRead::kChanged;
    BYTE* pcm = job.m_record->m_pcm;
    const int64_t claimed = job.m_frames * job.m_channels * 2;
    const CFirstSegment first = {job.m_first.get(), job.m_begun, &job.m_ready};
    int64_t written = 0;
    OggVorbis_File linear;
    if (read == CFileRead::kChanged) {
        // The sound ends where the load's file ended being read: the rest
        // would be another file's.
    } else if (leadRead && sameClaim &&
               DecodeInSegments(job.m_origin, job.m_frames, int(job.m_channels), job.m_segments, pcm, &first)) {
        written = claimed;
    } else if (OpenOggOrigin(job.m_origin, &linear)) {
        // A decoder opened anew reads what the loader's would have, from
        // the first link.
        if (ov_streams(&linear) > 1)
            ov_raw_seek(&linear, 0);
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

int64_t LeadBytes(int64_t frames, int64_t channels, int64_t rate, int segments)
{
    return std::max<int64_t>(1, std::min(frames / segments, rate / kLeadDivisor)) * channels * 2;
}

void StartJob(std::unique_ptr<CDecodeJob> job, std::unique_ptr<OggVorbis_File>& decoder, int64_t begun,
              int64_t lead, int64_t frames, int64_t channels, int64_t rate, int segments, CDSoundData* record)
{
    job->m_first = std::move(decoder);
    job->m_begun = begun;
    job->m_lead = lead;
    job->m_ready.store(DWORD(begun), std::memory_order_relaxed);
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
}

std::unique_ptr<CDecodeJob> NewJob(const char* path)
{
    std::unique_ptr<CDecodeJob> job(new (std::nothrow) CDecodeJob);
    if (job == nullptr)
        return job;
    const size_t length = strlen(path) + 1;
    job->m_path.reset(new (std::nothrow) char[length]);
    if (job->m_path == nullptr)
        return nullptr;
    memcpy(job->m_path.get(), path, length);
    return job;
}

bool BeginDecode(const OggOrigin& origin, std::unique_ptr<OggVorbis_File>& decoder, int64_t frames,
                 int64_t channels, int64_t rate, int segments, CDSoundData* record)
{
    std::unique_ptr<CDecodeJob> job = origin.m_path != nullptr ? NewJob(origin.m_path) : nullptr;
    if (job == nullptr)
        return false;
    // The file as the load found it, before its start is decoded; the decode
    // that goes on decodes no other.
    auto* source = static_cast<SoundSource*>(decoder->datasource);
    if (source->m_isMemory || !ReadFileState(static_cast<FILE*>(source->m_stream), &job->m_file))
        return false;
    // The first segment reads from the start, as the loader's decoder,
    // fresh from its opening, would.
    const int64_t lead = LeadBytes(frames, channels, rate, segments);
    if (!ReadExactly(decoder.get(), record->m_pcm, lead)) {
        // A hole or an error this early: the caller decodes linearly, with
        // a decoder that has not read yet (none when it cannot be had).
        ov_clear(decoder.get());
        if (!OpenOggOrigin(origin, decoder.get()))
            decoder.reset();
        return false;
    }
    job->m_origin = {job->m_path.get(), nullptr, origin.m_size};
    StartJob(std::move(job), decoder, lead, lead, frames, channels, rate, segments, record);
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

bool LeadDecoded(const CDSoundData* record)
{
    return DecodeDone(record) || record->m_job->m_ready.load(std::memory_order_acquire) >= record->m_job->m_lead;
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
