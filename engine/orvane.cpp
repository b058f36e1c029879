// The engine's lifecycle and its volumes.
#include "orvane.h"

COrvane::COrvane()
    : m_effectVolume(-10),
      m_backgroundVolume(-10),
      m_directSound(nullptr),
      m_deviceBatch(nullptr),
      m_playBounds(nullptr),
      m_feeder(nullptr),
      m_feederRuns(false),
      m_feederQuits(false)
{
}

// A host that deletes the engine (slot 13) instead of releasing it must not
// leak its sounds and its device: what Release frees, the destructor frees
// too, if it is still held.
COrvane::~COrvane()
{
    ReleaseAll();
}

#ifdef ORVANE_DELETING_DESTRUCTOR_SLOT
void* COrvane::DeletingDestructor(unsigned int flags)
{
    this->~COrvane();
    if (flags & 1)
        ::operator delete(this);
    return this;
}
#endif

void COrvane::DestroySounds()
{
    for (int i = 0; i < m_sounds.GetSize(); ++i)
        delete m_sounds.GetAt(i);
    m_sounds.RemoveAll();
}

bool COrvane::Initialize(HWND window)
{
    // A second call keeps the device, with its buffers and the sounds they
    // play, and only gives it the new window; a refused window leaves it
    // as it was. One device per engine, however often this is called.
    if (m_directSound != nullptr)
        return SUCCEEDED(m_directSound->SetCooperativeLevel(window, DSSCL_NORMAL));
    if (FAILED(DirectSoundCreate(nullptr, &m_directSound, nullptr)) || m_directSound == nullptr) {
        m_directSound = nullptr;
        return false;
    }
    if (SUCCEEDED(m_directSound->SetCooperativeLevel(window, DSSCL_NORMAL))) {
        void* batch = nullptr;
        if (SUCCEEDED(m_directSound->QueryInterface(kDeviceBatchId, &batch)))
            m_deviceBatch = static_cast<IDeviceBatch*>(batch);
        void* bounds = nullptr;
        if (SUCCEEDED(m_directSound->QueryInterface(kPlayBoundsId, &bounds)))
            m_playBounds = static_cast<IPlayBounds*>(bounds);
        return true;
    }
    m_directSound->Release();
    m_directSound = nullptr;
    return false;
}

void COrvane::Release()
{
    ReleaseAll();
    delete this;
}

void COrvane::ReleaseAll()
{
    if (m_feeder != nullptr) {
        m_feederQuits = true;
        WaitForSingleObject(m_feeder, INFINITE);
        CloseHandle(m_feeder);
        m_feeder = nullptr;
        m_feederRuns = false;
        m_feederQuits = false;
    }
    // Buffers are released, not stopped: releasing ends their sound.
    m_backgroundChannel.Empty();
    for (CDSoundBuffer& channel : m_effectChannels)
        channel.Empty();
    DestroySounds();  // each waits for its decode, if it goes on
    if (m_deviceBatch != nullptr) {
        m_deviceBatch->Release();
        m_deviceBatch = nullptr;
    }
    if (m_playBounds != nullptr) {
        m_playBounds->Release();
        m_playBounds = nullptr;
    }
    if (m_directSound != nullptr) {
        m_directSound->Release();
        m_directSound = nullptr;
    }
}

bool COrvane::FeedStreams(bool wait)
{
    CFeedHold hold(m_feedLock);
    return FeedChannels(wait);
}

bool COrvane::FeedChannels(bool wait)
{
    bool playing = m_backgroundChannel.Feed(wait);
    for (CDSoundBuffer& channel : m_effectChannels)
        playing = channel.Feed(wait) || playing;
    return playing;
}

bool COrvane::StartFeeder()
{
    if (m_feederRuns)
        return true;
    if (m_feeder != nullptr) {
        // It has stopped, or is about to: it touches nothing more.
        WaitForSingleObject(m_feeder, INFINITE);
        CloseHandle(m_feeder);
    }
    m_feeder = CreateThread(nullptr, 0, RunFeeder, this, 0, nullptr);
    m_feederRuns = m_feeder != nullptr;
    return m_feederRuns;
}

DWORD WINAPI COrvane::RunFeeder(LPVOID parameter)
{
    // At once, then every 10 ms: a ring holds two seconds, written a second
    // and a half ahead; every millisecond while a ring waits for its sound's
    // start, which the decode has within about one. It stops when no ring
    // plays, under the lock, so that a ring started meanwhile starts it again.
    auto* engine = static_cast<COrvane*>(parameter);
    while (!engine->m_feederQuits) {
        bool waiting = false;
        {
            CFeedHold hold(engine->m_feedLock);
            if (!engine->FeedChannels(false)) {
                engine->m_feederRuns = false;
                break;
            }
            waiting = engine->m_backgroundChannel.m_waiting;
            for (const CDSoundBuffer& channel : engine->m_effectChannels)
                waiting = waiting || channel.m_waiting;
        }
        Sleep(waiting ? 1 : 10);
    }
    return 0;
}

bool COrvane::SetEffectVolume(int volume)
{
    CFeedHold hold(m_feedLock);
    m_effectVolume = volume;
    for (CDSoundBuffer& channel : m_effectChannels)
        channel.SetVolume(volume);
    return true;
}

int COrvane::GetEffectVolume()
{
    return m_effectVolume;
}

bool COrvane::SetBackgroundVolume(int volume)
{
    CFeedHold hold(m_feedLock);
    m_backgroundVolume = volume;
    m_backgroundChannel.SetVolume(volume);
    return true;
}

int COrvane::GetBackgroundVolume()
{
    return m_backgroundVolume;
}
