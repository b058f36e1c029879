// Loads each sound named on the command line and prints what it holds, and
// whether the device can play it. A Windows program's file lists its sound
// resources; FILE:TYPE/NAME names one of them.
#include "engine/orvane.h"
#include "loading/decode_job.h"
#include "loading/held_sound.h"
#include "tools/sound_diagnosis.h"
#include "tools/sound_source.h"
#include "tools/tool_common.h"
#include "tools/tool_system.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Prints one sound's format, size and length; false when it cannot be
// loaded or played.
bool Report(const CSoundSource& source, COrvane& engine, IDirectSound* device)
{
    const char* text = source.Text().c_str();
    AnnounceLongLoad("orvane-info", source.Text(), source.FileSize());
    CDSoundData* sound = source.Load(&engine);
    if (sound == nullptr) {
        fprintf(stderr, "%s: cannot be loaded: %s\n", text, source.WhyNotLoadable().c_str());
        return false;
    }
    FinishDecode(sound);  // a long Ogg sound's load may return with its decode going on
    const WAVEFORMATEX& f = *sound->m_format;
    // A sound held compressed is decoded as it plays: its size is what the
    // stream claims, an upper bound.
    const double bytes = sound->m_held != nullptr ? double(HeldCapacity(sound)) : double(sound->m_pcmSize);
    double seconds = f.nAvgBytesPerSec != 0 ? bytes / f.nAvgBytesPerSec : 0.0;
    // A decoded sound's format heads its own block: say what was stored.
    std::string stored;
    if (reinterpret_cast<BYTE*>(sound->m_format) == sound->m_block) {
        stored = source.StoredWaveFormat();
        stored = stored.empty() ? " (decoded from Ogg Vorbis)" : " (decoded from " + stored + ")";
    }
    printf("%s: %s%s, %s%.0f PCM bytes, %.3f s\n", text, DescribeFormat(f).c_str(), stored.c_str(),
           sound->m_held != nullptr ? "held compressed, at most " : "", bytes, seconds);
    fflush(stdout);  // the note follows its line on a terminal
    const std::string cut = source.CutShort();
    if (!cut.empty())
        fprintf(stderr, "%s: %s\n", text, cut.c_str());
    HRESULT verdict = device != nullptr ? AskDevice(device, *sound) : DS_OK;
    if (FAILED(verdict)) {
        fprintf(stderr, "%s: loads but cannot be played: %s\n", text, DeviceRefusal(verdict).c_str());
        return false;
    }
    return true;
}

void PrintUsage(FILE* out)
{
    fputs("usage: orvane-info FILE...\n"
          "Prints each sound's format, size and length, and whether the device plays it;\n"
          "on standard error, why a file cannot be loaded or played. A FILE's path may be\n"
          "at most 255 bytes (the longest key of the sound cache).\n"
          "A Windows program's file (.exe or .dll) lists its sound resources; FILE:TYPE/NAME\n"
          "names one of them (a numeric type or name written #n, e.g. game.exe:#10/#300;\n"
          "a standard type such as RCDATA is named by its number, #10). Only RIFF WAVE\n"
          "and Ogg resources are sounds; one whose bytes lie past the end of a program\n"
          "file cut short is listed, and cannot be loaded.\n"
          "A sound that loads but is cut short (its \"data\" chunk or its last Ogg page\n"
          "runs past the end) is said to be on standard error; what is there plays.\n"
          "Only headers are read to say why a file cannot be loaded, so a file of any\n"
          "size is judged in little memory; a file of 64 MiB or more is announced on\n"
          "standard error before its load.\n"
          "\n"
          "  -h, --help     show this help\n"
          "  --version      show the version\n"
          "\n"
          "Exit status: 0 every sound loads and plays, 1 one cannot be loaded or played\n"
          "(a program file's resources included) or a program file holds no sound,\n"
          "2 bad usage.\n",
          out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        PrintVersion("orvane-info");
        return 0;
    }
    if (argc < 2 || argv[1][0] == '-') {
        fputs(argc < 2 ? "orvane-info: no FILE\n" : "orvane-info: unknown option\n", stderr);
        PrintUsage(stderr);
        return 2;
    }
    // The sources, and the program files' modules they hold, outlive the
    // engine's records of their sounds.
    std::vector<std::vector<CSoundSource>> sources;
    // The offline device judges formats as the output device does.
    SelectJudgingDevice();
    COrvane engine;
    IDirectSound* device = nullptr;
    if (FAILED(DirectSoundCreate(nullptr, &device, nullptr)))
        device = nullptr;
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        sources.emplace_back();
        std::vector<CSoundSource>& sounds = sources.back();
        size_t others = 0;
        if (ListSoundResources(argv[i], sounds, others)) {
            printf("%s: a Windows program file with %zu sound resource%s and %zu other%s\n", argv[i], sounds.size(),
                   sounds.size() == 1 ? "" : "s", others, others == 1 ? "" : "s");
            if (sounds.empty())
                ++failures;
        } else {
            sounds.emplace_back(argv[i]);
        }
        for (const CSoundSource& sound : sounds)
            failures += Report(sound, engine, device) ? 0 : 1;
    }
    engine.DestroySounds();
    if (device != nullptr)
        device->Release();
    return failures == 0 ? 0 : 1;
}
