// An engine on a loopback device: time passes only when the test renders.
#ifndef ORVANE_TEST_LOOPBACK_ENGINE_H
#define ORVANE_TEST_LOOPBACK_ENGINE_H

#include "engine/orvane.h"
#include "platform/al_device.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

#include <orvane_loopback.h>

#include <dirent.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

constexpr DWORD kOutputRate = 44100;
// A gain change ramps over one mixed block: levels are read after it.
constexpr DWORD kSettleFrames = 4096;

// Any non-null handle stands for a window here.
inline HWND TestWindow()
{
    return reinterpret_cast<HWND>(0x1);
}

// A 16-bit stereo WAVE image holding a constant level on each side: mixing
// and gains show as exact sums and products of these levels.
inline Bytes LevelWave(size_t frames, int16_t left, int16_t right, uint32_t rate = kOutputRate)
{
    Bytes pcm;
    for (size_t i = 0; i < frames; ++i) {
        PutLittleEndian(pcm, uint16_t(left), 2);
        PutLittleEndian(pcm, uint16_t(right), 2);
    }
    return RiffBuilder().Fmt(2, rate, 16).Chunk("data", pcm).Build();
}

struct Level {
    float left;
    float right;
};

class LoopbackEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        OrvaneSelectLoopback(kOutputRate, ORVANE_SAMPLES_FLOAT32);
        m_engine = static_cast<COrvane*>(CreateOrvane());
        ASSERT_NE(m_engine, nullptr);
        ASSERT_TRUE(m_engine->Initialize(TestWindow()));
    }

    void TearDown() override
    {
        if (m_engine != nullptr)
            m_engine->Release();
        OrvaneSelectLoopback(0, ORVANE_SAMPLES_FLOAT32);
    }

    // Renders frames and returns them, two samples a frame.
    std::vector<float> Render(DWORD frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_TRUE(OrvaneRenderEngine(m_engine, out.data(), frames));
        return out;
    }

    // Renders frames and returns the level of the last one.
    Level LevelAfter(DWORD frames)
    {
        std::vector<float> out = Render(frames);
        return {out[out.size() - 2], out[out.size() - 1]};
    }

    std::string Sound(const std::string& name, const Bytes& image) { return m_dir.Write(name, image); }

    TempDir m_dir;
    COrvane* m_engine = nullptr;
};

// A loopback engine on buffers that hand out OpenAL's own storage (true)
// and on buffers that upload (false).
class MapBufferEngine : public LoopbackEngine, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        al_layer::AllowMapBuffer(GetParam());
        LoopbackEngine::SetUp();
    }
    void TearDown() override
    {
        LoopbackEngine::TearDown();
        al_layer::AllowMapBuffer(true);
    }
};

// The threads this process runs.
inline int CountThreads()
{
    int threads = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* task = readdir(tasks))
            threads += task->d_name[0] != '.';
        closedir(tasks);
    }
    return threads;
}

#endif
