// A host outside the library's sources, built from an installed prefix alone
// (through pkg-config or CMake's package): it plays resources from a
// directory module and a memory module on the offline device and checks
// that what it renders holds their sound.
#include <IOrvane.h>
#include <orvane_loopback.h>
#include <orvane_module.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

int g_failures = 0;

void Check(bool condition, const char* what)
{
    printf("%s: %s\n", condition ? "ok" : "FAILED", what);
    if (!condition)
        ++g_failures;
}

// Renders the next frames and returns their largest absolute sample. The buffer holds two floats a
// frame, so 2205 frames need 4410. A failed render gives -1, which no real peak can be, and so
// fails the callers' "> 0.05" checks.
float Peak(IOrvane* engine, uint32_t frames)
{
    std::vector<float> out(size_t(frames) * 2);
    if (!OrvaneRenderEngine(engine, out.data(), frames))
        return -1.0f;
    float peak = 0.0f;
    for (float sample : out)
        peak = fmaxf(peak, fabsf(sample));
    return peak;
}

// A file that can't be opened gives an empty vector, the same as an empty file; the caller checks
// for that before using the bytes.
std::vector<unsigned char> ReadAll(const std::string& path)
{
    std::vector<unsigned char> bytes;
    if (FILE* file = fopen(path.c_str(), "rb")) {
        unsigned char piece[4096];
        size_t got;
        while ((got = fread(piece, 1, sizeof piece, file)) > 0)
            bytes.insert(bytes.end(), piece, piece + got);
        fclose(file);
    }
    return bytes;
}

}  // namespace

// Usage: render_host DIR, where DIR/WAVE/click.wav and DIR/melody.ogg exist.
int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    // Chosen before the engine is created and initialized, so that Initialize opens the offline
    // device and sound comes out only through Peak.
    OrvaneSelectLoopback(44100, ORVANE_SAMPLES_FLOAT32);
    IOrvane* engine = CreateOrvane();
    Check(engine != nullptr && engine->Initialize(nullptr), "an engine on the offline device, with no window");
    if (engine == nullptr)
        return 1;

    HMODULE folder = OrvaneOpenDirectoryModule(dir.c_str());
    Check(folder != nullptr, "a directory module");
    // The name differs in case from the file and the type is null, yet the sound must be found in
    // the WAVE subdirectory.
    Check(engine->PlayEffectResource(folder, "CLICK.WAV", nullptr, false), "plays WAVE/click.wav from it");
    // 2205 frames at 44100 a second are the first 50 ms after the play.
    Check(Peak(engine, 2205) > 0.05f, "the click is in the rendered frames");
    Check(!engine->PlayEffectResource(folder, "missing.wav", nullptr, false), "a missing resource fails");

    HMODULE memory = OrvaneCreateMemoryModule();
    std::vector<unsigned char> ogg = ReadAll(dir + "/melody.ogg");
    // The && chain adds the resource only if the module exists and the file gave bytes. The vector
    // lives until main returns, so the bytes outlast the module.
    Check(memory != nullptr && !ogg.empty() &&
              OrvaneAddModuleResource(memory, "MELODY", "OGG", ogg.data(), ogg.size()),
          "a memory module holding an Ogg Vorbis resource");
    // Added as "MELODY" and "OGG" but asked for in lower case, so both name and type must match
    // without regard to case.
    Check(engine->PlayBackgroundResource(memory, "melody", "ogg", false), "plays it as the background");
    Check(engine->IsBackgroundPlaying() && Peak(engine, 4410) > 0.05f, "the melody is in the rendered frames");

    // The engine goes before the modules it played from, so it never runs with either of them
    // destroyed.
    engine->Release();
    OrvaneDestroyModule(folder);
    OrvaneDestroyModule(memory);
    printf("%d failed\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
