// A long file held compressed from its start alone: the rest of its bytes is
// read by a thread of its own while the first play's decoder reads them as
// they come.
#include "held_sound.h"
#include "ogg_block.h"
#include "ogg_job.h"
#include "ogg_job_parts.h"
#include "ogg_passes.h"

#include <string.h>

#include <algorithm>
#include <new>

namespace {

// Read and shown at a time: the first play's decoder waits for no more.
constexpr DWORD kPieceBytes = 256 << 10;
// A pattern's bytes at a piece's end that LaterStreamBeginsIn cannot see
// whole: shown only once the piece after it is read.
constexpr DWORD kUnseenBytes = 5;

// What the reading thread works with; it closes the file and deletes this.
struct CHeldRead {
    ~CHeldRead()
    {
        if (m_file != nullptr)
            fclose(m_file);
    }

    CHeldSound* m_sound;
    FILE* m_file;
    CFileState m_state;
    std::unique_ptr<char[]> m_path;  // the job's copy, for the tests' hook
    DWORD m_from;                    // read before the thread
    DWORD m_size;                    // the file's, as the load found it
};

// Nearer than this to what is read so far, a decoder might wait for the
// read: more than an Ogg page holds.
constexpr DWORD kLookaheadBytes = 128 << 10;

// The block the whole load would size for the held bytes, read whole and
// cut: the links left, or granules that do not start at 0, may claim other
// than the last page did. -1 when no decoder opens over them, as the whole
// load's would not.
int64_t CapacityOf(const CHeldSound& sound)
{
    const OggOrigin origin = {nullptr, sound.m_bytes.get(), sound.m_size};
    OggVorbis_File decoder;
    if (!OpenOggOrigin(origin, &decoder))
        return -1;
    const int64_t frames = ov_pcm_total(&decoder, -1);
    int64_t capacity = sound.m_capacity;
    if (frames >= 1 && frames <= INT32_MAX && frames * sound.m_channels * 2 <= INT32_MAX) {
        if (ov_streams(&decoder) > 1)
            ov_raw_seek(&decoder, 0);
        capacity = std::max<int64_t>(
            BlockCapacity(origin, &decoder, frames, sound.m_channels, sound.m_rate, sound.m_size), 0);
    }
    ov_clear(&decoder);
    return capacity;
}

DWORD WINAPI ReadHeldRest(LPVOID parameter)
{
    std::unique_ptr<CHeldRead> read(static_cast<CHeldRead*>(parameter));
    CHeldSound& sound = *read->m_sound;
    if (g_beforeDecodeReads != nullptr)
        g_beforeDecodeReads(read->m_path.get());
    BYTE* bytes = sound.m_bytes.get();
    DWORD done = read->m_from;
    bool same = fseek(read->m_file, long(done), SEEK_SET) == 0;
    bool later = false;  // a page past the start may begin a stream
    while (same && done < read->m_size) {
        const DWORD piece = std::min(kPieceBytes, read->m_size - done);
        CFileState now;
        same = ReadFromFile(read->m_file, bytes + done, piece) == piece && ReadFileState(read->m_file, &now) &&
               SameState(now, read->m_state);
        if (!same)
            break;
        // Decoders are shown the bytes up to the first place a link may
        // begin; whether one there reuses a serial number is told below.
        later = later || LaterStreamBeginsIn(bytes + done - kUnseenBytes, piece + kUnseenBytes,
                                             int64_t(done - kUnseenBytes));
        done += piece;
        if (!later)
            sound.m_shown.store(done - kUnseenBytes, std::memory_order_release);
    }
    // Written or cut since the load opened it, the file is another sound
    // past what was read: the sound ends where it was shown.
    DWORD size = sound.m_shown.load(std::memory_order_relaxed);
    if (same && !later) {
        size = read->m_size;
    } else if (same) {
        // The cut is at a link's first page, never before what was shown;
        // out of memory for the pass, the sound ends where it was shown.
        SoundSource all = {bytes, 1, 0, int32_t(read->m_size)};
        const CKeptBytes kept = BytesBeforeReusedSerial(&all);
        size = DWORD(std::max<int64_t>(kept.m_kept, size));
    }
    sound.m_size = size;
    sound.m_oneLink = later ? std::min(sound.m_shown.load(std::memory_order_relaxed), size) : size;
    // Where no seekable decoder opens over the bytes, every play is what
    // the first play's decoder, not seekable, gives.
    const int64_t capacity = same ? CapacityOf(sound) : sound.m_capacity;
    if (capacity >= 0)
        sound.m_capacity = capacity;
    else
        sound.m_size = sound.m_oneLink;
    sound.m_shown.store(sound.m_size, std::memory_order_release);
    sound.m_read.store(true, std::memory_order_release);
    return 0;
}

// A source over a held sound's bytes as they are read.
struct CGrowingSource {
    const CHeldSound* m_sound;
    DWORD m_position;
};

size_t GrowingRead(void* buffer, size_t itemSize, size_t itemCount, void* source)
{
    auto* from = static_cast<CGrowingSource*>(source);
    if (itemSize == 0)
        return 0;
    bool all = false;
    DWORD shown = from->m_sound->ShownPast(from->m_position, &all);
    if (all)
        shown = from->m_sound->m_oneLink;
    const size_t left = shown > from->m_position ? size_t(shown - from->m_position) : 0;
    const size_t n = std::min(left, itemSize * itemCount) / itemSize * itemSize;
    memcpy(buffer, from->m_sound->m_bytes.get() + from->m_position, n);
    from->m_position += DWORD(n);
    return n / itemSize;
}

int GrowingClose(void* source)
{
    delete static_cast<CGrowingSource*>(source);
    return 0;
}

long GrowingTell(void* source)
{
    return long(static_cast<CGrowingSource*>(source)->m_position);
}

ov_callbacks GrowingCallbacks()
{
    ov_callbacks callbacks;
    callbacks.read_func = GrowingRead;
    callbacks.seek_func = nullptr;  // not seekable: its end is not read yet
    callbacks.close_func = GrowingClose;
    callbacks.tell_func = GrowingTell;
    return callbacks;
}

}  // namespace

