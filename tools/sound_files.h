// Writing sound files for the tools, benchmarks and test fixtures.
#ifndef ORVANE_SOUND_FILES_H
#define ORVANE_SOUND_FILES_H

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

inline void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// The 44-byte header of a canonical PCM RIFF WAVE image: a 16-byte "fmt "
// chunk, then the header of a "data" chunk of pcmBytes.
inline std::vector<uint8_t> PcmWaveHeader(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t pcmBytes)
{
    const uint16_t align = uint16_t(channels * bits / 8);
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    PutLittleEndian(out, 36 + pcmBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLittleEndian(out, 16, 4);
    PutLittleEndian(out, 1, 2);
    PutLittleEndian(out, channels, 2);
    PutLittleEndian(out, rate, 4);
    PutLittleEndian(out, rate * align, 4);
    PutLittleEndian(out, align, 2);
    PutLittleEndian(out, bits, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLittleEndian(out, pcmBytes, 4);
    return out;
}

// A canonical PCM RIFF WAVE image holding pcm.
inline std::vector<uint8_t> PcmWaveImage(uint16_t channels, uint32_t rate, uint16_t bits,
                                         const std::vector<uint8_t>& pcm)
{
    std::vector<uint8_t> out = PcmWaveHeader(channels, rate, bits, uint32_t(pcm.size()));
    out.insert(out.end(), pcm.begin(), pcm.end());
    return out;
}

inline bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && ok;
}

#endif
