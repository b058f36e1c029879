// A long Ogg stream's decode going on after its load returned.
#include "decode_job.h"
#include "ogg_job.h"
#include "ogg_segments.h"
#include "ogg_tail.h"

#include <io.h>
#include <string.h>

#include <algorithm>
#include <new>

void (*g_beforeDecodeReads)(const char* path) = nullptr;

namespace {

// What tells one state of an open file from another: which file it is, its
// size and its last write.
struct CFileState {
    DWORD m_volume;
    DWORD m_index[2];
    DWORD m_size[2];
    FILETIME m_written;
};

bool ReadFileState(FILE* file, CFileState* state)
{
    BY_HANDLE_FILE_INFORMATION info;
    const intptr_t handle = _get_osfhandle(_fileno(file));
    if (handle == -1 || !GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle), &info))
        return false;
    *state = {info.dwVolumeSerialNumber,
              {info.nFileIndexHigh, info.nFileIndexLow},
              {info.nFileSizeHigh, info.nFileSizeLow},
              info.ftLastWriteTime};
    return true;
}

bool SameState(const CFileState& a, const CFileState& b)
{
    return a.m_volume == b.m_volume && a.m_index[0] == b.m_index[0] && a.m_index[1] == b.m_index[1] &&
           a.m_size[0] == b.m_size[0] && a.m_size[1] == b.m_size[1] &&
           a.m_written.dwLowDateTime == b.m_written.dwLowDateTime &&
           a.m_written.dwHighDateTime == b.m_written.dwHighDateTime;
}

}  // namespace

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
    CFileState m_file = {};           // as the load found it, before it decoded the lead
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

// How the decode thread reads the file the first segment's decoder has open.
enum class CFileRead {
    kInMemory,  // read whole, the decoder reading that memory in its place
    kOnFile,    // out of memory: every decoder reads the file
    kChanged,   // written or cut since the load opened it
};

// Reads the file the first segment's decoder has open, as far as that
// decoder sees it, into the job's memory, and gives the decoder that memory
// in place of the file, at the same position; the file is closed. A file
// whose size or last write is no longer what the load saw, before or after
// the read, is no longer the file whose start was decoded: its bytes would
// go on another sound.
CFileRead TakeFileIntoMemory(CDecodeJob& job)
{
    auto* source = static_cast<SoundSource*>(job.m_first->datasource);
    auto* file = static_cast<FILE*>(source->m_stream);
    CFileState before;
    if (!ReadFileState(file, &before) || !SameState(before, job.m_file))
        return CFileRead::kChanged;
    const long position = ftell(file);
    if (position < 0)
        return CFileRead::kOnFile;
    long size = source->m_size;
    if (size == 0 && fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    size_t got = 0;
    if (size > 0 && size <= INT32_MAX && fseek(file, 0, SEEK_SET) == 0) {
        job.m_bytes.reset(new (std::nothrow) BYTE[size_t(size)]);
        got = job.m_bytes != nullptr ? fread(job.m_bytes.get(), 1, size_t(size), file) : 0;
    }
    CFileState after;
    if (got < size_t(std::max(size, 0L)) || !ReadFileState(file, &after) || !SameState(after, job.m_file)) {
        job.m_bytes.reset();
        return CFileRead::kChanged;
    }
    if (got == 0 || position > long(got)) {
        // The decoder reads on from its file, where it stood.
        job.m_bytes.reset();
        fseek(file, position, SEEK_SET);
        return CFileRead::kOnFile;
    }
    fclose(file);
    source->m_stream = job.m_bytes.get();
    source->m_isMemory = 1;
    source->m_position = int32_t(position);
    source->m_size = int32_t(got);
    job.m_origin = {nullptr, job.m_bytes.get(), DWORD(got)};
    return CFileRead::kInMemory;
}

DWORD WINAPI RunDecodeJob(LPVOID parameter)
{
    CDecodeJob& job = *static_cast<CDecodeJob*>(parameter);
    if (g_beforeDecodeReads != nullptr)
        g_beforeDecodeReads(job.m_path.get());
    const CFileRead read = TakeFileIntoMemory(job);
    BYTE* pcm = job.m_record->m_pcm;
    const int64_t claimed = job.m_frames * job.m_channels * 2;
    const CFirstSegment first = {job.m_first.get(), job.m_begun, &job.m_ready};
    int64_t written = 0;
    OggVorbis_File linear;
    if (read == CFileRead::kChanged) {
        // The sound ends where the load's file ended being read: the rest
        // would be another file's.
    } else if (DecodeInSegments(job.m_origin, job.m_frames, int(job.m_channels), job.m_segments, pcm, &first)) {
        written = claimed;
    } else if (OpenOggOrigin(job.m_origin, &linear)) {
        // A decoder opened anew reads what the loader's would have.
        written = DecodeLinearly(&linear, pcm, claimed, job.m_channels, job.m_rate,
                                 job.m_ready.load(std::memory_order_acquire), &job.m_ready);
        if (written == claimed)
            job.m_tail.Decode(&linear, job.m_channels, job.m_rate, written);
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
    // The file as the load found it, before its start is decoded; the decode
    // that goes on decodes no other.
    auto* source = static_cast<SoundSource*>(decoder->datasource);
    if (source->m_isMemory || !ReadFileState(static_cast<FILE*>(source->m_stream), &job->m_file))
        return false;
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
    record->m_pcmSize = DWORD(job->m_tail.AppendTo(record, job->m_ready.load(std::memory_order_acquire)));
    record->m_job = nullptr;
    delete job;
}