bool OpenHeldStart(const CHeldSound& sound, std::unique_ptr<OggVorbis_File>& decoder)
{
    decoder.reset(new (std::nothrow) OggVorbis_File);
    auto* source = new (std::nothrow) CGrowingSource{&sound, 0};
    if (decoder == nullptr || source == nullptr ||
        ov_open_callbacks(source, decoder.get(), nullptr, 0, GrowingCallbacks()) < 0) {
        delete source;
        decoder.reset();
        return false;
    }
    return true;
}

bool HeldStartStalls(const CHeldSound& sound, const OggVorbis_File& decoder)
{
    bool all = false;
    const DWORD shown = sound.Shown(&all);
    const auto* source = static_cast<const CGrowingSource*>(decoder.datasource);
    return !all && uint64_t(source->m_position) + kLookaheadBytes > shown;
}

bool HoldFileStart(CDecodeJob& job, DWORD size, DWORD head, std::unique_ptr<OggVorbis_File>& decoder,
                   int64_t capacity, int64_t channels, int64_t rate, CDSoundData* record)
{
    std::unique_ptr<CHeldSound> held(new (std::nothrow) CHeldSound);
    std::unique_ptr<CHeldRead> read(new (std::nothrow) CHeldRead{held.get(), nullptr, job.m_file, nullptr, head, size});
    auto* source = new (std::nothrow) CGrowingSource{held.get(), 0};
    BYTE* block = NewSoundBlock(kDecodedHeaderBytes);
    if (held != nullptr)
        held->m_bytes.reset(new (std::nothrow) BYTE[size]);
    if (held == nullptr || held->m_bytes == nullptr || read == nullptr || source == nullptr || block == nullptr) {
        delete source;
        DeleteSoundBlock(block);
        return false;
    }
    memcpy(held->m_bytes.get(), job.m_head.get(), head);
    // The load's decoder reads on from where it stands, in the held bytes.
    auto* start = static_cast<SoundSource*>(decoder->datasource);
    source->m_position = DWORD(start->m_position);
    SourceClose(start);
    decoder->datasource = source;
    decoder->callbacks = GrowingCallbacks();
    held->m_size = size;
    held->m_shown.store(head - kUnseenBytes, std::memory_order_relaxed);
    held->m_read.store(false, std::memory_order_relaxed);
    held->m_opened.store(decoder.release(), std::memory_order_relaxed);
    held->m_capacity = capacity;
    held->m_channels = channels;
    held->m_rate = rate;
    read->m_path = std::move(job.m_path);
    read->m_file = job.m_unread;
    job.m_unread = nullptr;  // the reading thread's now
    CHeldRead* reading = read.release();
    held->m_reader = CreateThread(nullptr, 0, ReadHeldRest, reading, 0, nullptr);
    if (held->m_reader == nullptr)
        ReadHeldRest(reading);  // no thread to be had: the play waits for the read
    AdoptDecodedBlock(record, block, WORD(channels), DWORD(rate));
    record->m_pcmSize = 0;  // nothing is decoded into the record
    record->m_held = held.release();
    return true;
}
