// Writes the benchmark's sounds into a folder: 16-bit stereo WAVE files of
// 1, 10 and 50 MB, and Ogg Vorbis streams from a short effect to three
// minutes of stereo music.
#include "tools/ogg_encode.h"
#include "tools/sound_files.h"

#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

float Music(int c, long i)
{
    double t = i / 44100.0;
    double beat = fmod(t, 0.5);
    return float(0.3 * sin(2 * M_PI * (220 + 110 * c) * t) * exp(-beat * 4) + 0.1 * sin(2 * M_PI * 55 * t));
}

std::vector<uint8_t> Wave(size_t pcmBytes)
{
    std::vector<uint8_t> pcm;
    pcm.reserve(pcmBytes);
    for (size_t i = 0; i < pcmBytes / 2; ++i)
        PutLittleEndian(pcm, uint16_t(int16_t(lrintf(Music(int(i % 2), long(i / 2)) * 32767))), 2);
    return PcmWaveImage(2, 44100, 16, pcm);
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
         WriteFileBytes(dir + "/music-10s.ogg", EncodeOgg(2, 44100, 10 * 44100, Music, 2)) &&
         WriteFileBytes(dir + "/music-3min.ogg", EncodeOgg(2, 44100, 180 * 44100, Music, 3));
    if (!ok) {
        fprintf(stderr, "%s: cannot write the sounds into %s\n", argv[0], dir.c_str());
        return 1;
    }
    return 0;
}
