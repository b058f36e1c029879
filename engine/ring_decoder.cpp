// A ring's own decoder over a sound held compressed.
#include "ring_decoder.h"

#include <algorithm>
#include <new>

namespace {

// Decoded at a time: a small copy of each piece on its way into the ring.
constexpr uint64_t kStagingBytes = 64 << 10;

}  // namespace

CRingDecoder::CRingDecoder(const CHeldSound& sound)
    : m_sound(sound), m_decoder(sound), m_staging(new (std::nothrow) BYTE[kStagingBytes])
{
}

CRingDecoder::~CRingDecoder() = default;

void CRingDecoder::Restart(bool loop)
{
    m_started = true;
    m_loop = loop;
    m_passStart = 0;
    m_decoded = 0;
    m_decoder.Rewind();  // out of memory, the play is silence
}

uint64_t CRingDecoder::Decode(uint64_t bytes)
{
    if (!m_started)
        return 0;  // silence until the first play: the decoder opens there
    for (;;) {
        const int64_t got = m_decoder.Read(m_staging.get(), int64_t(std::min(bytes, kStagingBytes)));
        if (got > 0) {
            m_decoded += uint64_t(got);
            return uint64_t(got);
        }
        // The sound's end: the first pass tells its size, and a loop goes
        // on from its first byte, unless it gives nothing at all.
        const uint64_t pass = m_decoded - m_passStart;
        if (!m_sized) {
            m_size = pass;
            m_sized = true;
        }
        if (!m_loop || pass == 0 || !m_decoder.Rewind())
            return 0;
        m_passStart = m_decoded;
    }
}

const BYTE* CRingDecoder::Bytes(uint64_t at, uint64_t& count)
{
    while (m_decoded < at) {
        if (Decode(at - m_decoded) == 0)
            return nullptr;
    }
    // A ring writes on from where it stopped: the position is the decoder's.
    const uint64_t got = at == m_decoded ? Decode(count) : 0;
    if (got == 0)
        return nullptr;
    count = got;
    return m_staging.get();
}

bool CRingDecoder::Reading() const
{
    bool all = false;
    m_sound.Shown(&all);
    return !all;
}

bool CRingDecoder::Sized(uint64_t& size) const
{
    size = m_size;
    return m_sized;
}
