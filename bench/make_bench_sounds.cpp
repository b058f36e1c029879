// Writes the benchmark's sounds into a folder: 16-bit stereo WAVE files of
// 1, 10 and 50 MB, and Ogg Vorbis streams from a short effect to an hour
// of stereo music (a 27-minute piece among them, held compressed as it
// plays); and a 50 MB Windows program file holding a 1 MB WAVE resource
// among 200 small ones and 48 MB of other data.
#include "support/pe_builder.h"
#include "tools/ogg_encode.h"
#include "tools/sound_files.h"

#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

// The quality oggenc uses when none is given.
constexpr float kMusicQuality = 0.3f;

// Something like music for the encoder: a changing chord of eight voices
// with vibrato, a bass line and noisy percussion, new notes every quarter
// second; it compresses about as much as real music does, unlike a few
// steady tones.
uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    return x ^ (x >> 16);
}

float Music(int c, long i)
{
    const double t = i / 44100.0;
    const long beat = long(t * 4);
    const double inBeat = t * 4 - double(beat);
    double value = 0;
    for (int voice = 0; voice < 8; ++voice) {
        const int note = int(Hash(uint32_t(beat / 2 * 8 + voice)) % 36);
        const double pitch = 110.0 * pow(2.0, note / 12.0) * (1 + 0.004 * sin(2 * M_PI * 5.5 * t + voice));
        const double pan = c == 0 ? 0.3 + 0.1 * voice : 1.1 - 0.1 * voice;
        value += 0.05 * pan * sin(2 * M_PI * pitch * t + voice) * (0.6 + 0.4 * exp(-inBeat * 3));
    }
    const double bass = 55.0 * pow(2.0, int(Hash(uint32_t(beat)) % 12) / 12.0);
    value += 0.2 * sin(2 * M_PI * bass * t) * exp(-inBeat * 2);
    const double noise = double(Hash(uint32_t(i) * 2 + uint32_t(c))) / 4294967296.0 - 0.5;
    value += 0.3 * noise * exp(-inBeat * 12) + 0.02 * noise;
    return float(value);
}

std::vector<uint8_t> Wave(size_t pcmBytes)
{
    std::vector<uint8_t> pcm;
    pcm.reserve(pcmBytes);
    for (size_t i = 0; i < pcmBytes / 2; ++i)
        PutLittleEndian(pcm, uint16_t(int16_t(lrintf(Music(int(i % 2), long(i / 2)) * 32767))), 2);
    return PcmWaveImage(2, 44100, 16, pcm);
}

// The 12- and 60-minute pieces, whose first sound is measured: a minute of
// music encoded once, its packets sent 12 and 60 times over (a real
// encoding of an hour would take minutes).
bool WriteLongPieces(const std::string& dir)
{
    return WriteFileBytes(dir + "/music-12min.ogg", EncodeRepeatedOgg(2, 44100, 60 * 44100, Music, 4, kMusicQuality, 12)) &&
           WriteFileBytes(dir + "/music-60min.ogg", EncodeRepeatedOgg(2, 44100, 60 * 44100, Music, 5, kMusicQuality, 60));
}

// A piece too long for one device buffer, held compressed as it plays: a
// minute of the music, its packets sent 27 times over (an encoding of a
// minute's time).
bool WriteHeldPiece(const std::string& dir)
{
    return WriteFileBytes(dir + "/music-27min.ogg", EncodeRepeatedOgg(2, 44100, 60 * 44100, Music, 5, kMusicQuality, 27));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = WriteFileBytes(dir + "/wave-1mb.wav", Wave(1 << 20)) && WriteFileBytes(dir + "/wave-10mb.wav", Wave(10 << 20)) &&
              WriteFileBytes(dir + "/wave-50mb.wav", Wave(50 << 20));
    auto effect = [](int, long i) { return float(0.5 * sin(i * 0.07) * exp(-i / 8000.0)); };
    ok = ok && WriteFileBytes(dir + "/effect.ogg", EncodeOgg(1, 22050, 22050, effect, 1)) &&
         WriteFileBytes(dir + "/music-10s.ogg", EncodeOgg(2, 44100, 10 * 44100, Music, 2, kMusicQuality)) &&
         WriteFileBytes(dir + "/music-3min.ogg", EncodeOgg(2, 44100, 180 * 44100, Music, 3, kMusicQuality)) &&
         WriteLongPieces(dir);
    std::vector<PeResource> resources;
    for (int i = 0; i < 200; ++i)
        resources.push_back({"WAVE", "SOUND" + std::to_string(i), Wave(size_t(1000 + i * 2))});
    resources.push_back({"#10", "#1", Wave(48 << 20)});
    resources.push_back({"WAVE", "CLICK", Wave(1 << 20)});
    ok = ok && WriteFileBytes(dir + "/program-50mb.exe", BuildPe(true, resources));
    ok = ok && WriteHeldPiece(dir);
    if (!ok) {
        fprintf(stderr, "%s: cannot write the sounds into %s\n", argv[0], dir.c_str());
        return 1;
    }
    return 0;
}
