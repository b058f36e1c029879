// A buffer made without DSBCAPS_STATIC, looping while it is written ahead of
// its play cursor in small pieces (as a long sound is streamed), must render
// exactly what one static buffer holding the whole sound renders; and its
// cursors must tell where the mixer is.
#include "support/loopback_engine.h"

#include "platform/al_device.h"
#include "platform/loopback_device.h"

#include <dsound.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <vector>

namespace {

constexpr DWORD kStaticFlags = DSBCAPS_STATIC | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME;
constexpr DWORD kRingFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME;

WAVEFORMATEX Format(WORD channels, DWORD rate, WORD bits)
{
    // Bytes per frame over all channels: 24-bit stereo gives 2 * 24 / 8 = 6. The cursor arithmetic
    // below counts in bytes and converts frames with this value.
    WORD align = WORD(channels * bits / 8);
    return {WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

// A loopback device made with or without the map-buffer extension.
class LoopbackDevice {
public:
    explicit LoopbackDevice(bool mapBuffer)
    {
        // Both selections are process-wide and come before DirectSoundCreate, since they decide
        // what kind of device it makes.
        al_layer::AllowMapBuffer(mapBuffer);
        OrvaneSelectLoopback(kOutputRate, ORVANE_SAMPLES_FLOAT32);
        EXPECT_EQ(DirectSoundCreate(nullptr, &m_device, nullptr), DS_OK);
    }
    ~LoopbackDevice()
    {
        // Buffers go before the device that made them. The two global selections are undone last,
        // or a later test in this process would inherit this one's.
        for (IDirectSoundBuffer* buffer : m_buffers)
            buffer->Release();
        if (m_device != nullptr)
            m_device->Release();
        OrvaneSelectLoopback(0, ORVANE_SAMPLES_FLOAT32);
        al_layer::AllowMapBuffer(true);
    }
    LoopbackDevice(const LoopbackDevice&) = delete;
    LoopbackDevice& operator=(const LoopbackDevice&) = delete;

    HRESULT Create(const WAVEFORMATEX& format, DWORD bytes, DWORD flags, IDirectSoundBuffer** buffer)
    {
        DSBUFFERDESC desc = {};
        desc.dwSize = sizeof desc;
        desc.dwFlags = flags;
        desc.dwBufferBytes = bytes;
        desc.lpwfxFormat = const_cast<WAVEFORMATEX*>(&format);
        *buffer = nullptr;
        HRESULT result = m_device->CreateSoundBuffer(&desc, buffer, nullptr);
        // The device object keeps the reference and releases it in its destructor, so callers must
        // not release a buffer, and may reuse their pointer variable for the next one.
        if (*buffer != nullptr)
            m_buffers.push_back(*buffer);
        return result;
    }

    void Render(std::vector<float>& out, DWORD frames)
    {
        // An index, not a pointer, because resize may move the samples. Two floats are appended
        // per frame, one for each side.
        const size_t at = out.size();
        out.resize(at + size_t(frames) * 2);
        EXPECT_TRUE(OrvaneRenderLoopback(m_device, out.data() + at, frames));
    }

private:
    IDirectSound* m_device = nullptr;
    std::vector<IDirectSoundBuffer*> m_buffers;
};

// Render blocks of uneven sizes, as a host's callbacks may ask.
constexpr DWORD kBlocks[] = {777, 1024, 313, 2048};

// Renders frames in the blocks above, calling between() before each.
template <typename Between>
std::vector<float> RenderInBlocks(LoopbackDevice& device, DWORD frames, Between between)
{
    std::vector<float> out;
    for (size_t i = 0; out.size() / 2 < frames; ++i) {
        // between() gets the frames rendered so far: 0, 777, 1801, 2114, 4162 and so on. The last
        // block is cut to what remains, so the result holds exactly the frames asked for.
        between(DWORD(out.size() / 2));
        device.Render(out, std::min<DWORD>(kBlocks[i % 4], frames - DWORD(out.size() / 2)));
    }
    return out;
}

// Distinct bytes, so that a frame played from the wrong place shows.
Bytes Noise(size_t bytes)
{
    Bytes out(bytes);
    // The fixed seed gives the same bytes on every run. The top byte is taken because the low bits
    // of such a generator repeat after short periods.
    uint32_t state = 12345;
    for (BYTE& b : out) {
        state = state * 1664525u + 1013904223u;
        b = BYTE(state >> 24);
    }
    return out;
}

// The reference rendering: the whole sound is copied in before playing, and it plays without
// looping, so the frames after its end are silent.
std::vector<float> PlayedStatic(bool mapBuffer, const WAVEFORMATEX& format, const Bytes& sound, DWORD frames)
{
    LoopbackDevice device(mapBuffer);
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(device.Create(format, DWORD(sound.size()), kStaticFlags, &buffer), DS_OK);
    void* region;
    DWORD size;
    EXPECT_EQ(buffer->Lock(0, 0, &region, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    memcpy(region, sound.data(), size);
    EXPECT_EQ(buffer->Unlock(region, size, nullptr, 0), DS_OK);
    buffer->Play(0, 0, 0);
    return RenderInBlocks(device, frames, [](DWORD) {});
}

// The sound through a ring of ringFrames, written in pieces of pieceFrames
// from the last write up to the play cursor before each render block, then
// silence; checks the cursors against the frames rendered on the way.
std::vector<float> PlayedThroughRing(const WAVEFORMATEX& format, const Bytes& sound, DWORD ringFrames,
                                     DWORD pieceFrames, DWORD frames)
{
    // Mapping must be allowed here: without it a ring buffer is refused, as
    // IsRefusedWithoutStorageWrittenInPlace checks.
    LoopbackDevice device(true);
    const DWORD align = format.nBlockAlign;
    const DWORD size = ringFrames * align;
    IDirectSoundBuffer* ring = nullptr;
    EXPECT_EQ(device.Create(format, size, kRingFlags, &ring), DS_OK);
    if (ring == nullptr)
        return {};
    // 8-bit PCM is unsigned with its middle at 128; the wider formats are signed and rest at 0.
    const BYTE silence = format.wBitsPerSample == 8 ? 128 : 0;
    // Bytes written since the start, not wrapped at the ring's size. Once it passes the end of the
    // sound, silence is written, which also overwrites old sound that the loop would repeat.
    size_t streamed = 0;
    DWORD writeAt = 0;
    // An ASSERT that fails in this lambda leaves the lambda and not the test, so rendering goes on
    // with the failure recorded.
    auto write = [&](DWORD bytes) {
        while (bytes > 0) {
            const DWORD piece = std::min(bytes, pieceFrames * align);
            void* audio[2] = {};
            DWORD count[2] = {};
            // A piece that crosses the ring's end comes back as two regions, the second starting
            // at the ring's first byte. Otherwise the second count is 0 and the loop below leaves
            // its pointer alone.
            ASSERT_EQ(ring->Lock(writeAt, piece, &audio[0], &count[0], &audio[1], &count[1], 0), DS_OK);
            ASSERT_EQ(count[0] + count[1], piece);
            for (int r = 0; r < 2; ++r)
                for (DWORD i = 0; i < count[r]; ++i, ++streamed)
                    static_cast<BYTE*>(audio[r])[i] = streamed < sound.size() ? sound[streamed] : silence;
            ASSERT_EQ(ring->Unlock(audio[0], count[0], audio[1], count[1]), DS_OK);
            writeAt = (writeAt + piece) % size;
            bytes -= piece;
        }
    };
    // Half the ring, one second of sound for the rings used here, must be in place before Play, as
    // the first block is mixed from it.
    write(size / 2);
    EXPECT_EQ(ring->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // 10 ms in whole frames, rounded up: 441 frames at 44100, and (22050 + 99) / 100 = 221 at
    // 22050.
    const DWORD lead = (format.nSamplesPerSec + 99) / 100 * align;
    return RenderInBlocks(device, frames, [&](DWORD rendered) {
        // Started at 1, so a call that leaves them unset fails the first check, where play must be
        // 0.
        DWORD play = 1, cursor = 1;
        ASSERT_EQ(ring->GetCurrentPosition(&play, &cursor), DS_OK);
        // The rates below are equal or in a ratio of 1 to 2: the source's
        // frame is exact.
        const uint64_t sourceFrames = uint64_t(rendered) * format.nSamplesPerSec / kOutputRate;
        // The expected position grows without wrapping in 64 bits and is then reduced to the ring.
        // At half rate, 777 rendered frames are 388 source frames, or byte 776 in 16-bit mono.
        ASSERT_EQ(play, sourceFrames * align % size) << "after " << rendered << " frames";
        ASSERT_EQ(cursor, (play + lead) % size);
        // Refills what has been played since the last write; adding size keeps the unsigned
        // difference from going below 0. The first call fills the other half, and after 777 frames
        // of 16-bit mono at the output rate 1554 bytes follow, as pieces of 1426 and 128. A
        // difference of 0 is taken as a full ring, which holds because a block is far shorter than
        // the ring.
        write((play + size - writeAt) % size);
    });
}

TEST(RingBuffer, WrittenAheadWhileItLoopsRendersAsOneStaticBuffer)
{
    struct Case {
        const char* why;
        WAVEFORMATEX format;
    } cases[] = {
        {"16-bit mono, converted in place", Format(1, kOutputRate, 16)},
        {"16-bit stereo, written in place", Format(2, kOutputRate, 16)},
        {"8-bit mono, converted in place", Format(1, kOutputRate, 8)},
        {"24-bit stereo, converted in place", Format(2, kOutputRate, 24)},
        {"16-bit mono at half the output rate, resampled", Format(1, kOutputRate / 2, 16)},
    };
    for (const Case& c : cases) {
        const DWORD rate = c.format.nSamplesPerSec;
        const DWORD ringFrames = 2 * rate;
        // More than two and a half rings of sound, then some silence.
        const Bytes sound = Noise(size_t(ringFrames) * 26 / 10 * c.format.nBlockAlign);
        // The sound's length in output frames, so the half-rate case doubles its count. The 5000
        // extra frames show that both renderings fall silent at the same sample.
        const DWORD frames = DWORD(uint64_t(sound.size() / c.format.nBlockAlign) * kOutputRate / rate) + 5000;
        // 713 frames do not divide the ring's length, so pieces can straddle its end.
        const std::vector<float> ring = PlayedThroughRing(c.format, sound, ringFrames, 713, frames);
        for (bool mapBuffer : {true, false}) {
            const std::vector<float> whole = PlayedStatic(mapBuffer, c.format, sound, frames);
            // std::mismatch reads as many samples from the second range as the first has, so the
            // sizes must agree first.
            ASSERT_EQ(ring.size(), whole.size()) << c.why;
            const auto differ = std::mismatch(ring.begin(), ring.end(), whole.begin());
            // The samples must be equal bit for bit, without tolerance. The message reads
            // *differ.first only when the check fails, so the end iterator is not dereferenced.
            EXPECT_TRUE(differ.first == ring.end())
                << c.why << (mapBuffer ? ", mapped" : ", uploaded") << ": first differs at sample "
                << (differ.first - ring.begin()) << ", " << *differ.first << " against " << *differ.second;
        }
    }
}

TEST(RingBuffer, IsRefusedWithoutStorageWrittenInPlace)
{
    const WAVEFORMATEX formats[] = {Format(1, kOutputRate, 16), Format(2, kOutputRate, 16), Format(1, 22050, 8)};
    for (bool mapBuffer : {true, false}) {
        LoopbackDevice device(mapBuffer);
        for (const WAVEFORMATEX& format : formats) {
            IDirectSoundBuffer* buffer = nullptr;
            // A refusal must also leave the pointer null. The static buffer made next on the same
            // device shows that the refusal did it no harm.
            EXPECT_EQ(device.Create(format, 4000, kRingFlags, &buffer), mapBuffer ? DS_OK : DSERR_UNSUPPORTED);
            EXPECT_EQ(buffer != nullptr, mapBuffer);
            EXPECT_EQ(device.Create(format, 4000, kStaticFlags, &buffer), DS_OK) << "static buffers play either way";
        }
    }
}

// The parameter tells whether the device may use the map-buffer extension.
class Cursors : public ::testing::TestWithParam<bool> {};

// The play cursor as DirectSound reports it, whichever storage is under it.
TEST_P(Cursors, FollowPlayPauseSetPositionAndTheEnd)
{
    LoopbackDevice device(GetParam());
    const WAVEFORMATEX format = Format(1, kOutputRate, 16);
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(device.Create(format, 20000, kStaticFlags, &buffer), DS_OK);
    void* region;
    DWORD size;
    ASSERT_EQ(buffer->Lock(0, 0, &region, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    memset(region, 0, size);
    ASSERT_EQ(buffer->Unlock(region, size, nullptr, 0), DS_OK);

    DWORD play = 1, write = 1;
    // At least one cursor must be asked for; either one alone is accepted, as the calls below
    // show.
    EXPECT_EQ(buffer->GetCurrentPosition(nullptr, nullptr), DSERR_INVALIDPARAM);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u) << "stopped: the write cursor is the play cursor";
    buffer->SetCurrentPosition(1000);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 1000u) << "set while stopped";

    std::vector<float> out;
    buffer->Play(0, 0, 0);
    device.Render(out, 3000);
    ASSERT_EQ(buffer->GetCurrentPosition(nullptr, &write), DS_OK);
    // Play starts from the position set, not from 0: 1000 + 6000 bytes played + 882 bytes of lead
    // = 7882.
    EXPECT_EQ(write, 1000u + 3000 * 2 + 441 * 2) << "10 ms past the play cursor while playing";
    buffer->Stop();
    device.Render(out, 1000);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 1000u + 3000 * 2) << "paused where it was";
    EXPECT_EQ(write, play);
    // Resumes at byte 7000. The 13000 bytes left are 6500 frames, so 10000 rendered frames run
    // past the end; the buffer then stops by itself and both cursors return to 0.
    buffer->Play(0, 0, 0);
    device.Render(out, 10000);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 0u) << "at 0 after a play to the end";
    EXPECT_EQ(write, 0u);
}

INSTANTIATE_TEST_SUITE_P(MappedAndUploaded, Cursors, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Mapped" : "Uploaded"; });

}  // namespace
