// A buffer's memory and cursors: Lock, Unlock, and the play and write
// positions.
#include "al_buffer.h"

#include <stdint.h>

namespace al_layer {

HRESULT CAlBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write)
{
    if (play == nullptr && write == nullptr)
        return DSERR_INVALIDPARAM;
    const DWORD align = m_format.nBlockAlign;
    const DWORD size = m_storage->Size();
    const ALint state = Guarded() ? (m_guard->m_playing ? AL_PLAYING : AL_STOPPED) : State();
    DWORD at = 0;
    if (Guarded()) {
        at = DWORD(RingPlayed() * align % size);
    } else if (m_pending) {
        at = m_pendingPosition;  // set while stopped, taken at the next play
    } else if (state == AL_PLAYING || state == AL_PAUSED) {
        CContextScope scope(m_device->m_context);
        ALint frame = 0;
        alGetSourcei(m_source, AL_SAMPLE_OFFSET, &frame);
        at = DWORD(frame) * align % size;
    }
    if (play != nullptr)
        *play = at;
    if (write != nullptr) {
        const DWORD lead = state == AL_PLAYING ? (m_format.nSamplesPerSec + 99) / 100 * align : 0;
        *write = DWORD((uint64_t(at) + lead) % size);
    }
    return DS_OK;
}

HRESULT CAlBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* audio1, LPDWORD bytes1, LPVOID* audio2, LPDWORD bytes2,
                        DWORD flags)
{
    if (audio1 == nullptr || bytes1 == nullptr)
        return DSERR_INVALIDPARAM;
    const DWORD size = m_storage->Size();
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    }
    if (offset >= size || bytes == 0 || bytes > size)
        return DSERR_INVALIDPARAM;
    const DWORD first = bytes < size - offset ? bytes : size - offset;
    if (first < bytes && (audio2 == nullptr || bytes2 == nullptr))
        return DSERR_INVALIDPARAM;
    BYTE* memory = m_storage->Memory();
    *audio1 = memory + offset;
    *bytes1 = first;
    if (audio2 != nullptr && bytes2 != nullptr) {
        *audio2 = first < bytes ? memory : nullptr;
        *bytes2 = bytes - first;
    }
    return DS_OK;
}

HRESULT CAlBuffer::Unlock(LPVOID audio1, DWORD bytes1, LPVOID audio2, DWORD bytes2)
{
    DWORD offset1 = 0, offset2 = 0;
    if (!Within(audio1, bytes1, offset1) || !Within(audio2, bytes2, offset2))
        return DSERR_INVALIDPARAM;
    return m_storage->Commit(offset1, bytes1, offset2, bytes2) ? DS_OK : DSERR_GENERIC;
}

bool CAlBuffer::Within(LPVOID audio, DWORD bytes, DWORD& offset) const
{
    if (audio == nullptr)
        return bytes == 0;
    // As addresses: audio may be memory of anything.
    const uintptr_t memory = reinterpret_cast<uintptr_t>(m_storage->Memory());
    const uintptr_t at = reinterpret_cast<uintptr_t>(audio);
    const DWORD size = m_storage->Size();
    if (at < memory || at - memory > size || bytes > size - DWORD(at - memory))
        return false;
    offset = DWORD(at - memory);
    return true;
}

HRESULT CAlBuffer::SetCurrentPosition(DWORD position)
{
    if (position >= m_storage->Size())
        return DSERR_INVALIDPARAM;
    if (Guarded()) {
        RingSetPosition(position / m_format.nBlockAlign);
        return DS_OK;
    }
    m_pendingPosition.store(position / m_format.nBlockAlign * m_format.nBlockAlign, std::memory_order_release);
    // Given to the source the first play takes; a stopped static buffer's,
    // at its next play, so that a buffer stopped, rewound and played again
    // costs OpenAL one restart.
    if (m_source == 0 || (Static() && !m_playing)) {
        m_pending.store(true, std::memory_order_release);
        return DS_OK;
    }
    CContextScope scope(m_device->m_context);
    // Applied at once to a playing or paused source, at the next play
    // otherwise.
    alSourcei(m_source, AL_SAMPLE_OFFSET, ALint(position / m_format.nBlockAlign));
    const ALint state = State();
    m_pending.store(state != AL_PLAYING && state != AL_PAUSED, std::memory_order_release);
    if (state == AL_PLAYING && Static())
        Foresee(position / m_format.nBlockAlign);
    return DS_OK;
}

}  // namespace al_layer
