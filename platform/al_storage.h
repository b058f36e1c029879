// The samples a buffer and its duplicates share: one OpenAL buffer and the
// memory Lock hands out, alive while any buffer over them lives.
#ifndef ORVANE_PLATFORM_AL_STORAGE_H
#define ORVANE_PLATFORM_AL_STORAGE_H

#include "al_device.h"
#include "al_formats.h"

#include <stddef.h>

#include <memory>
#include <vector>

namespace al_layer {

// Where the device has the map-buffer extension, the OpenAL buffer's own
// storage is mapped for good and the sources never leave it: writes reach it
// while they play, with no upload and no rewind. A format OpenAL takes as
// stored is written there directly; any other is written into a block in
// the buffer's own format, and each Commit converts just its regions into
// the storage. Without the extension the memory is a block of its own,
// converted and uploaded whole into the OpenAL buffer at every Commit, which
// rewinds and re-attaches every source: fit for filling a static buffer,
// not for writing one that plays.
//
// A ring (a buffer made without DSBCAPS_STATIC, on mapped storage only)
// holds its samples in a few OpenAL buffers, segments of the ring in
// order, which a source plays queued: looping over all of them, or given
// only the segments written for the lap ahead (al_ring.cpp).
class CAlStorage {
public:
    // Null when there is no memory or no OpenAL buffer for it.
    // size is in whole frames of format.
    static CAlStorage* Make(CAlDevice* device, const SampleLayout& layout, const WAVEFORMATEX& format, DWORD size);
    // A ring's storage, in segments; null without the map-buffer extension.
    static CAlStorage* MakeRing(CAlDevice* device, const SampleLayout& layout, const WAVEFORMATEX& format,
                                DWORD size);

    CAlStorage(const CAlStorage&) = delete;
    CAlStorage& operator=(const CAlStorage&) = delete;

    BYTE* Memory() const { return m_memory != nullptr ? m_memory.get() : m_mapped; }
    DWORD Size() const { return m_size; }
    // Writes committed while sources play reach them without a glitch.
    bool Mapped() const { return m_mapped != nullptr || !m_segments.empty(); }
    // The OpenAL buffer of a static buffer's samples, which its sources
    // have been given when it holds samples.
    ALuint Buffer() const { return m_buffer; }
    bool HoldsSamples() const { return m_holdsSamples; }

    // A ring's segments: each of SegmentFrames() frames, the last of what
    // is left; none for other storage.
    size_t Segments() const { return m_segments.size(); }
    DWORD SegmentFrames() const { return m_segmentFrames; }
    ALuint SegmentBuffer(size_t segment) const { return m_segments[segment].m_buffer; }

    // A source that plays these samples: given the OpenAL buffer now if it
    // holds samples (unless attached says it has it already), and again
    // after every upload. False when out of memory.
    bool Join(ALuint source, bool attached = false);
    void Leave(ALuint source);

    // Makes what was written into the two regions of Memory() (offsets and
    // byte counts; a count may be 0) part of the samples every joined source
    // plays, each keeping its state and position. Mapped storage takes only
    // the regions, widened to whole frames; otherwise the whole memory is
    // uploaded once. False when OpenAL refuses the samples or there is no
    // room to convert them.
    bool Commit(DWORD offset1, DWORD bytes1, DWORD offset2, DWORD bytes2);

    void AddRef() { ++m_references; }
    void Release();

private:
    CAlStorage(CAlDevice* device, const SampleLayout& layout, const WAVEFORMATEX& format, DWORD size);
    ~CAlStorage();
    bool Upload();
    void CommitMapped(DWORD offset, DWORD bytes);
    void CommitSegments(DWORD offset, DWORD bytes);

    struct SSegment {
        ALuint m_buffer;
        BYTE* m_mapped;  // OpenAL's storage, in its layout
    };

    CAlDevice* m_device;
    SampleLayout m_layout;
    DWORD m_rate;
    DWORD m_blockAlign;
    DWORD m_size;
    ALuint m_buffer = 0;
    BYTE* m_mapped = nullptr;  // OpenAL's storage, in its layout
    std::unique_ptr<BYTE[]> m_memory;  // the buffer's own format, where it is not OpenAL's
    bool m_holdsSamples = false;  // the OpenAL buffer may be given to sources
    std::vector<ALuint> m_sources;
    std::vector<SSegment> m_segments;  // a ring's, in order
    DWORD m_segmentFrames = 0;
    ULONG m_references = 1;
};

// The bytes of every storage alive in the process, for the tests.
size_t LiveStorageBytes();

}  // namespace al_layer

#endif
