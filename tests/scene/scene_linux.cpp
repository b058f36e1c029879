// Plays each scene through the Linux library (scene_host.h) on OpenAL Soft's
// default device, a sound server here, driven by the server's clock: the
// offset of a silent looping source of this host's, on a device of its own.
// OpenAL Soft mixes each device a period at a time when the server asks for
// it, and what was called before a period is heard from that period's first
// frame on. The server asks every stream for its period at the same moment,
// so the clock's device and the engines' devices mix together: a call made
// just as the clock moves could fall before or after an engine's mix, and
// each call waits for half a period more, well away from both mixes.
// Usage: scene_linux DIR   (the sounds and the answers in DIR)
#include "scene_host.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <stdio.h>
#include <time.h>

#include <vector>

namespace {

void Nap(long microseconds)
{
    const timespec pause = {0, microseconds * 1000};
    nanosleep(&pause, nullptr);
}

// Frames played since Start, from a looping one-second source's offset.
class CDeviceClock {
public:
    bool Start()
    {
        m_device = alcOpenDevice(nullptr);
        m_context = m_device != nullptr ? alcCreateContext(m_device, nullptr) : nullptr;
        if (m_context == nullptr || !alcMakeContextCurrent(m_context))
            return false;
        const std::vector<int16_t> silence(size_t(kSceneRate) * 2, 0);
        alGenBuffers(1, &m_buffer);
        alBufferData(m_buffer, AL_FORMAT_STEREO16, silence.data(), ALsizei(silence.size() * sizeof(int16_t)),
                     ALsizei(kSceneRate));
        alGenSources(1, &m_source);
        alSourcei(m_source, AL_BUFFER, ALint(m_buffer));
        alSourcei(m_source, AL_LOOPING, AL_TRUE);
        alSourcePlay(m_source);
        ALint rate = 0;
        alcGetIntegerv(m_device, ALC_FREQUENCY, 1, &rate);
        if (rate != ALint(kSceneRate))
            fprintf(stderr, "the device plays at %d Hz, not %u\n", rate, kSceneRate);
        return alGetError() == AL_NO_ERROR && rate == ALint(kSceneRate);
    }

    // Half a period after the clock reaches the frame; at once for a frame
    // awaited before, whose period is still under way.
    void AwaitFrame(uint64_t frame)
    {
        if (frame <= m_awaited)
            return;
        while (Frames() < frame)
            Nap(1000);
        Nap(kPeriod * 500000L / kSceneRate);
        m_awaited = frame;
    }

    uint64_t Frames()
    {
        ALint offset = 0;
        alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
        const uint32_t frame = uint32_t(offset);
        if (frame < m_last)
            m_wraps += kSceneRate;
        m_last = frame;
        return m_wraps + frame;
    }

    ~CDeviceClock()
    {
        if (m_source != 0)
            alDeleteSources(1, &m_source);
        if (m_buffer != 0)
            alDeleteBuffers(1, &m_buffer);
        alcMakeContextCurrent(nullptr);
        if (m_context != nullptr)
            alcDestroyContext(m_context);
        if (m_device != nullptr)
            alcCloseDevice(m_device);
    }

private:
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    ALuint m_buffer = 0;
    ALuint m_source = 0;
    uint64_t m_wraps = 0;
    uint32_t m_last = 0;
    uint64_t m_awaited = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    CDeviceClock clock;
    if (!clock.Start()) {
        fprintf(stderr, "cannot open the default device and start the clock\n");
        return 1;
    }
    return scene_host::PlayScenes(CreateOrvane, nullptr, argv[1], clock);
}
