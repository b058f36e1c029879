// The shared samples of a buffer and its duplicates: mapped OpenAL storage
// (written in place, or converted into region by region), or a block of
// memory uploaded at each Commit.
#include "al_storage.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <new>

namespace al_layer {

namespace {

std::atomic<size_t> g_liveBytes{0};

// A ring in 64 segments: what a source is given of it follows the writes
// to within a 64th of the ring (31 ms of a two-second ring), well within
// the tenth of a second a first play writes before it returns, so that its
// first segment is whole and queued at once.
constexpr DWORD kRingSegments = 64;

}  // namespace

size_t LiveStorageBytes()
{
    return g_liveBytes;
}

CAlStorage::CAlStorage(CAlDevice* device, const SampleLayout& layout, const WAVEFORMATEX& format, DWORD size)
    : m_device(device), m_layout(layout), m_rate(format.nSamplesPerSec), m_blockAlign(format.nBlockAlign), m_size(size)
{
    m_device->AddRef();
    g_liveBytes += m_size;
}

CAlStorage::~CAlStorage()
{
    {
        CContextScope scope(m_device->m_context);
        if (m_mapped != nullptr)
            m_device->m_mapBuffer.m_unmap(m_buffer);
        if (m_buffer != 0) {
            m_device->DropBuffer(m_buffer);  // sources kept for later plays have it
            alDeleteBuffers(1, &m_buffer);
        }
        for (SSegment& segment : m_segments) {
            if (segment.m_mapped != nullptr)
                m_device->m_mapBuffer.m_unmap(segment.m_buffer);
            alDeleteBuffers(1, &segment.m_buffer);
        }
    }
    g_liveBytes -= m_size;
    m_device->Release();
}

CAlStorage* CAlStorage::Make(CAlDevice* device, const SampleLayout& layout, const WAVEFORMATEX& format, DWORD size)
{
    auto* made = new (std::nothrow) CAlStorage(device, layout, format, size);
    if (made == nullptr)
        return nullptr;
    CContextScope scope(device->m_context);
    alGetError();
    alGenBuffers(1, &made->m_buffer);
    if (alGetError() != AL_NO_ERROR) {
        made->m_buffer = 0;
        made->Release();
        return nullptr;
    }
    const SMapBuffer& map = device->m_mapBuffer;
    if (map.Available()) {
        // Like DirectSound's, the memory is not cleared: whoever locks it
        // writes it.
        const ALsizei alBytes = ALsizei(size / made->m_blockAlign * AlFrameBytes(layout));
        map.m_storage(made->m_buffer, layout.m_alFormat, nullptr, alBytes, ALsizei(made->m_rate), map.m_flags);
        if (alGetError() == AL_NO_ERROR) {
            void* mapped = map.m_map(made->m_buffer, 0, alBytes, map.m_flags);
            if (alGetError() == AL_NO_ERROR && mapped != nullptr) {
                made->m_mapped = static_cast<BYTE*>(mapped);
                made->m_holdsSamples = true;
                if (layout.m_passThrough)
                    return made;
            }
        }
    }
    made->m_memory.reset(new (std::nothrow) BYTE[size]);
    if (made->m_memory == nullptr) {
        made->Release();
        return nullptr;
    }
    return made;
}

CAlStorage* CAlStorage::MakeRing(CAlDevice* device, const SampleLayout& layout, const WAVEFORMATEX& format,
                                 DWORD size)
{
    const SMapBuffer& map = device->m_mapBuffer;
    if (!map.Available())
        return nullptr;
    auto* made = new (std::nothrow) CAlStorage(device, layout, format, size);
    if (made == nullptr)
        return nullptr;
    made->m_memory.reset(new (std::nothrow) BYTE[size]);
    const DWORD frames = size / made->m_blockAlign;
    made->m_segmentFrames = (frames + kRingSegments - 1) / kRingSegments;
    try {
        made->m_segments.reserve((frames + made->m_segmentFrames - 1) / made->m_segmentFrames);
    } catch (const std::bad_alloc&) {
        made->m_memory.reset();
    }
    if (made->m_memory == nullptr) {
        made->Release();
        return nullptr;
    }
    CContextScope scope(device->m_context);
    for (DWORD first = 0; first < frames; first += made->m_segmentFrames) {
        const ALsizei alBytes = ALsizei(std::min(made->m_segmentFrames, frames - first) * AlFrameBytes(layout));
        SSegment segment = {0, nullptr};
        alGetError();
        alGenBuffers(1, &segment.m_buffer);
        if (alGetError() != AL_NO_ERROR) {
            made->Release();
            return nullptr;
        }
        made->m_segments.push_back(segment);  // reserved: cannot throw
        map.m_storage(segment.m_buffer, layout.m_alFormat, nullptr, alBytes, ALsizei(made->m_rate), map.m_flags);
        void* mapped = alGetError() == AL_NO_ERROR ? map.m_map(segment.m_buffer, 0, alBytes, map.m_flags) : nullptr;
        if (alGetError() != AL_NO_ERROR || mapped == nullptr) {
            made->Release();
            return nullptr;
        }
        made->m_segments.back().m_mapped = static_cast<BYTE*>(mapped);
    }
    made->m_holdsSamples = true;
    return made;
}

void CAlStorage::Release()
{
    if (--m_references == 0)
        delete this;
}

bool CAlStorage::Join(ALuint source, bool attached)
{
    try {
        m_sources.push_back(source);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!m_segments.empty()) {
        // The whole ring, looping as DirectSound's does, until the buffer
        // is told how far it is written.
        CContextScope scope(m_device->m_context);
        for (const SSegment& segment : m_segments)
            alSourceQueueBuffers(source, 1, &segment.m_buffer);
    } else if (m_holdsSamples && !attached) {
        CContextScope scope(m_device->m_context);
        alSourcei(source, AL_BUFFER, ALint(m_buffer));
    }
    return true;
}

void CAlStorage::Leave(ALuint source)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

bool CAlStorage::Commit(DWORD offset1, DWORD bytes1, DWORD offset2, DWORD bytes2)
{
    if (!m_segments.empty()) {
        CContextScope scope(m_device->m_context);
        CommitSegments(offset1, bytes1);
        CommitSegments(offset2, bytes2);
        return true;
    }
    if (m_mapped != nullptr) {
        CContextScope scope(m_device->m_context);
        CommitMapped(offset1, bytes1);
        CommitMapped(offset2, bytes2);
        return true;
    }
    try {
        return Upload();
    } catch (const std::bad_alloc&) {
        return false;  // no room for the converted samples
    }
}

void CAlStorage::CommitMapped(DWORD offset, DWORD bytes)
{
    if (bytes == 0)
        return;
    // Whole frames: a region may start or end inside one, whose other bytes
    // the memory holds as last written.
    const size_t first = offset / m_blockAlign;
    const size_t end = (size_t(offset) + bytes + m_blockAlign - 1) / m_blockAlign;
    const size_t frameBytes = AlFrameBytes(m_layout);
    if (m_memory != nullptr)
        Convert(m_memory.get() + first * m_blockAlign, end - first, m_layout, m_mapped + first * frameBytes);
    // Made visible to the mixer; the sources play on where they are.
    m_device->m_mapBuffer.m_flush(m_buffer, ALsizei(first * frameBytes), ALsizei((end - first) * frameBytes));
}

void CAlStorage::CommitSegments(DWORD offset, DWORD bytes)
{
    if (bytes == 0)
        return;
    const size_t frameBytes = AlFrameBytes(m_layout);
    size_t frame = offset / m_blockAlign;
    const size_t end = (size_t(offset) + bytes + m_blockAlign - 1) / m_blockAlign;
    while (frame < end) {
        const size_t index = frame / m_segmentFrames;
        const size_t within = frame - index * m_segmentFrames;
        const size_t count = std::min<size_t>(end - frame, m_segmentFrames - within);
        const BYTE* from = m_memory.get() + frame * m_blockAlign;
        BYTE* to = m_segments[index].m_mapped + within * frameBytes;
        if (m_layout.m_passThrough)
            memcpy(to, from, count * frameBytes);
        else
            Convert(from, count, m_layout, to);
        m_device->m_mapBuffer.m_flush(m_segments[index].m_buffer, ALsizei(within * frameBytes),
                                      ALsizei(count * frameBytes));
        frame += count;
    }
}

bool CAlStorage::Upload()
{
    CContextScope scope(m_device->m_context);
    const size_t frames = m_size / m_blockAlign;
    const void* data = m_memory.get();
    std::vector<BYTE> converted;
    if (!m_layout.m_passThrough) {
        Convert(m_memory.get(), frames, m_layout, converted);
        data = converted.data();
    }
    const ALsizei bytes = ALsizei(frames * m_layout.m_alChannels * AlBytesPerSample(m_layout.m_kind));
    // OpenAL refuses new data for a buffer attached to a source: detach it
    // from each, keeping where each was.
    struct Kept {
        ALint state = AL_INITIAL;
        ALint offset = 0;
    };
    std::vector<Kept> kept(m_sources.size());
    for (size_t i = 0; i < m_sources.size(); ++i) {
        alGetSourcei(m_sources[i], AL_SOURCE_STATE, &kept[i].state);
        if (m_holdsSamples) {
            alGetSourcei(m_sources[i], AL_SAMPLE_OFFSET, &kept[i].offset);
            alSourceRewind(m_sources[i]);
            alSourcei(m_sources[i], AL_BUFFER, 0);
        }
    }
    m_device->DropBuffer(m_buffer);
    m_holdsSamples = false;
    alGetError();
    alBufferData(m_buffer, m_layout.m_alFormat, data, bytes, ALsizei(m_rate));
    if (alGetError() != AL_NO_ERROR)
        return false;
    m_holdsSamples = true;
    for (size_t i = 0; i < m_sources.size(); ++i) {
        alSourcei(m_sources[i], AL_BUFFER, ALint(m_buffer));
        if (kept[i].state == AL_PLAYING || kept[i].state == AL_PAUSED) {
            alSourcei(m_sources[i], AL_SAMPLE_OFFSET, kept[i].offset);
            if (kept[i].state == AL_PLAYING)
                alSourcePlay(m_sources[i]);
        }
    }
    return true;
}

}  // namespace al_layer
