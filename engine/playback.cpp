// The play, stop and query operations, and the choice of channel.
#include "../cache/sound_lookup.h"
#include "../loading/decode_job.h"
#include "../loading/held_sound.h"
#include "orvane.h"

#include <string.h>

namespace {

// Plays what find gives; false when it gives no sound. No exception may
// reach a host built by another compiler: a play that runs out of memory
// fails, and what it made is already destroyed on the way out.
template <class Find, class Play>
bool PlayFound(Find find, Play play)
{
    try {
        CDSoundData* sound = find();
        if (sound == nullptr)
            return false;
        play(sound);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

CDSoundData* COrvane::FindFileSound(const char* path)
{
    if (m_directSound == nullptr || path == nullptr || path[0] == '\0')
        return nullptr;
    return FindOrLoadSound(nullptr, path, this, nullptr);
}

CDSoundData* COrvane::FindResourceSound(HMODULE module, const char* name, const char* type)
{
    if (m_directSound == nullptr || name == nullptr)
        return nullptr;
    char nameId[kResourceIdTextSize];
    char typeId[kResourceIdTextSize];
    name = ResourceText(name, nameId);
    if (name[0] == '\0')
        return nullptr;
    if (type != nullptr)
        type = ResourceText(type, typeId);  // RT_RCDATA is "#10"
    char typeBuffer[kTextBufferSize];
    memset(typeBuffer, 0, sizeof typeBuffer);
    strcpy(typeBuffer, "WAVE");
    // A type too long for the buffer would be cut into another type.
    if (type != nullptr && type[0] != '\0' && FormatText(typeBuffer, kTextBufferSize, "%s", type) < 0)
        return nullptr;
    return FindOrLoadSound(module, name, this, typeBuffer);
}

void COrvane::Load(CDSoundBuffer& channel, CDSoundData* sound)
{
    // A ring fed by the feeding thread; false, with the channel empty, where
    // the device makes no ring or no thread is to be had.
    auto streamed = [&] {
        if (channel.Stream(m_directSound, sound) && StartFeeder())
            return true;
        channel.Empty();
        return false;
    };
    // A sound held compressed, or too long for one device buffer, plays
    // from a ring on every play. A device that makes no ring plays a held
    // sound that fits one buffer from the sound decoded whole, as it would
    // have been below the bound.
    if (PlaysFromRings(sound) || sound->m_pcmSize > DSBSIZE_MAX) {
        if (streamed() || !PlaysFromRings(sound) || HeldCapacity(sound) > DSBSIZE_MAX || !DecodeHeldWhole(sound))
            return;
    }
    // A sound whose decode goes on is heard at once from a ring; without
    // one, once its decode is done. Its end is waited for with the lock let
    // go between looks, so that other rings are fed meanwhile; a ring's
    // feed may end the decode (FinishDecode), only ever under the lock.
    if (!DecodeDone(sound)) {
        if (streamed())
            return;
        if (m_deviceBatch != nullptr)
            m_deviceBatch->Flush();  // what was stopped is not heard meanwhile
        while (!DecodeDone(sound)) {
            m_feedLock.Leave();
            Sleep(1);
            m_feedLock.Enter();
        }
    }
    FinishDecode(sound);
    // A replay costs the same whatever the sound's length: a channel that
    // holds the sound plays its own buffer again, and another shares the
    // samples of a channel that holds it. A sound no channel holds any more
    // was let go with its last buffer, and is filled afresh.
    if (channel.m_sound == sound && channel.Keep(sound->m_format, sound->m_pcm, sound->m_pcmSize))
        return;
    CDSoundBuffer* holder = m_backgroundChannel.m_sound == sound ? &m_backgroundChannel : nullptr;
    for (CDSoundBuffer& candidate : m_effectChannels)
        if (holder == nullptr && candidate.m_sound == sound)
            holder = &candidate;
    if (holder != nullptr && holder->m_buffer != nullptr &&
        channel.Duplicate(m_directSound, *holder, sound->m_format, sound->m_pcm, sound->m_pcmSize))
        return;
    if (channel.Create(m_directSound, sound->m_format, sound->m_pcm, sound->m_pcmSize))
        channel.m_sound = sound;
}

void COrvane::PlayEffect(CDSoundData* sound, bool loop)
{
    CFeedHold hold(m_feedLock);
    CDeviceCalls calls(m_deviceBatch);
    // The first channel that is not playing; channel 0 when all ten are.
    // Where the device tells until when a buffer plays, a channel played
    // before that is not asked.
    const uint64_t now = m_playBounds != nullptr ? m_playBounds->Now() : CDSoundBuffer::kTimeUnknown;
    CDSoundBuffer* channel = nullptr;
    for (CDSoundBuffer& candidate : m_effectChannels) {
        if (!candidate.IsPlaying(now)) {
            channel = &candidate;
            break;
        }
    }
    if (channel == nullptr) {
        channel = &m_effectChannels[0];
        channel->StopPlaying();
    }
    Load(*channel, sound);
    if (channel->m_buffer != nullptr && channel->Play(loop, m_effectVolume) && m_playBounds != nullptr)
        channel->m_playsUntil = m_playBounds->PlaysUntil(channel->m_buffer);
}

void COrvane::PlayBackground(CDSoundData* sound, bool loop)
{
    CFeedHold hold(m_feedLock);
    CDeviceCalls calls(m_deviceBatch);
    if (m_backgroundChannel.IsPlaying())
        m_backgroundChannel.StopPlaying();
    Load(m_backgroundChannel, sound);
    m_backgroundChannel.Play(loop, m_backgroundVolume);
}

bool COrvane::PlayEffectResource(HMODULE module, const char* name, const char* type, bool loop)
{
    return PlayFound([&] { return FindResourceSound(module, name, type); },
                     [&](CDSoundData* sound) { PlayEffect(sound, loop); });
}

bool COrvane::PlayEffectFile(const char* path, bool loop)
{
    return PlayFound([&] { return FindFileSound(path); }, [&](CDSoundData* sound) { PlayEffect(sound, loop); });
}

bool COrvane::PlayBackgroundResource(HMODULE module, const char* name, const char* type, bool loop)
{
    return PlayFound([&] { return FindResourceSound(module, name, type); },
                     [&](CDSoundData* sound) { PlayBackground(sound, loop); });
}

bool COrvane::PlayBackgroundFile(const char* path, bool loop)
{
    return PlayFound([&] { return FindFileSound(path); }, [&](CDSoundData* sound) { PlayBackground(sound, loop); });
}

bool COrvane::StopAllEffects()
{
    CFeedHold hold(m_feedLock);
    for (CDSoundBuffer& channel : m_effectChannels)
        channel.Stop();
    return true;
}

bool COrvane::StopBackground()
{
    CFeedHold hold(m_feedLock);
    return m_backgroundChannel.Stop();
}

bool COrvane::IsBackgroundPlaying()
{
    CFeedHold hold(m_feedLock);
    return m_backgroundChannel.IsPlaying();
}
