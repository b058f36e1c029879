// The state a long Ogg stream's decode thread works with, shared by the two
// ways that decode is begun (ogg_job.cpp, ogg_file_start.cpp).
#ifndef ORVANE_OGG_JOB_PARTS_H
#define ORVANE_OGG_JOB_PARTS_H

#include "file_state.h"
#include "ogg_source.h"
#include "ogg_tail.h"
#include "sound_data.h"

#include <stdint.h>

#include <atomic>
#include <memory>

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
        if (m_unread != nullptr)
            fclose(m_unread);
    }

    std::atomic<DWORD> m_ready{0};
    std::atomic<bool> m_done{false};
    HANDLE m_thread = nullptr;
    std::unique_ptr<char[]> m_path;   // a copy of the file's
    std::unique_ptr<BYTE[]> m_bytes;  // the file's bytes, which m_origin points into
    CFileState m_file = {};           // as the load found it, before it decoded the lead
    // Begun from the file's start alone: the file, which the first
    // decoder's source does not read, and its start, which that source
    // reads. The cut before a link that reuses a serial number, and the
    // claimed total past it, are still to be found.
    FILE* m_unread = nullptr;
    std::unique_ptr<BYTE[]> m_head;
    OggOrigin m_origin = {};
    // The loader's decoder, which reads the first segment; on the heap, as
    // it points into itself.
    std::unique_ptr<OggVorbis_File> m_first;
    int64_t m_begun = 0;  // bytes it read before the thread
    int64_t m_lead = 0;   // bytes a play waits for before its ring starts
    int64_t m_frames = 0;
    int64_t m_channels = 0;
    int64_t m_rate = 0;
    int m_segments = 0;
    CDSoundData* m_record = nullptr;
    // Past the claimed end, what the block grows by in FinishDecode.
    COggTail m_tail;
};

// The lead's bytes, for a stream of `frames` frames in `segments` parts.
int64_t LeadBytes(int64_t frames, int64_t channels, int64_t rate, int segments);

// Hands the job, whose decoder has read `begun` bytes of the lead into the
// record's block (all of it, or none), to a thread of its own.
void StartJob(std::unique_ptr<CDecodeJob> job, std::unique_ptr<OggVorbis_File>& decoder, int64_t begun,
              int64_t lead, int64_t frames, int64_t channels, int64_t rate, int segments, CDSoundData* record);

// A job holding a copy of path; null when out of memory.
std::unique_ptr<CDecodeJob> NewJob(const char* path);

#endif
