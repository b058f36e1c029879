// The engine: its device, its ten effect channels and background channel,
// and its sound cache.
#ifndef ORVANE_ENGINE_H
#define ORVANE_ENGINE_H

#include "../cache/array_template.h"
#include "../loading/sound_data.h"
#include "../platform/device_batch.h"
#include "../platform/play_bounds.h"
#include "IOrvane.h"
#include "sound_buffer.h"
#include "sound_stream.h"

constexpr int kEffectChannels = 10;

// Has the device apply one operation's calls together where it can
// (IDeviceBatch); they are applied as they come otherwise.
class CDeviceCalls {
public:
    explicit CDeviceCalls(IDeviceBatch* batch) : m_batch(batch)
    {
        if (m_batch != nullptr)
            m_batch->Begin();
    }
    ~CDeviceCalls()
    {
        if (m_batch != nullptr)
            m_batch->End();
    }
    CDeviceCalls(const CDeviceCalls&) = delete;
    CDeviceCalls& operator=(const CDeviceCalls&) = delete;

private:
    IDeviceBatch* m_batch;
};

class COrvane : public IOrvane {
public:
    COrvane();
    virtual ~COrvane();

    void Release() override;
    bool Initialize(HWND window) override;
    bool StopAllEffects() override;
    bool PlayEffectResource(HMODULE module, const char* name, const char* type, bool loop) override;
    bool PlayEffectFile(const char* path, bool loop) override;
    bool StopBackground() override;
    bool PlayBackgroundResource(HMODULE module, const char* name, const char* type, bool loop) override;
    bool PlayBackgroundFile(const char* path, bool loop) override;
    bool IsBackgroundPlaying() override;
    bool SetEffectVolume(int volume) override;
    int GetEffectVolume() override;
    bool SetBackgroundVolume(int volume) override;
    int GetBackgroundVolume() override;
#ifdef ORVANE_DELETING_DESTRUCTOR_SLOT
    void* DeletingDestructor(unsigned int flags) override;
#endif

    // Destroys every cached record and empties the list.
    void DestroySounds();
    // Writes every playing ring on (CSoundStream::Feed). True while one
    // plays.
    bool FeedStreams(bool wait);

    LONG m_effectVolume;
    LONG m_backgroundVolume;
    IDirectSound* m_directSound;
    IDeviceBatch* m_deviceBatch;  // the device's, where it offers one
    IPlayBounds* m_playBounds;    // likewise
    CDSoundBuffer m_effectChannels[kEffectChannels];
    CDSoundBuffer m_backgroundChannel;
    CArrayTemplate<CDSoundData*, CDSoundData* const&> m_sounds;
    // Held by every call on the channels and by the feeding thread, which
    // runs while a ring plays.
    CFeedLock m_feedLock;
    HANDLE m_feeder;
    bool m_feederRuns;             // under m_feedLock
    std::atomic<bool> m_feederQuits;

private:
    bool FeedChannels(bool wait);  // FeedStreams under the lock
    // Starts the feeding thread unless it runs; under m_feedLock. False
    // when no thread is to be had.
    bool StartFeeder();
    static DWORD WINAPI RunFeeder(LPVOID engine);
    // Releases the buffers (the background first), destroys the cached
    // sounds and releases the device; the engine stays.
    void ReleaseAll();
    // The checks every play starts with, then the lookup; null on failure.
    CDSoundData* FindFileSound(const char* path);
    CDSoundData* FindResourceSound(HMODULE module, const char* name, const char* type);
    // Gives the channel a buffer of the sound: a duplicate of one that a
    // channel holds (this one included), else a new one filled from the
    // record. Empty when the device makes neither.
    void Load(CDSoundBuffer& channel, CDSoundData* sound);
    void PlayEffect(CDSoundData* sound, bool loop);
    void PlayBackground(CDSoundData* sound, bool loop);
};

#endif
