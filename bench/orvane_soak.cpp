// orvane-soak: long use of the engine on the loopback device. One engine
// plays many effects and background changes over a few hundred distinct
// sounds from files and resources, then many engines are created, used and
// released side by side. It prints the resident memory at intervals: once
// every sound is cached it must stay flat. Run it under valgrind or a
// LeakSanitizer build to see that nothing is lost at exit.
#include "engine/orvane.h"
#include "tools/sound_files.h"

#include <orvane_loopback.h>
#include <orvane_module.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <malloc.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// The defaults of a run, each replaceable on the command line. ParseOptions bounds only sounds,
// effects and backgrounds; zero or fewer engines or rounds just leave the loops of the second half
// of main without a pass.
struct Options {
    long effects = 100000;
    long backgrounds = 10000;
    int sounds = 300;
    int engines = 8;
    int rounds = 5;
    std::string oggFolder;  // optional .ogg files to include
};

// A short WAVE sound; its format and length vary with n.
std::vector<uint8_t> MakeWave(int n)
{
    // The rate, channel count and sample width all repeat within six, so there are six formats: n
    // = 0 is 8000 Hz mono 8-bit, n = 5 is 48000 Hz stereo 16-bit.
    static const uint32_t rates[] = {8000, 11025, 22050, 32000, 44100, 48000};
    const uint32_t rate = rates[n % 6];
    const uint16_t channels = uint16_t(1 + n % 2);
    const uint16_t bits = n % 3 == 0 ? 8 : 16;
    // About 50 ms plus up to 200 ms more: n = 7 at 11025 Hz gives 551 + 259 = 810 frames.
    const uint32_t frames = rate / 20 + uint32_t(n * 37 % (rate / 5));
    std::vector<uint8_t> pcm;
    for (uint32_t i = 0; i < frames; ++i) {
        double v = 0.3 * sin(2 * 3.14159265 * (200 + 10 * n) * i / rate);
        for (int c = 0; c < channels; ++c) {
            // WAVE stores 8-bit samples unsigned around 128 and 16-bit ones signed around 0; at
            // amplitude 0.3 the 8-bit values stay within 90 to 166.
            if (bits == 8)
                pcm.push_back(uint8_t(128 + lrint(v * 127)));
            else
                PutLittleEndian(pcm, uint16_t(int16_t(lrint(v * 32767))), 2);
        }
    }
    return PcmWaveImage(channels, rate, bits, pcm);
}

