// Writes the demo sounds of the README's scene into a folder: a tone, a
// click and a short melody as 16-bit PCM WAVE files, and the melody again as
// Ogg Vorbis.
#include "ogg_encode.h"
#include "sound_files.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The samples must already be interleaved by frame. They are split low byte first, as WAVE stores
// them, whatever the host's byte order; the cast keeps the bit pattern, so -1 becomes FF FF.
bool WriteWave(const std::string& path, const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate)
{
    std::vector<uint8_t> pcm;
    for (int16_t s : samples)
        PutLittleEndian(pcm, uint16_t(s), 2);
    return WriteFileBytes(path, PcmWaveImage(channels, rate, 16, pcm));
}

// Clamps before scaling, since a value past 1 would not fit 16 bits: 0.18 gives 5898, and -1 or
// less gives -32767.
int16_t Sample(double value)
{
    return int16_t(lrint(fmax(-1.0, fmin(1.0, value)) * 32767.0));
}

// A stereo pad that loops cleanly: a whole number of periods per channel.
std::vector<int16_t> Tone(uint32_t rate)
{
    // Two seconds hold whole periods of these frequencies: 110 Hz makes 220 and 165 Hz makes 330,
    // so the end meets the start without a jump.
    const int frames = int(rate * 2);
    std::vector<int16_t> out;
    for (int i = 0; i < frames; ++i) {
        double t = double(i) / rate;
        out.push_back(Sample(0.18 * sin(2 * kPi * 110 * t) + 0.08 * sin(2 * kPi * 220 * t)));
        out.push_back(Sample(0.18 * sin(2 * kPi * 165 * t) + 0.08 * sin(2 * kPi * 330 * t)));
    }
    return out;
}

std::vector<int16_t> Click(uint32_t rate)
{
    const int frames = int(rate * 0.06);
    std::vector<int16_t> out;
    // The fixed seed gives the same noise on every run; the unsigned product below wraps, which is
    // well defined.
    uint32_t noise = 12345;
    for (int i = 0; i < frames; ++i) {
        noise = noise * 1103515245u + 12345u;
        // Falls by a factor of e every 8 ms, so after 60 ms about 0.0006 of the level is left to
        // cut off.
        double envelope = exp(-double(i) / (rate * 0.008));
        // The top 16 bits, 0 to 65535, become -1 to just under 1.
        double white = double(int32_t(noise >> 16) - 32768) / 32768.0;
        out.push_back(Sample(0.7 * envelope * (0.6 * white + 0.4 * sin(2 * kPi * 1800 * i / rate))));
    }
    return out;
}

std::vector<int16_t> Melody(uint32_t rate)
{
    const double notes[] = {523.25, 659.25, 783.99, 1046.5, 783.99, 659.25, 523.25};
    const int noteFrames = int(rate * 0.18);
    std::vector<int16_t> out;
    for (double frequency : notes) {
        for (int i = 0; i < noteFrames; ++i) {
            double t = double(i) / rate;
            // Starts again with each note: a 5 ms rise from zero, and a decay that leaves about a
            // third, exp(-1.08), after 0.18 s.
            double envelope = fmin(1.0, i / (rate * 0.005)) * exp(-t * 6.0);
            out.push_back(Sample(0.45 * envelope * sin(2 * kPi * frequency * t)));
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool help = argc == 2 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0);
    if (help || argc != 2 || argv[1][0] == '-') {
        fputs("usage: orvane-demo-sounds FOLDER\n"
              "Writes the demo scene's sounds into the existing FOLDER: tone.wav, click.wav,\n"
              "melody.wav and melody.ogg, made by our own code.\n",
              help ? stdout : stderr);
        return help ? 0 : 2;
    }
    const std::string folder = argv[1];
    const std::vector<int16_t> melody = Melody(32000);
    const std::vector<uint8_t> melodyOgg =
        EncodeOgg(1, 32000, long(melody.size()), [&](int, long i) { return melody[size_t(i)] / 32768.0f; }, 1);
    // The chain stops at the first failure and leaves the files before it in place. Without the
    // empty check a refused encoding would be written as an empty melody.ogg.
    bool ok = WriteWave(folder + "/tone.wav", Tone(44100), 2, 44100) &&
              WriteWave(folder + "/click.wav", Click(22050), 1, 22050) &&
              WriteWave(folder + "/melody.wav", melody, 1, 32000) && !melodyOgg.empty() &&
              WriteFileBytes(folder + "/melody.ogg", melodyOgg);
    if (!ok) {
        fprintf(stderr, "%s: cannot write the demo sounds into %s\n", argv[0], folder.c_str());
        return 1;
    }
    printf("wrote %s/tone.wav, click.wav, melody.wav, melody.ogg\n", folder.c_str());
    return 0;
}
