// Orvane's costs against their limits: the first load of a WAVE file against
// a plain read of it, the first load of an Ogg file against the decoder's
// own loop, a cached lookup, and one effect play against a copy of its PCM;
// and the peak memory of loading three minutes of Ogg against its PCM. With
// SDL2_mixer's times (from sdl_mixer_bench) it ends with a table of ratios.
#include "cache/sound_lookup.h"
#include "engine/orvane.h"
#include "ratio_reporter.h"
#include "tools/sound_files.h"

#include <orvane_loopback.h>
#include <orvane_module.h>
#include <tremor/ivorbisfile.h>

#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string g_folder;

std::string PathOf(const char* file)
{
    return g_folder + "/" + file;
}

// First loads get every large block fresh from the system, as a running
// program does for a sound it has not loaded before, so that no benchmark
// inherits warm blocks from the one before it.
void FreshLargeBlocks()
{
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}

// Plays reuse the allocator's blocks, as a running program does.
void ReusedLargeBlocks()
{
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
}

void LoadWithOrvane(benchmark::State& state, const char* file)
{
    FreshLargeBlocks();
    const std::string path = PathOf(file);
    for (auto _ : state) {
        CDSoundData record;
        if (!LoadSoundFile(path.c_str(), &record)) {
            state.SkipWithError("cannot load");
            return;
        }
        benchmark::DoNotOptimize(record.m_pcm);
    }
}

// The limit for a WAVE file: read it whole into a fresh page-aligned block.
void PlainRead(benchmark::State& state, const char* file)
{
    FreshLargeBlocks();
    const std::string path = PathOf(file);
    for (auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY);
        struct stat info;
        fstat(fd, &info);
        const size_t size = size_t(info.st_size);
        auto* block = static_cast<char*>(aligned_alloc(4096, (size + 4095) / 4096 * 4096));
        for (size_t done = 0; done < size;) {
            ssize_t got = read(fd, block + done, size - done);
            if (got <= 0)
                break;
            done += size_t(got);
        }
        close(fd);
        benchmark::DoNotOptimize(block);
        free(block);
    }
}

// The limit for an Ogg file: the decoder's own loop into a block sized from
// its total.
void DecoderLoop(benchmark::State& state, const char* file)
{
    FreshLargeBlocks();
    const std::string path = PathOf(file);
    for (auto _ : state) {
        FILE* stream = fopen(path.c_str(), "rb");
        OggVorbis_File decoder;
        if (stream == nullptr || ov_open(stream, &decoder, nullptr, 0) < 0) {
            state.SkipWithError("cannot open");
            return;
        }
        const long bytes = long(ov_pcm_total(&decoder, -1)) * ov_info(&decoder, -1)->channels * 2;
        auto* block = static_cast<char*>(malloc(size_t(bytes)));
        int link = 0;
        for (long done = 0; done < bytes;) {
            long got = ov_read(&decoder, block + done, int(bytes - done), &link);
            if (got <= 0)
                break;
            done += got;
        }
        ov_clear(&decoder);
        benchmark::DoNotOptimize(block);
        free(block);
    }
}

std::vector<uint8_t> TinyWave(int n)
{
    return PcmWaveImage(1, 22050, 16, {uint8_t(n), uint8_t(n >> 8), 0, 0});
}

// A hit in a cache of n sounds, asked for in turn.
void CachedLookup(benchmark::State& state)
{
    ReusedLargeBlocks();
    const int n = int(state.range(0));
    COrvane engine;
    HMODULE module = OrvaneCreateMemoryModule();
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        names.push_back("SOUND" + std::to_string(i));
        std::vector<uint8_t> wave = TinyWave(i);
        OrvaneAddModuleResource(module, names.back().c_str(), "WAVE", wave.data(), wave.size());
    }
    char type[kTextBufferSize] = "WAVE";
    for (const std::string& name : names)
        FindOrLoadSound(module, name.c_str(), &engine, type);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindOrLoadSound(module, names[next].c_str(), &engine, type));
        next = next + 1 == names.size() ? 0 : next + 1;
    }
    engine.DestroySounds();
    OrvaneDestroyModule(module);
}

// One effect play of a cached sound: channel choice, buffer creation, fill.
void EffectPlay(benchmark::State& state, const char* file)
{
    ReusedLargeBlocks();
    OrvaneSelectLoopback(44100, ORVANE_SAMPLES_FLOAT32);
    IOrvane* engine = CreateOrvane();
    engine->Initialize(reinterpret_cast<HWND>(0x1));
    const std::string path = PathOf(file);
    engine->PlayEffectFile(path.c_str(), false);
    for (auto _ : state)
        engine->PlayEffectFile(path.c_str(), false);
    engine->Release();
    OrvaneSelectLoopback(0, ORVANE_SAMPLES_FLOAT32);
}

// The limit of a play: copying the sound's PCM once.
void CopyPcm(benchmark::State& state, const char* file)
{
    ReusedLargeBlocks();
    CDSoundData record;
    LoadSoundFile(PathOf(file).c_str(), &record);
    std::vector<BYTE> target(record.m_pcmSize);
    for (auto _ : state) {
        memcpy(target.data(), record.m_pcm, record.m_pcmSize);
        benchmark::ClobberMemory();
    }
}

long PeakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return atol(line.c_str() + 6);
    return 0;
}

// Peak memory of loading the file, over its PCM size, measured in a fresh
// process (this program run again) so that nothing before it counts.
double PeakMemoryRatio(const char* file)
{
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 0;
    self[length] = '\0';
    const std::string command = std::string(self) + " --peak-memory " + PathOf(file);
    FILE* child = popen(command.c_str(), "r");
    double ratio = 0;
    if (child == nullptr)
        return 0;
    if (fscanf(child, "%lf", &ratio) != 1)
        ratio = 0;
    pclose(child);
    return ratio;
}

int MeasurePeakMemory(const char* path)
{
    const long before = PeakResidentKiB();
    CDSoundData record;
    if (!LoadSoundFile(path, &record))
        return 1;
    printf("%.4f\n", double(PeakResidentKiB() - before) * 1024.0 / double(record.m_pcmSize));
    return 0;
}

std::map<std::string, double> ReadResults(const char* path)
{
    std::map<std::string, double> results;
    std::ifstream in(path);
    std::string name;
    double seconds;
    while (in >> name >> seconds)
        results[name] = seconds;
    return results;
}

const char* const kWaves[] = {"wave-1mb.wav", "wave-10mb.wav", "wave-50mb.wav"};
const char* const kOggs[] = {"effect.ogg", "music-10s.ogg", "music-3min.ogg"};

// Each limit runs before its Orvane counterpart: the allocator's first large
// blocks cost page faults that later ones do not, and the limit takes them.
void Register()
{
    for (const char* file : kWaves) {
        benchmark::RegisterBenchmark((std::string("plain_read/") + file).c_str(), PlainRead, file)
            ->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(5);
        benchmark::RegisterBenchmark((std::string("orvane_load/") + file).c_str(), LoadWithOrvane, file)
            ->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(5);
    }
    for (const char* file : kOggs) {
        benchmark::RegisterBenchmark((std::string("decoder_loop/") + file).c_str(), DecoderLoop, file)
            ->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(5);
        benchmark::RegisterBenchmark((std::string("orvane_load/") + file).c_str(), LoadWithOrvane, file)
            ->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(5);
    }
    benchmark::RegisterBenchmark("cached_lookup", CachedLookup)->Arg(10)->Arg(1000)->Arg(10000)->Repetitions(5);
    benchmark::RegisterBenchmark("effect_play/wave-1mb.wav", EffectPlay, "wave-1mb.wav")
        ->Unit(benchmark::kMicrosecond)->Repetitions(5);
    benchmark::RegisterBenchmark("copy_pcm/wave-1mb.wav", CopyPcm, "wave-1mb.wav")
        ->Unit(benchmark::kMicrosecond)->Repetitions(5);
}

void PrintTable(const CRatioReporter& ours, const std::map<std::string, double>& sdl)
{
    auto ms = [](double seconds) { return seconds * 1e3; };
    printf("\n%-22s %11s %11s %9s %11s %9s\n", "first load", "Orvane ms", "limit ms", "/limit", "SDL2mix ms",
           "/SDL2mix");
    auto row = [&](const char* file, const char* limitName) {
        double mine = ours.Seconds(std::string("orvane_load/") + file);
        double limit = ours.Seconds(std::string(limitName) + "/" + file);
        auto found = sdl.find(std::string("sdl_load/") + file);
        double other = found != sdl.end() ? found->second : 0;
        printf("%-22s %11.3f %11.3f %9.3f %11.3f %9.3f\n", file, ms(mine), ms(limit), mine / limit, ms(other),
               other > 0 ? mine / other : 0.0);
    };
    for (const char* file : kWaves)
        row(file, "plain_read");
    for (const char* file : kOggs)
        row(file, "decoder_loop");
    printf("(limit: a plain read into a fresh page-aligned block for WAVE, the decoder's own loop for Ogg)\n");

    printf("\n%-22s %11s\n", "cached lookup", "ns");
    for (int n : {10, 1000, 10000})
        printf("%-22s %11.1f\n", ("of " + std::to_string(n) + " sounds").c_str(),
               ours.Seconds("cached_lookup/" + std::to_string(n)) * 1e9);

    double play = ours.Seconds("effect_play/wave-1mb.wav");
    double copy = ours.Seconds("copy_pcm/wave-1mb.wav");
    printf("\n%-22s %11s %11s %9s\n", "effect play", "Orvane us", "memcpy us", "/memcpy");
    printf("%-22s %11.1f %11.1f %9.2f\n", "wave-1mb.wav", play * 1e6, copy * 1e6, play / copy);

    printf("\n%-22s %11s\n", "peak memory", "/PCM size");
    printf("%-22s %11.3f\n", "music-3min.ogg", PeakMemoryRatio("music-3min.ogg"));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--peak-memory") == 0)
        return MeasurePeakMemory(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (argc != 3) {
        fprintf(stderr, "usage: %s SOUND_FOLDER SDL_RESULTS_FILE\n", argv[0]);
        return 2;
    }
    g_folder = argv[1];
    Register();
    CRatioReporter reporter;
    reporter.SetMedianOnly();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable(reporter, ReadResults(argv[2]));
    return 0;
}
