// The engine's lifecycle and its volumes.
#include "orvane.h"

COrvane::COrvane() : m_effectVolume(-10), m_backgroundVolume(-10), m_directSound(nullptr) {}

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
    if (SUCCEEDED(m_directSound->SetCooperativeLevel(window, DSSCL_NORMAL)))
        return true;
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
    // Buffers are released, not stopped: releasing ends their sound.
    auto releaseBuffer = [](CDSoundBuffer& channel) {
        if (channel.m_buffer != nullptr) {
            channel.m_buffer->Release();
            channel.m_buffer = nullptr;
        }
        channel.m_sound = nullptr;
    };
    releaseBuffer(m_backgroundChannel);
    for (CDSoundBuffer& channel : m_effectChannels)
        releaseBuffer(channel);
    DestroySounds();
    if (m_directSound != nullptr) {
        m_directSound->Release();
        m_directSound = nullptr;
    }
}

bool COrvane::SetEffectVolume(int volume)
{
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
    m_backgroundVolume = volume;
    m_backgroundChannel.SetVolume(volume);
    return true;
}

int COrvane::GetBackgroundVolume()
{
    return m_backgroundVolume;
}
