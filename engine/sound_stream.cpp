// Feeding a ring from a block that is being decoded.
#include "sound_stream.h"
#include "ring_decoder.h"

#include "../loading/decode_job.h"

#include <string.h>

#include <algorithm>
#include <new>

namespace {

// True once the record's decode has ended, and the record then made whole:
// its block may grow by what the stream holds past its claimed end.
bool Decoded(CDSoundData* record)
{
    if (!DecodeDone(record))
        return false;
    FinishDecode(record);
    return true;
}

}  // namespace

CSoundStream::CSoundStream(CDSoundData* record, IDirectSoundBuffer* ring, DWORD ringBytes, BYTE silence)
    : m_record(record), m_ringBytes(ringBytes), m_silence(silence)
{
    void* clock = nullptr;
    if (SUCCEEDED(ring->QueryInterface(kRingClockId, &clock)))
        m_clock = static_cast<IRingClock*>(clock);
    if (record->m_held != nullptr)
        m_decoder.reset(new (std::nothrow) CRingDecoder(*record->m_held));
}

CSoundStream::~CSoundStream()
{
    if (m_clock != nullptr)
        m_clock->Release();
}

bool CSoundStream::Ready() const
{
    return m_record->m_held == nullptr || (m_decoder != nullptr && m_decoder->Ready());
}

bool CSoundStream::Sized(uint64_t& size)
{
    if (m_decoder != nullptr)
        return m_decoder->Sized(size);
    if (!Decoded(m_record))
        return false;
    size = DecodedBytes(m_record);
    return true;
}

DWORD CSoundStream::RingBytes(const WAVEFORMATEX& format)
{
    constexpr uint64_t kLargest = 16u << 20;
    const uint64_t align = std::max<uint64_t>(format.nBlockAlign, 1);
    const uint64_t bytes = std::min<uint64_t>(uint64_t(format.nSamplesPerSec) * 2 * align, kLargest);
    return DWORD(std::max<uint64_t>(bytes / align, 4) * align);
}

void CSoundStream::Restart(bool loop)
{
    m_loop = loop;
    m_written = 0;
    m_played = 0;
    m_cursor = 0;
    if (m_decoder != nullptr)
        m_decoder->Restart(loop);
}

void CSoundStream::Advance(IDirectSoundBuffer* ring)
{
    // A ring that counts its own frames loses no lap, however long this
    // thread was kept from running.
    uint64_t played = 0;
    if (m_clock != nullptr && SUCCEEDED(m_clock->GetPlayedBytes(&played))) {
        m_played = played;
        return;
    }
    DWORD play = 0;
    if (FAILED(ring->GetCurrentPosition(&play, nullptr)))
        return;
    play %= m_ringBytes;
    m_played += (play + m_ringBytes - m_cursor) % m_ringBytes;
    m_cursor = play;
}

bool CSoundStream::Write(IDirectSoundBuffer* ring, const BYTE* pcm, DWORD bytes)
{
    const DWORD offset = DWORD(m_written % m_ringBytes);
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0;
    DWORD secondBytes = 0;
    HRESULT locked = ring->Lock(offset, bytes, &first, &firstBytes, &second, &secondBytes, 0);
    if (locked == DSERR_BUFFERLOST) {
        ring->Restore();
        locked = ring->Lock(offset, bytes, &first, &firstBytes, &second, &secondBytes, 0);
    }
    if (FAILED(locked))
        return false;
    // Asked within the ring's end: one region, unless the device splits it.
    const DWORD head = std::min(firstBytes, bytes);
    const DWORD tail = std::min(secondBytes, bytes - head);
    if (pcm != nullptr) {
        memcpy(first, pcm, head);
        if (tail > 0)
            memcpy(second, pcm + head, tail);
    } else {
        memset(first, m_silence, head);
        if (tail > 0)
            memset(second, m_silence, tail);
    }
    return SUCCEEDED(ring->Unlock(first, firstBytes, second, secondBytes));
}

void CSoundStream::MarkWritten(uint64_t end)
{
    if (m_clock != nullptr)
        m_clock->SetWrittenEnd(end);
}

bool CSoundStream::Feed(IDirectSoundBuffer* ring, bool wait)
{
    Advance(ring);
    // Behind the cursor only when this thread was kept from running for
    // longer than the ring lasts: what could not be written in time is
    // skipped, not played late.
    m_written = std::max(m_written, m_played);
    const DWORD align = std::max<DWORD>(m_record->m_format->nBlockAlign, 1);
    uint64_t target = m_played + m_ringBytes / 4 * 3 / align * align;
    // A ring's own decoder decodes at most a tenth of a second a feed
    // unless told to wait: a play, and a host's call that waits for the
    // feeding thread, is held up by no more than that (a few hundred
    // microseconds), and the ring still gains nine tenths of its lead a feed.
    if (m_decoder != nullptr && !wait)
        target = std::min<uint64_t>(target, m_written + m_record->m_format->nAvgBytesPerSec / 10 / align * align);
    while (m_written < target) {
        const BYTE* from = nullptr;  // silence
        uint64_t count = Room(target);
        if (m_decoder != nullptr) {
            // Decoded here, as far as it is written: never behind the ring,
            // unless its decoder would wait for the file's bytes, with the
            // host's calls and the other rings waiting too.
            if (!wait && m_decoder->Stalls())
                return WriteSilenceAhead(ring, target);
            from = m_decoder->Bytes(m_written, count);
            if (!Write(ring, from, DWORD(count)))
                return false;
            m_written += count;
            continue;
        }
        if (Decoded(m_record)) {
            const uint64_t size = DecodedBytes(m_record);
            if (m_loop && size > 0) {
                from = m_record->m_pcm + m_written % size;
                count = std::min(count, size - m_written % size);
            } else if (m_written < size) {
                from = m_record->m_pcm + m_written;
                count = std::min(count, size - m_written);
            }
        } else {
            const uint64_t ready = DecodedBytes(m_record);
            if (m_written >= ready && wait) {
                Sleep(1);
                continue;
            }
            if (m_written >= ready)
                return WriteSilenceAhead(ring, target);
            from = m_record->m_pcm + m_written;
            count = std::min(count, ready - m_written);
        }
        if (!Write(ring, from, DWORD(count))) {
            MarkWritten(m_written);
            return false;
        }
        m_written += count;
    }
    MarkWritten(m_written);
    return true;
}

uint64_t CSoundStream::Room(uint64_t target) const
{
    return std::min<uint64_t>(target - m_written, m_ringBytes - m_written % m_ringBytes);
}

bool CSoundStream::WriteSilenceAhead(IDirectSoundBuffer* ring, uint64_t target)
{
    // Not decoded yet: silence meanwhile, where the cursor may come before
    // the next feed, not what the ring held before; written over as soon as
    // the sound is there.
    const uint64_t kept = m_written;
    bool written = true;
    while (written && m_written < target) {
        const uint64_t piece = Room(target);
        written = Write(ring, nullptr, DWORD(piece));
        m_written += piece;
    }
    MarkWritten(written ? m_written : kept);
    m_written = kept;
    return written;
}

bool CSoundStream::FedAtPlay() const
{
    return m_decoder == nullptr || !m_decoder->Reading();
}

bool CSoundStream::Startable() const
{
    return m_decoder != nullptr ? !m_decoder->Stalls() : LeadDecoded(m_record);
}

bool CSoundStream::Ended(IDirectSoundBuffer* ring)
{
    Advance(ring);
    uint64_t size = 0;
    if (m_loop || !Sized(size) || m_played < size)
        return false;
    ring->Stop();
    return true;
}
