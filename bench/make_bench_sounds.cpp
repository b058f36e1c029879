// Writes the benchmark's sounds into a folder: 16-bit stereo WAVE files of
// 1, 10 and 50 MB, and Ogg Vorbis streams from a short effect to three
// minutes of stereo music.
#include "tools/ogg_encode.h"

#include <math.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

bool Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && ok;
}

void Put(std::vector<uint8_t>& out, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

float Music(int c, long i)
{
    double t = i / 44100.0;
    double beat = fmod(t, 0.5);
    return float(0.3 * sin(2 * M_PI * (220 + 110 * c) * t) * exp(-beat * 4) + 0.1 * sin(2 * M_PI * 55 * t));
}

std::vector<uint8_t> Wave(size_t pcmBytes)
{
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    Put(out, uint32_t(36 + pcmBytes), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(out, 16, 4);
    Put(out, 1, 2);
    Put(out, 2, 2);
    Put(out, 44100, 4);
    Put(out, 44100 * 4, 4);
    Put(out, 4, 2);
    Put(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put(out, uint32_t(pcmBytes), 4);
    for (size_t i = 0; i < pcmBytes / 2; ++i)
        Put(out, uint16_t(int16_t(lrintf(Music(int(i % 2), long(i / 2)) * 32767))), 2);
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = Write(dir + "/wave-1mb.wav", Wave(1 << 20)) && Write(dir + "/wave-10mb.wav", Wave(10 << 20)) &&
              Write(dir + "/wave-50mb.wav", Wave(50 << 20));
    auto effect = [](int, long i) { return float(0.5 * sin(i * 0.07) * exp(-i / 8000.0)); };
    ok = ok && Write(dir + "/effect.ogg", EncodeOgg(1, 22050, 22050, effect, 1)) &&
         Write(dir + "/music-10s.ogg", EncodeOgg(2, 44100, 10 * 44100, Music, 2)) &&
         Write(dir + "/music-3min.ogg", EncodeOgg(2, 44100, 180 * 44100, Music, 3));
    if (!ok) {
        fprintf(stderr, "%s: cannot write the sounds into %s\n", argv[0], dir.c_str());
        return 1;
    }
    return 0;
}
