// A ring told how far it is written: its source is given only the segments
// written for the lap ahead, so that a cursor that runs past them (the
// process stopped for longer than the ring lasts) hears silence, not the
// lap before; and its frames are counted without wrapping, by the source
// while it plays and by the device's clock while it waits for writes.
#include "al_buffer.h"

#include <string.h>

#include <algorithm>
#include <new>

namespace al_layer {

HRESULT CAlBuffer::QueryInterface(REFIID id, LPVOID* object)
{
    if (object == nullptr)
        return DSERR_INVALIDPARAM;
    *object = nullptr;
    if (memcmp(&id, &kRingClockId, sizeof(GUID)) != 0 || m_storage->Segments() == 0)
        return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IRingClock*>(this);
    return DS_OK;
}

uint64_t CAlBuffer::ClockFrames() const
{
    ALCint64SOFT clock = 0;
    alcGetInteger64vSOFT(m_device->m_device, ALC_DEVICE_CLOCK_SOFT, 1, &clock);
    const uint64_t ns = uint64_t(clock);
    const uint64_t rate = m_format.nSamplesPerSec;
    return ns / 1000000000u * rate + (ns % 1000000000u * rate + 500000000u) / 1000000000u;
}

uint64_t CAlBuffer::SegmentEnd(uint64_t frame) const
{
    const uint64_t ring = m_storage->Size() / m_format.nBlockAlign;
    const uint64_t within = frame % ring;
    const uint64_t segment = m_storage->SegmentFrames();
    return frame - within + std::min(ring, (within / segment + 1) * segment);
}

ALuint CAlBuffer::SegmentAt(uint64_t frame) const
{
    const uint64_t ring = m_storage->Size() / m_format.nBlockAlign;
    return m_storage->SegmentBuffer(size_t(frame % ring / m_storage->SegmentFrames()));
}

void CAlBuffer::RingQueueWritten()
{
    const uint64_t ring = m_storage->Size() / m_format.nBlockAlign;
    SGuard& guard = *m_guard;
    // Never more than a lap: a segment is queued once at a time.
    while (SegmentEnd(guard.m_queuedEnd) <= guard.m_writtenEnd && SegmentEnd(guard.m_queuedEnd) - guard.m_head <= ring) {
        const ALuint buffer = SegmentAt(guard.m_queuedEnd);
        alSourceQueueBuffers(m_source, 1, &buffer);
        guard.m_queuedEnd = SegmentEnd(guard.m_queuedEnd);
    }
}

void CAlBuffer::RingRestart(uint64_t frame)
{
    SGuard& guard = *m_guard;
    alSourceRewind(m_source);
    alSourcei(m_source, AL_BUFFER, 0);
    const uint64_t ring = m_storage->Size() / m_format.nBlockAlign;
    guard.m_head = frame - frame % ring + frame % ring / m_storage->SegmentFrames() * m_storage->SegmentFrames();
    guard.m_queuedEnd = guard.m_head;
    RingQueueWritten();
    if (guard.m_queuedEnd > frame) {
        alSourcei(m_source, AL_SAMPLE_OFFSET, ALint(frame - guard.m_head));
        alSourcePlay(m_source);
    }
    // From here the cursor goes on at the device's pace, heard or not.
    guard.m_seenFrame = frame;
    guard.m_seenClock = ClockFrames();
}

uint64_t CAlBuffer::RingPlayed()
{
    SGuard& guard = *m_guard;
    if (!guard.m_playing)
        return guard.m_position;
    CContextScope scope(m_device->m_context);
    ALint state = AL_INITIAL;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        ALint64SOFT offsetClock[2] = {0, 0};
        alGetSourcei64vSOFT(m_source, AL_SAMPLE_OFFSET_CLOCK_SOFT, offsetClock);
        const uint64_t rate = m_format.nSamplesPerSec;
        const uint64_t ns = uint64_t(offsetClock[1]);
        guard.m_seenFrame = guard.m_head + uint64_t(offsetClock[0] >> 32);
        guard.m_seenClock = ns / 1000000000u * rate + (ns % 1000000000u * rate + 500000000u) / 1000000000u;
        ALint processed = 0;
        alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
        for (ALint i = 0; i < processed; ++i) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(m_source, 1, &buffer);
            guard.m_head = SegmentEnd(guard.m_head);
        }
        RingQueueWritten();
        return guard.m_seenFrame;
    }
    // It has played all it was given: the cursor went on meanwhile.
    const uint64_t clock = ClockFrames();
    const uint64_t elapsed = clock > guard.m_seenClock ? clock - guard.m_seenClock : 0;
    const uint64_t frame = std::max(guard.m_seenFrame + elapsed, guard.m_queuedEnd);
    if (SegmentEnd(frame) <= guard.m_writtenEnd)
        RingRestart(frame);
    return frame;
}

void CAlBuffer::RingStatus(LPDWORD status) const
{
    *status = m_guard->m_playing ? DSBSTATUS_PLAYING | (m_looping ? DSBSTATUS_LOOPING : 0) : 0;
}

void CAlBuffer::RingPlay()
{
    SGuard& guard = *m_guard;
    if (guard.m_playing)
        return;
    guard.m_playing = true;
    CContextScope scope(m_device->m_context);
    RingRestart(guard.m_position);
}

void CAlBuffer::RingStop()
{
    SGuard& guard = *m_guard;
    if (!guard.m_playing)
        return;
    guard.m_position = RingPlayed();
    guard.m_playing = false;
    CContextScope scope(m_device->m_context);
    alSourceRewind(m_source);
}

void CAlBuffer::RingSetPosition(DWORD frame)
{
    SGuard& guard = *m_guard;
    // A new count from the position; nothing is known to be written ahead.
    guard.m_position = frame;
    guard.m_writtenEnd = frame;
    if (guard.m_playing) {
        CContextScope scope(m_device->m_context);
        RingRestart(frame);
    }
}

HRESULT CAlBuffer::GetPlayedBytes(uint64_t* played)
{
    if (played == nullptr)
        return DSERR_INVALIDPARAM;
    if (!Guarded())
        return DSERR_INVALIDCALL;  // it loops as DirectSound's do, counting nothing
    *played = RingPlayed() * m_format.nBlockAlign;
    return DS_OK;
}

HRESULT CAlBuffer::SetWrittenEnd(uint64_t end)
{
    if (!Guarded()) {
        // From here the source is given what is written, no longer the
        // whole ring looping; the count starts from where the cursor is.
        auto guard = std::unique_ptr<SGuard>(new (std::nothrow) SGuard);
        if (guard == nullptr)
            return DSERR_OUTOFMEMORY;
        DWORD play = 0;
        GetCurrentPosition(&play, nullptr);
        guard->m_position = play / m_format.nBlockAlign;
        guard->m_playing = State() == AL_PLAYING;
        m_guard = std::move(guard);
        CContextScope scope(m_device->m_context);
        alSourcei(m_source, AL_LOOPING, AL_FALSE);
        alSourceRewind(m_source);
        alSourcei(m_source, AL_BUFFER, 0);
        if (m_guard->m_playing) {
            m_guard->m_playing = false;
            m_guard->m_writtenEnd = end / m_format.nBlockAlign;
            RingPlay();
            return DS_OK;
        }
    }
    m_guard->m_writtenEnd = end / m_format.nBlockAlign;
    RingPlayed();  // gives the source what is now written
    return DS_OK;
}

}  // namespace al_layer
