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

// Where the format goes to OpenAL as stored and the device has the
// map-buffer extension, the memory is the OpenAL buffer's own, mapped for
// good: what is written there is what plays, and nothing is uploaded.
// Otherwise it is a block of its own, converted where the format needs it
// and uploaded into the OpenAL buffer at every Commit.
class CAlStorage {
public:
    // Null when there is no memory or no OpenAL buffer for it.
    // size is in whole frames of format.
    static CAlStorage* Make(CAlDevice* device, const SampleLayout& layout, const WAVEFORMATEX& format, DWORD size);

    CAlStorage(const CAlStorage&) = delete;
    CAlStorage& operator=(const CAlStorage&) = delete;

    BYTE* Memory() const { return m_mapped != nullptr ? m_mapped : m_memory.get(); }
    DWORD Size() const { return m_size; }
    bool Mapped() const { return m_mapped != nullptr; }

    // A source that plays these samples: given the OpenAL buffer now if it
    // holds samples, and again after every upload. False when out of memory.
    bool Join(ALuint source);
    void Leave(ALuint source);

    // Makes what was written into Memory() the samples every joined source
    // plays, each keeping its state and position. False when OpenAL refuses
    // them or there is no room to convert them.
    bool Commit();

    void AddRef() { ++m_references; }
    void Release();

private:
    CAlStorage(CAlDevice* device, const SampleLayout& layout, const WAVEFORMATEX& format, DWORD size);
    ~CAlStorage();
    bool Upload();

    CAlDevice* m_device;
    SampleLayout m_layout;
    DWORD m_rate;
    DWORD m_blockAlign;
    DWORD m_size;
    ALuint m_buffer = 0;
    BYTE* m_mapped = nullptr;
    std::unique_ptr<BYTE[]> m_memory;
    bool m_holdsSamples = false;  // the OpenAL buffer may be given to sources
    std::vector<ALuint> m_sources;
    ULONG m_references = 1;
};

// The bytes of every storage alive in the process, for the tests.
size_t LiveStorageBytes();

}  // namespace al_layer

#endif