long ResidentKiB()
{
    FILE* statm = fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (statm != nullptr) {
        // The second field is the resident size in pages. An unreadable file gives 0 rather than
        // stopping the run.
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Heap bytes in use, freed blocks the allocator keeps not counted: where
// resident memory grows by retained free pages, this stays flat.
long HeapInUseKiB()
{
    struct mallinfo2 info = mallinfo2();
    // Blocks mapped directly from the system are counted in hblkhd, not in uordblks, so large
    // sound buffers show only in the sum.
    return long((info.uordblks + info.hblkhd) / 1024);
}

// What PlayOne picks from. It has no destructor: main destroys the module itself, after the last
// engine is released.
struct Library {
    std::vector<std::string> files;
    std::vector<std::string> resources;
    HMODULE module = nullptr;
};

Library MakeLibrary(const Options& options, const std::string& folder)
{
    Library library;
    library.module = OrvaneCreateMemoryModule();
    for (int n = 0; n < options.sounds; ++n) {
        std::vector<uint8_t> wave = MakeWave(n);
        // Even numbers become files and odd ones resources, so both ways of loading get half of
        // the sounds. As sounds is at least 1, files is never empty.
        if (n % 2 == 0) {
            std::string path = folder + "/sound" + std::to_string(n) + ".wav";
            if (!WriteFileBytes(path, wave)) {
                fprintf(stderr, "orvane-soak: cannot write %s\n", path.c_str());
                exit(1);
            }
            library.files.push_back(path);
        } else {
            std::string name = "SOUND" + std::to_string(n);
            OrvaneAddModuleResource(library.module, name.c_str(), "WAVE", wave.data(), wave.size());
            library.resources.push_back(name);
        }
    }
    // These files are played from where they lie, so removing the temporary folder at the end does
    // not touch them.
    if (!options.oggFolder.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(options.oggFolder))
            if (entry.path().extension() == ".ogg")
                library.files.push_back(entry.path().string());
    }
    return library;
}

// Ends the program on failure, so callers need no null check; they own the engine and must release
// it. The concrete type is returned because main reads m_sounds.
COrvane* NewEngine()
{
    auto* engine = static_cast<COrvane*>(CreateOrvane());
    if (engine == nullptr || !engine->Initialize(reinterpret_cast<HWND>(0x1))) {
        fprintf(stderr, "orvane-soak: cannot open a loopback device\n");
        exit(1);
    }
    return engine;
}

// Plays one sound of the library, as an effect or as the background.
void PlayOne(COrvane* engine, const Library& library, std::mt19937& random, bool background)
{
    const size_t total = library.files.size() + library.resources.size();
    // One index runs over the files and then the resources: with 150 of each, pick 170 is
    // resources[20], which is SOUND41. MakeLibrary guarantees that total is not zero.
    const size_t pick = random() % total;
    const bool loop = random() % 8 == 0;
    if (pick < library.files.size()) {
        const char* path = library.files[pick].c_str();
        background ? engine->PlayBackgroundFile(path, loop) : engine->PlayEffectFile(path, loop);
    } else {
        const char* name = library.resources[pick - library.files.size()].c_str();
        background ? engine->PlayBackgroundResource(library.module, name, nullptr, loop)
                   : engine->PlayEffectResource(library.module, name, nullptr, loop);
    }
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Every option takes a value, so a name standing last is refused, as is an unknown name
        // below.
        if (value == nullptr)
            return false;
        ++i;
        if (arg == "--effects")
            options.effects = atol(value);
        else if (arg == "--backgrounds")
            options.backgrounds = atol(value);
        else if (arg == "--sounds")
            options.sounds = atoi(value);
        else if (arg == "--engines")
            options.engines = atoi(value);
        else if (arg == "--rounds")
            options.rounds = atoi(value);
        else if (arg == "--ogg")
            options.oggFolder = value;
        else
            return false;
    }
    // Text that is no number reads as 0, which is refused for sounds but accepted for effects and
    // backgrounds.
    return options.sounds > 0 && options.effects >= 0 && options.backgrounds >= 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        fprintf(stderr,
                "usage: %s [--effects N] [--backgrounds N] [--sounds N] [--engines N] [--rounds N] [--ogg FOLDER]\n",
                argv[0]);
        return 2;
    }
    // A writable array, because mkdtemp replaces the X's in place; the folder's name is copied
    // only after that.
    char pattern[] = "/tmp/orvane-soak-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return 1;
    const std::string folder = pattern;
    // Selected before the first NewEngine, whose Initialize opens the device.
    OrvaneSelectLoopback(44100, ORVANE_SAMPLES_FLOAT32);
    Library library = MakeLibrary(options, folder);
    // The fixed seed makes the sequence of picks the same on every run with the same library.
    std::mt19937 random(12345);
    std::vector<float> block(2 * 64);

    printf("one engine: %ld effects, %ld background changes over %zu sounds\n", options.effects,
           options.backgrounds, library.files.size() + library.resources.size());
    printf("%10s %12s %12s %10s\n", "effects", "resident KiB", "heap KiB", "cached");
    COrvane* engine = NewEngine();
    // By default 100000 / 10000 = 10, a background change with every tenth effect. More
    // backgrounds than effects gives 0, which turns the changes off and keeps the remainder below
    // from dividing by zero.
    const long every = options.backgrounds > 0 ? options.effects / options.backgrounds : 0;
    // The extra pass, where i equals effects, plays nothing; it lets the row after the last effect
    // be printed.
    for (long i = 0; i <= options.effects; ++i) {
        if (i % 10000 == 0)
            printf("%10ld %12ld %12ld %10d\n", i, ResidentKiB(), HeapInUseKiB(), engine->m_sounds.GetSize());
        if (i == options.effects)
            break;
        PlayOne(engine, library, random, false);
        if (every > 0 && i % every == 0)
            PlayOne(engine, library, random, true);
        // 64 stereo frames are about 1.5 ms at 44100 Hz, while the generated sounds last some 50
        // ms or longer, so new plays keep arriving while earlier ones still sound.
        OrvaneRenderEngine(engine, block.data(), 64);
    }
    engine->Release();

    printf("\n%d engines side by side, %d rounds of create, play, release\n", options.engines, options.rounds);
    printf("%10s %12s %12s\n", "round", "resident KiB", "heap KiB");
    for (int round = 0; round < options.rounds; ++round) {
        std::vector<COrvane*> engines;
        for (int e = 0; e < options.engines; ++e)
            engines.push_back(NewEngine());
        for (int step = 0; step < 500; ++step) {
            // Every engine takes a turn within each step, so all of them are live and playing
            // together. Each gets 500 plays a round, 20 of them backgrounds.
            for (COrvane* each : engines) {
                PlayOne(each, library, random, step % 25 == 0);
                OrvaneRenderEngine(each, block.data(), 64);
            }
        }
        for (COrvane* each : engines)
            each->Release();
        // Printed after the releases, so the row shows what a round leaves behind.
        printf("%10d %12ld %12ld\n", round + 1, ResidentKiB(), HeapInUseKiB());
    }

    OrvaneDestroyModule(library.module);
    std::error_code ignored;
    // With the error code passed, a failed removal does not throw and the run still returns 0.
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
