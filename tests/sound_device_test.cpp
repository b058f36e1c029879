// The DirectSound-shaped device on OpenAL: what a caller can tell of it must
// match DirectSound, whether its buffers write OpenAL's own storage (the
// map-buffer extension: in place, or converted into it at Unlock) or memory
// of their own that Unlock uploads.
#include "support/loopback_engine.h"

#include "platform/al_device.h"
#include "platform/al_storage.h"
#include "platform/loopback_device.h"

#include <dsound.h>

#include <math.h>

#include <vector>

namespace {

// Each test of this fixture runs twice, with the map-buffer extension allowed and without it, and
// has to give the same answers unless it looks at GetParam itself.
class Device : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // Both choices are made before DirectSoundCreate, so that the device made next is a
        // loopback one. It plays to no sound card and moves on only when OrvaneRenderLoopback asks
        // for frames, which makes positions exact.
        al_layer::AllowMapBuffer(GetParam());
        OrvaneSelectLoopback(kOutputRate, ORVANE_SAMPLES_FLOAT32);
        ASSERT_EQ(DirectSoundCreate(nullptr, &m_device, nullptr), DS_OK);
        ASSERT_EQ(m_device->SetCooperativeLevel(TestWindow(), DSSCL_NORMAL), DS_OK);
    }
    void TearDown() override
    {
        // Buffers go before the device that made them. A test that releases one of these itself
        // has to take it out of m_buffers, or it is released twice. The two settings are not the
        // fixture's own, so they are put back for later tests.
        for (IDirectSoundBuffer* buffer : m_buffers)
            buffer->Release();
        m_device->Release();
        OrvaneSelectLoopback(0, ORVANE_SAMPLES_FLOAT32);
        al_layer::AllowMapBuffer(true);
    }

    // Keeps what it makes for TearDown to release, so callers need not. After a refusal the
    // caller's pointer is set to null and nothing is kept.
    HRESULT Create(const WAVEFORMATEX* format, DWORD bytes, IDirectSoundBuffer** buffer = nullptr,
                   DWORD flags = DSBCAPS_STATIC | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME)
    {
        DSBUFFERDESC desc = {};
        desc.dwSize = sizeof desc;
        desc.dwFlags = flags;
        desc.dwBufferBytes = bytes;
        desc.lpwfxFormat = const_cast<WAVEFORMATEX*>(format);
        IDirectSoundBuffer* made = nullptr;
        HRESULT result = m_device->CreateSoundBuffer(&desc, &made, nullptr);
        if (made != nullptr)
            m_buffers.push_back(made);
        if (buffer != nullptr)
            *buffer = made;
        return result;
    }

    // A buffer of the format holding bytes, started once at full volume.
    IDirectSoundBuffer* Start(const WAVEFORMATEX& format, const Bytes& pcm)
    {
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(Create(&format, DWORD(pcm.size()), &buffer), DS_OK);
        if (buffer == nullptr)
            return nullptr;
        void* region;
        DWORD size;
        // The region can be larger than the PCM when the buffer is rounded up to whole frames.
        // Only the PCM's bytes are copied, but the whole region is given back.
        EXPECT_EQ(buffer->Lock(0, 0, &region, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        memcpy(region, pcm.data(), pcm.size());
        EXPECT_EQ(buffer->Unlock(region, size, nullptr, 0), DS_OK);
        buffer->SetVolume(0);
        buffer->Play(0, 0, 0);
        return buffer;
    }

    // Returns the last stereo frame rendered. Rendering moves the playing buffers on, so calls add
    // up: 9000 and then 2000 frames read the level at frame 11000. At least one frame must be
    // asked for, as an empty block has no last frame.
    Level LevelAfter(DWORD frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_TRUE(OrvaneRenderLoopback(m_device, out.data(), frames));
        return {out[out.size() - 2], out[out.size() - 1]};
    }

    IDirectSound* m_device = nullptr;
    std::vector<IDirectSoundBuffer*> m_buffers;
};

WAVEFORMATEX Format(WORD tag, WORD channels, DWORD rate, WORD bits, WORD cbSize = 0)
{
    // Two channels of 16 bits give a block of 4 bytes. The division cuts off: 4 bits mono gives 0
    // and 12 bits mono gives 1, which is what the refused cases pass on.
    WORD align = WORD(channels * bits / 8);
    return {tag, channels, rate, rate * align, align, bits, cbSize};
}

// WAVE_FORMAT_EXTENSIBLE: the 18-byte header, then valid bits, channel mask
// and the subformat GUID.
struct Extensible {
    // The extra part has to begin right at byte 18. Its 22 bytes are 2 of valid bits, 4 of channel
    // mask and 16 of GUID.
    WAVEFORMATEX format;
    BYTE extra[22];
};

// cbSize can be set apart from the bytes really present, so that a header can claim too short an
// extension.
Extensible MakeExtensible(WORD channels, WORD bits, BYTE subtype, WORD cbSize = 22)
{
    Extensible e = {Format(0xFFFE, channels, 44100, bits, cbSize), {}};
    e.extra[0] = BYTE(bits);
    const BYTE guid[16] = {subtype, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    // Six bytes into the extra part is byte 24 of the whole. The channel mask before it stays
    // zero.
    memcpy(e.extra + 6, guid, 16);
    return e;
}

TEST_P(Device, AcceptsAndRefusesFormatsAsDirectSoundDoes)
{
    struct Case {
        const char* why;
        WAVEFORMATEX format;
        DWORD bytes;
        HRESULT expected;
    } cases[] = {
        {"8-bit mono", Format(1, 1, 22050, 8), 100, DS_OK},
        {"16-bit stereo", Format(1, 2, 44100, 16), 100, DS_OK},
        {"24-bit", Format(1, 2, 48000, 24), 96, DS_OK},
        {"32-bit integer", Format(1, 1, 48000, 32), 96, DS_OK},
        {"32-bit float", Format(3, 2, 48000, 32), 96, DS_OK},
        {"quad", Format(1, 4, 44100, 16), 96, DS_OK},
        {"5.1", Format(1, 6, 44100, 16), 96, DS_OK},
        {"7.1", Format(1, 8, 44100, 16), 96, DS_OK},
        {"ADPCM", Format(2, 1, 22050, 4), 96, DSERR_UNSUPPORTED},
        {"no channels", Format(1, 0, 22050, 16), 96, DSERR_INVALIDPARAM},
        {"rate 0", Format(1, 1, 0, 16), 96, DSERR_INVALIDPARAM},
        {"12 bits", Format(1, 1, 22050, 12), 96, DSERR_INVALIDPARAM},
        {"block align disagrees", {1, 2, 22050, 88200, 2, 16, 0}, 96, DSERR_INVALIDPARAM},
        // Found by fuzzing: channels x bits overflowed an int.
        {"65535 channels of 64032 bits", {1, 65535, 22050, 0, 0xFFFF, 64032, 0}, 96, DSERR_INVALIDPARAM},
        {"no bytes", Format(1, 1, 22050, 16), 0, DSERR_INVALIDPARAM},
        {"3 channels", Format(1, 3, 22050, 16), 96, DSERR_BADFORMAT},
        {"9 channels", Format(1, 9, 22050, 16), 90, DSERR_BADFORMAT},
        {"64-bit float", Format(3, 1, 22050, 64), 96, DSERR_BADFORMAT},
    };
    // The refusals fall into three kinds: a tag that is not handled, a header that contradicts
    // itself or is empty, and a sound header whose layout has no match. The size for 9 channels is
    // 90 because a frame there takes 18 bytes, so the byte count is not at fault.
    for (const Case& c : cases)
        EXPECT_EQ(Create(&c.format, c.bytes), c.expected) << c.why;

    Extensible pcm = MakeExtensible(2, 16, 1), floats = MakeExtensible(2, 32, 3);
    // An extension of 21 bytes is one short of the 22 needed and makes the header invalid. A
    // complete one with subtype 2 is refused just as the plain tag 2 is.
    Extensible shortExtra = MakeExtensible(2, 16, 1, 21), other = MakeExtensible(2, 16, 2);
    EXPECT_EQ(Create(&pcm.format, 64), DS_OK);
    EXPECT_EQ(Create(&floats.format, 64), DS_OK);
    EXPECT_EQ(Create(&shortExtra.format, 64), DSERR_INVALIDPARAM);
    EXPECT_EQ(Create(&other.format, 64), DSERR_UNSUPPORTED);
}

TEST_P(Device, SamplesReachTheOutputAtTheirLevel)
{
    // Mono plays at full level on both sides; every depth to the same level.
    Bytes mono16, stereo16, stereo8, mono24, float32, floatStereo;
    // Constant samples, so the level does not depend on the exact frame. At 16 bits 8192 / 32768
    // is 0.25 and -4096 gives -0.125; at 8 bits the middle is 128, so 160 gives 32 / 128 = 0.25
    // and 64 gives -0.5; at 24 bits 0x200000 / 0x800000 is 0.25.
    for (int i = 0; i < 8000; ++i) {
        PutLittleEndian(mono16, uint16_t(8192), 2);
        PutLittleEndian(stereo16, uint16_t(8192), 2);
        PutLittleEndian(stereo16, uint16_t(-4096), 2);
        stereo8.push_back(128 + 32);
        stereo8.push_back(128 - 64);
        PutLittleEndian(mono24, 0x200000u, 3);
        float value = -0.125f;
        uint32_t bits;
        // Copies the float's bit pattern, since PutLittleEndian takes an integer.
        memcpy(&bits, &value, 4);
        PutLittleEndian(float32, bits, 4);
        PutLittleEndian(floatStereo, bits, 4);
        PutLittleEndian(floatStereo, bits, 4);
    }
    struct Case {
        const char* why;
        WAVEFORMATEX format;
        const Bytes& pcm;
        float left, right;
    } cases[] = {
        {"16-bit mono", Format(1, 1, kOutputRate, 16), mono16, 0.25f, 0.25f},
        {"8-bit stereo", Format(1, 2, kOutputRate, 8), stereo8, 0.25f, -0.5f},
        {"24-bit mono", Format(1, 1, kOutputRate, 24), mono24, 0.25f, 0.25f},
        {"float mono", Format(3, 1, kOutputRate, 32), float32, -0.125f, -0.125f},
        {"16-bit stereo", Format(1, 2, kOutputRate, 16), stereo16, 0.25f, -0.125f},
        {"float stereo", Format(3, 2, kOutputRate, 32), floatStereo, -0.125f, -0.125f},
    };
    for (const Case& c : cases) {
        IDirectSoundBuffer* buffer = Start(c.format, c.pcm);
        ASSERT_NE(buffer, nullptr) << c.why;
        Level level = LevelAfter(kSettleFrames);
        EXPECT_FLOAT_EQ(level.left, c.left) << c.why;
        EXPECT_FLOAT_EQ(level.right, c.right) << c.why;
        // The buffers are released only in TearDown, so one left playing would be mixed into the
        // next case.
        buffer->Stop();
    }
}

TEST_P(Device, VolumeOutsideItsRangeIsRefusedAndTheOldOneKept)
{
    Bytes pcm;
    // Half of full scale: 16384 / 32768 is 0.5. At -2000 hundredths of a decibel, a factor of 0.1,
    // that leaves 0.05.
    for (int i = 0; i < 20000; ++i)
        PutLittleEndian(pcm, uint16_t(16384), 2);
    IDirectSoundBuffer* buffer = Start(Format(1, 1, kOutputRate, 16), pcm);
    EXPECT_EQ(buffer->SetVolume(-2000), DS_OK);
    // One step beyond each end of the range from -10000 to 0. If either value were taken or
    // clamped, the level measured below would be another.
    EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_NEAR(LevelAfter(kSettleFrames).left, 0.05f, 1e-5f) << "-20 dB kept";

    // A buffer made without volume control has none, as with DirectSound.
    IDirectSoundBuffer* fixed = nullptr;
    const WAVEFORMATEX mono = Format(1, 1, kOutputRate, 16);
    ASSERT_EQ(Create(&mono, 64, &fixed, DSBCAPS_STATIC), DS_OK);
    EXPECT_EQ(fixed->SetVolume(-600), DSERR_CONTROLUNAVAIL);
}

TEST_P(Device, StopPausesAndPlayOnAPlayingBufferDoesNotRestart)
{
    // The level tells the position: 0.125 in the first half, 0.25 after.
    Bytes pcm;
    for (int i = 0; i < 20000; ++i)
        PutLittleEndian(pcm, uint16_t(i < 10000 ? 4096 : 8192), 2);
    IDirectSoundBuffer* buffer = Start(Format(1, 1, kOutputRate, 16), pcm);
    // Puts the position at 9000. Played on for 2000 frames it is at 11000, in the louder half; a
    // restart would be at 2000 and read 0.125.
    LevelAfter(9000);
    buffer->Play(0, 0, 0);
    EXPECT_FLOAT_EQ(LevelAfter(2000).left, 0.25f) << "played on, not restarted";
    buffer->Stop();
    DWORD status = 1;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    // The buffer stays at 11000 through these silent frames, so that after the next Play it is at
    // 12000 and reads 0.25.
    EXPECT_FLOAT_EQ(LevelAfter(1000).left, 0.0f);
    buffer->Play(0, 0, 0);
    EXPECT_FLOAT_EQ(LevelAfter(1000).left, 0.25f) << "resumed where it stopped";
    // Stopped and rewound, it reports the position set and plays from it.
    buffer->Stop();
    ASSERT_EQ(buffer->SetCurrentPosition(0), DS_OK);
    // Not zero beforehand, so the zeros below must have been written by the call.
    DWORD play = 1, write = 1;
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);
    EXPECT_FLOAT_EQ(LevelAfter(1000).left, 0.0f) << "still stopped";
    buffer->Play(0, 0, 0);
    EXPECT_FLOAT_EQ(LevelAfter(1000).left, 0.125f) << "from the first frame";
    // 1000 frames were already played since the rewind, so this goes to 21000, past the 20000 the
    // buffer holds.
    LevelAfter(20000);
    buffer->GetStatus(&status);
    EXPECT_EQ(status, 0u) << "ended";
}

TEST_P(Device, BufferIsRoundedUpToWholeFrames)
{
    WAVEFORMATEX format = Format(1, 2, 44100, 16);
    IDirectSoundBuffer* buffer = nullptr;
    // A frame is 4 bytes, so 10 bytes are two and a half frames and become three, 12 bytes.
    ASSERT_EQ(Create(&format, 10, &buffer), DS_OK);
    void* region;
    DWORD size = 0;
    ASSERT_EQ(buffer->Lock(0, 0, &region, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(size, 12u);
    buffer->Unlock(region, size, nullptr, 0);
    EXPECT_EQ(m_device->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK) << "no windows here";
    EXPECT_EQ(m_device->SetCooperativeLevel(nullptr, 0), DSERR_INVALIDPARAM);
}

// With the map-buffer extension, a format OpenAL takes as stored is written
// straight into OpenAL's storage: what Lock hands out plays, with no copy at
// Unlock. Converted formats play what Unlock converted into that storage,
// and every format without the extension what Unlock uploaded.
TEST_P(Device, LockHandsOutOpenAlsOwnStorageWhereTheFormatPassesThrough)
{
    struct Case {
        const char* why;
        WAVEFORMATEX format;
        bool mapped;
    } cases[] = {
        {"16-bit stereo", Format(1, 2, kOutputRate, 16), GetParam()},
        {"16-bit mono, converted", Format(1, 1, kOutputRate, 16), false},
    };
    for (const Case& c : cases) {
        IDirectSoundBuffer* buffer = nullptr;
        ASSERT_EQ(Create(&c.format, 20000 * c.format.nBlockAlign, &buffer), DS_OK) << c.why;
        void* region;
        DWORD size;
        ASSERT_EQ(buffer->Lock(0, 0, &region, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        // The region holds 16-bit samples in both cases, so half its bytes is the count, for mono
        // as for stereo.
        for (DWORD i = 0; i < size / 2; ++i)
            static_cast<int16_t*>(region)[i] = 8192;
        buffer->SetVolume(0);
        buffer->Play(0, 0, 0);
        // Played while still locked, on purpose: only storage that OpenAL itself reads can sound
        // now. In the other cases the samples have not reached OpenAL yet, and the new buffer is
        // silent.
        EXPECT_FLOAT_EQ(LevelAfter(kSettleFrames).left, c.mapped ? 0.25f : 0.0f) << c.why << ": before Unlock";
        buffer->Stop();
        ASSERT_EQ(buffer->Unlock(region, size, nullptr, 0), DS_OK);
        buffer->Play(0, 0, 0);
        EXPECT_FLOAT_EQ(LevelAfter(kSettleFrames).left, 0.25f) << c.why << ": after Unlock";
        buffer->Stop();
    }
}

// Unlock takes back only regions Lock could have handed out.
TEST_P(Device, UnlockRefusesRegionsOutsideTheBuffer)
{
    const WAVEFORMATEX format = Format(1, 2, kOutputRate, 16);
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(Create(&format, 400, &buffer), DS_OK);
    void* audio1;
    void* audio2;
    DWORD bytes1, bytes2;
    // 200 bytes from 300 in a buffer of 400: the first region takes bytes 300 to 399 and the
    // second the remaining 100 from byte 0.
    ASSERT_EQ(buffer->Lock(300, 200, &audio1, &bytes1, &audio2, &bytes2, 0), DS_OK);
    EXPECT_EQ(bytes1, 100u);
    EXPECT_EQ(bytes2, 100u);
    EXPECT_EQ(static_cast<BYTE*>(audio1) - static_cast<BYTE*>(audio2), 300) << "the second region wraps to the start";
    // 104 bytes from 300 would end at 404. The refusals leave the lock as it is, so the right
    // regions are still accepted at the end.
    EXPECT_EQ(buffer->Unlock(audio1, bytes1 + 4, audio2, bytes2), DSERR_INVALIDPARAM) << "past the end";
    BYTE elsewhere[4] = {};
    EXPECT_EQ(buffer->Unlock(elsewhere, 4, nullptr, 0), DSERR_INVALIDPARAM) << "memory of another";
    EXPECT_EQ(buffer->Unlock(nullptr, 4, nullptr, 0), DSERR_INVALIDPARAM) << "bytes of no region";
    EXPECT_EQ(buffer->Unlock(audio1, bytes1, audio2, bytes2), DS_OK);
}

// Duplicates share one copy of the samples, each with its own position,
// volume and state; the copy lives until the last of them is released.
TEST_P(Device, ADuplicateSharesTheSamplesAndKeepsItsOwnState)
{
    // The level tells the position: 0.125 in the first half, 0.25 after.
    Bytes pcm;
    for (int i = 0; i < 20000; ++i)
        PutLittleEndian(pcm, uint16_t(i < 10000 ? 4096 : 8192), 2);
    // Measured against what is already live, so that only this test's samples count: 20000 frames
    // of 2 bytes, 40000 bytes.
    const size_t before = al_layer::LiveStorageBytes();
    IDirectSoundBuffer* original = Start(Format(1, 1, kOutputRate, 16), pcm);
    ASSERT_NE(original, nullptr);
    original->SetVolume(-2000);
    // Takes the original into its louder half while the copy will begin in the quieter one, so the
    // mix tells whether the two positions are separate. The expected sum is 0.025 + 0.0125.
    LevelAfter(12000);
    IDirectSoundBuffer* copy = nullptr;
    ASSERT_EQ(m_device->DuplicateSoundBuffer(original, &copy), DS_OK);
    EXPECT_EQ(al_layer::LiveStorageBytes(), before + pcm.size()) << "one copy for both";
    DWORD status = 1;
    copy->GetStatus(&status);
    EXPECT_EQ(status, 0u) << "a duplicate starts stopped";
    copy->Play(0, 0, 0);
    EXPECT_NEAR(LevelAfter(kSettleFrames).left, 0.1f * 0.25f + 0.1f * 0.125f, 1e-5f)
        << "the original's volume, from the start";
    EXPECT_EQ(copy->SetVolume(0), DS_OK);
    // The copy, now at full volume and still in its first half, is heard alone at 0.125.
    original->Stop();
    EXPECT_NEAR(LevelAfter(kSettleFrames).left, 0.125f, 1e-5f) << "its own volume; the original stopped alone";
    original->Play(0, 0, DSBPLAY_LOOPING);
    original->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    copy->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING);

    // Released first, the original leaves the samples to its duplicate.
    original->Release();
    // Released by hand above, so it must leave the list. It is the first entry; the copy was made
    // by the device directly, is not in the list, and is released by hand below.
    m_buffers.erase(m_buffers.begin());
    EXPECT_EQ(al_layer::LiveStorageBytes(), before + pcm.size());
    // Positions are in bytes: frame 15000 of 2 bytes each. That lies in the louder half, and the
    // copy goes on playing from there.
    copy->SetCurrentPosition(15000 * 2);
    EXPECT_FLOAT_EQ(LevelAfter(1000).left, 0.25f) << "its own position";
    // Written through the duplicate, the shared memory plays anew.
    void* region;
    DWORD size;
    ASSERT_EQ(copy->Lock(0, 0, &region, &size, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    // 2048 / 32768 is 0.0625, a level that neither half had, so hearing it proves that the
    // rewritten samples are the ones playing.
    for (DWORD i = 0; i < size / 2; ++i)
        static_cast<int16_t*>(region)[i] = 2048;
    ASSERT_EQ(copy->Unlock(region, size, nullptr, 0), DS_OK);
    EXPECT_NEAR(LevelAfter(1000).left, 0.0625f, 1e-4f) << "rewritten, still playing";
    copy->Release();
    m_buffers.clear();
    EXPECT_EQ(al_layer::LiveStorageBytes(), before) << "the last release frees the samples";

    // A marker that is not null and must not be dereferenced; it shows that a refused call sets
    // the result to null.
    IDirectSoundBuffer* none = reinterpret_cast<IDirectSoundBuffer*>(1);
    EXPECT_EQ(m_device->DuplicateSoundBuffer(nullptr, &none), DSERR_INVALIDPARAM);
    EXPECT_EQ(none, nullptr);
}

// The values are false and true, named in the test output after the path they take.
INSTANTIATE_TEST_SUITE_P(MappedAndUploaded, Device, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Mapped" : "Uploaded"; });

// An engine's replays, ten channels busy: the device plays them on the
// sources its channels hold, one each, and makes none per play.
class Replays : public MapBufferEngine {
protected:
    // A stereo sawtooth, so that a play from the wrong frame shows.
    std::string Saw(const char* name, size_t frames, int period, DWORD rate = kOutputRate)
    {
        Bytes pcm;
        // The right side falls at half the slope of the left, so swapped sides would show as well.
        // The period must stay small enough for 20 times its last step to fit in 16 bits: 1500
        // gives at most 29980.
        for (size_t i = 0; i < frames; ++i) {
            PutLittleEndian(pcm, uint16_t(int(i % period) * 20), 2);
            PutLittleEndian(pcm, uint16_t(-int(i % period) * 10), 2);
        }
        return Sound(name, RiffBuilder().Fmt(2, rate, 16).Chunk("data", pcm).Build());
    }
};

TEST_P(Replays, KeepOneSourceAChannelAndRenderWhatTheCallsOneByOneRender)
{
    const std::string effect = Saw("effect.wav", 3 * kOutputRate, 1000);
    const std::string other = Saw("other.wav", kOutputRate, 777);
    const std::string music = Saw("music.wav", 5 * kOutputRate, 1500);
    // The fixture's engine exists already, but the check after its release expects this same
    // number, so it must hold no source yet.
    const long before = al_layer::g_liveSources;
    // One fixed series of calls, run on two engines, with each rendered frame kept. Any change to
    // it changes both sides of the comparison alike.
    auto scene = [&](COrvane* engine, long& busySources) {
        std::vector<float> mix;
        auto render = [&](DWORD frames) {
            std::vector<float> block(size_t(frames) * 2);
            EXPECT_TRUE(OrvaneRenderEngine(engine, block.data(), frames));
            mix.insert(mix.end(), block.begin(), block.end());
        };
        EXPECT_TRUE(engine->PlayBackgroundFile(music.c_str(), true));
        // A new start each 300 frames leaves every channel at another place in the sound, so a mix
        // with two channels exchanged or restarted would differ.
        for (int i = 0; i < kEffectChannels; ++i) {
            EXPECT_TRUE(engine->PlayEffectFile(effect.c_str(), false));
            render(300);
        }
        busySources = al_layer::g_liveSources - before;
        for (int i = 0; i < 30; ++i) {  // channel 0 taken over by its own sound
            EXPECT_TRUE(engine->PlayEffectFile(effect.c_str(), i % 3 == 0));
            // Steps through 0, -100, -200 and -300, so volume changes fall between replays and
            // their order matters to the mix.
            engine->SetEffectVolume(-100 * (i % 4));
            render(257);
        }
        EXPECT_TRUE(engine->PlayEffectFile(other.c_str(), false));  // by another sound
        render(1000);
        EXPECT_TRUE(engine->PlayBackgroundFile(music.c_str(), false));  // replaced by itself
        render(2000);
        EXPECT_TRUE(engine->PlayBackgroundFile(other.c_str(), false));
        // The count taken when all channels were first busy must still hold after thirty replays,
        // another sound and two new backgrounds.
        EXPECT_EQ(al_layer::g_liveSources - before, busySources) << "none made for a replay";
        engine->StopAllEffects();
        render(3000);
        EXPECT_TRUE(engine->PlayEffectFile(effect.c_str(), false));
        render(2 * kOutputRate);
        return mix;
    };
    long busy = 0;
    const std::vector<float> batched = scene(m_engine, busy);
    EXPECT_LE(busy, kEffectChannels + 1) << "one source a channel";
    // The first engine has to be gone before the second starts, as the source count is shared and
    // the second run measures against the same number.
    m_engine->Release();
    m_engine = nullptr;
    EXPECT_EQ(al_layer::g_liveSources, before) << "the device's sources go with it";

    // The same calls applied one by one as they come.
    auto* plain = static_cast<COrvane*>(CreateOrvane());
    ASSERT_TRUE(plain->Initialize(TestWindow()));
    // Makes sure that the first run did have a batch to go through; without one, both runs would
    // take the same path and prove nothing.
    ASSERT_NE(plain->m_deviceBatch, nullptr);
    // Gives up the engine's reference and clears the pointer, so that the engine neither uses the
    // batch nor releases it again.
    plain->m_deviceBatch->Release();
    plain->m_deviceBatch = nullptr;
    long plainBusy = 0;
    const std::vector<float> oneByOne = scene(plain, plainBusy);
    plain->Release();
    ASSERT_EQ(batched.size(), oneByOne.size());
    // Compared for exact equality, with no tolerance. A frame is two floats, so i / 2 is its
    // number.
    for (size_t i = 0; i < batched.size(); ++i)
        ASSERT_EQ(batched[i], oneByOne[i]) << "frame " << i / 2;
}

// Asked whether it plays, a sound played once answers true to its last frame
// and false after, at its own rate as at the output's.
TEST_P(Replays, APlayOnceEndsWithItsLastFrame)
{
    for (DWORD rate : {kOutputRate, kOutputRate / 2}) {
        SCOPED_TRACE(rate);
        const std::string sound = Saw(rate == kOutputRate ? "a.wav" : "b.wav", 20000, 500, rate);
        // The length in output frames: at the output's rate 20000, at half that rate 40000.
        const DWORD ends = DWORD(20000ull * kOutputRate / rate);
        // The second pass plays the same sound after it has ended, so a replay must end at the
        // same frame as a first play.
        for (int replay = 0; replay < 2; ++replay) {
            ASSERT_TRUE(m_engine->PlayBackgroundFile(sound.c_str(), false));
            // Stops 64 frames short of the end, and the next 128 go 64 past it, so the change from
            // true to false has to fall within that window.
            Render(ends - 64);
            EXPECT_TRUE(m_engine->IsBackgroundPlaying());
            Render(128);
            EXPECT_FALSE(m_engine->IsBackgroundPlaying());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MappedAndUploaded, Replays, ::testing::Bool());

}  // namespace
