// One round of Orvane's measurements, each beside the limit it is compared
// with, in alternating order from round to round: WAVE first loads and a
// plain read of the file; Ogg first loads (linearly, in two segments, on all
// cores) and the decoder's own loop; the first play of a WAVE file and a
// plain read of it plus one copy of its PCM; an effect play and a copy of
// its PCM; replays of a cached long sound and of a cached effect; opening a
// 50 MB program file and playing one resource from it, and a read of that
// resource's bytes played from memory; the first sound of the 3-, 12- and
// 60-minute pieces (the yardsticks' beside it in their own processes); a
// cached lookup. Prints
// "name milliseconds" lines for rounds_table.
// Usage: rounds_orvane DIR ROUND        one round
//        rounds_orvane --peak FILE      peak memory of one load, over its PCM
//        rounds_orvane --scene FILE     peak and steady memory of FILE played
//                                       on the ten effect channels, over its PCM
#include "cache/sound_lookup.h"
#include "engine/orvane.h"
#include "loading/decode_job.h"
#include "loading/ogg_routes.h"
#include "platform/pe_module.h"
#include "tools/sound_files.h"

#include <orvane_loopback.h>
#include <orvane_module.h>
#include <tremor/ivorbisfile.h>

#include <fcntl.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// The mean time of work; prepare, when given, runs before each call, unmeasured.
double Milliseconds(const std::function<void()>& work, int repeats = 1, const std::function<void()>& prepare = {})
{
    if (!prepare) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < repeats; ++i)
            work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / repeats;
    }
    double total = 0;
    for (int i = 0; i < repeats; ++i) {
        prepare();
        auto start = std::chrono::steady_clock::now();
        work();
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    return total / repeats;
}

std::vector<BYTE> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// Reads the file whole into a fresh page-aligned block, of size bytes.
char* ReadIntoFreshBlock(const std::string& path, size_t& size)
{
    int fd = open(path.c_str(), O_RDONLY);
    struct stat info;
    fstat(fd, &info);
    size = size_t(info.st_size);
    auto* block = static_cast<char*>(aligned_alloc(4096, (size + 4095) / 4096 * 4096));
    for (size_t done = 0; done < size;) {
        ssize_t got = read(fd, block + done, size - done);
        if (got <= 0)
            break;
        done += size_t(got);
    }
    close(fd);
    return block;
}

// The limit for a WAVE file's first load: a plain read.
void PlainRead(const std::string& path)
{
    size_t size = 0;
    free(ReadIntoFreshBlock(path, size));
}

// The limit for a WAVE file's first play: a plain read, then one copy of
// what was read into another fresh block, as into a device buffer.
void PlainReadAndCopy(const std::string& path)
{
    size_t size = 0;
    char* file = ReadIntoFreshBlock(path, size);
    auto* copy = static_cast<char*>(aligned_alloc(4096, (size + 4095) / 4096 * 4096));
    memcpy(copy, file, size);
    asm volatile("" : : "r"(copy) : "memory");
    free(copy);
    free(file);
}

// The limit for an Ogg file: the decoder's own loop into a block sized from
// its total.
void DecoderLoop(const std::string& path)
{
    FILE* stream = fopen(path.c_str(), "rb");
    OggVorbis_File decoder;
    if (stream == nullptr || ov_open(stream, &decoder, nullptr, 0) < 0)
        exit(1);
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
    free(block);
}

void LoadFile(const std::string& path)
{
    CDSoundData record;
    if (!LoadSoundFile(path.c_str(), &record))
        exit(1);
}

// Reads the file and decodes it in `segments` parts, as the file route does.
void DecodeInParts(const std::string& path, int segments)
{
    std::vector<BYTE> bytes = ReadAll(path);
    CDSoundData record;
    if (!DecodeOggMemory(bytes.data(), DWORD(bytes.size()), segments, &record))
        exit(1);
}

struct Pair {
    std::string a;
    std::function<void()> first;
    std::string b;
    std::function<void()> second;
    int repeats;
    std::function<void()> prepareFirst = {};  // before each call of first, unmeasured
    std::function<void()> setUp = {};         // once, before the pair's calls
};

// The first sound of each long piece: its first play as the background, on
// an engine that has not loaded it, until the play returns with the sound
// started. Each engine is released, its decode waited for, before the next
// play, unmeasured; the last one straight after the rounds' pairs, which
// these end, so that no decode runs beside another measurement.
// SDL2_mixer's Mix_LoadMUS + Mix_PlayMusic, Allegro 5's and SFML's streams
// are measured beside it in processes of their own (rounds_sdl,
// rounds_allegro, rounds_sfml).
void AddFirstSounds(std::vector<Pair>& pairs, const std::string& dir, IOrvane*& fresh)
{
    for (const char* piece : {"music-3min.ogg", "music-12min.ogg", "music-60min.ogg"}) {
        const std::string path = dir + "/" + piece;
        pairs.push_back({std::string("first_sound/") + piece, [&fresh, path] { fresh->PlayBackgroundFile(path.c_str(), false); },
                         "", {}, 3, [&fresh] {
                             if (fresh != nullptr)
                                 fresh->Release();
                             fresh = CreateOrvane();
                             fresh->Initialize(nullptr);
                         }});
    }
}

long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return atol(line.c_str() + strlen(field));
    return 0;
}

long PeakResidentKiB()
{
    return StatusKiB("VmHWM:");
}

// One sound on the ten effect channels of an engine on the offline device,
// played for a second: the peak of the resident memory over what it was
// before the first play, and what stays resident while they play, each over
// the sound's PCM.
int SceneMemory(const char* path)
{
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);  // what is freed goes back at once
    OrvaneSelectLoopback(44100, ORVANE_SAMPLES_FLOAT32);
    IOrvane* engine = CreateOrvane();
    if (engine == nullptr || !engine->Initialize(nullptr))
        return 1;
    std::vector<float> frames(4410 * 2);
    OrvaneRenderEngine(engine, frames.data(), 4410);
    const long peakBefore = PeakResidentKiB();
    const long before = StatusKiB("VmRSS:");
    for (int i = 0; i < kEffectChannels; ++i) {
        if (!engine->PlayEffectFile(path, false))
            return 1;
        OrvaneRenderEngine(engine, frames.data(), 4410);
    }
    const long steady = StatusKiB("VmRSS:");
    const long peak = PeakResidentKiB();
    CDSoundData record;
    if (!LoadSoundFile(path, &record))
        return 1;
    const double pcm = double(record.m_pcmSize);
    printf("scene_peak/%s %.4f\nscene_steady/%s %.4f\n", strrchr(path, '/') + 1,
           double(peak - std::max(peakBefore, before)) * 1024.0 / pcm, strrchr(path, '/') + 1,
           double(steady - before) * 1024.0 / pcm);
    engine->Release();
    return 0;
}

// A sound above the bound, held compressed, played as a game plays its
// music on an engine on the offline device: its first play as the
// background, an effect of it over that, the background restarted looping,
// ten more effects of it (the last taking channel 0 over), a second of
// each rendered. The time of each play, and the peak and the steady
// resident memory over what it was before the first play, each less the
// file's compressed size, in MiB.
int HeldPlays(const char* path)
{
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    struct stat file;
    if (stat(path, &file) != 0)
        return 1;
    OrvaneSelectLoopback(44100, ORVANE_SAMPLES_FLOAT32);
    IOrvane* engine = CreateOrvane();
    if (engine == nullptr || !engine->Initialize(nullptr))
        return 1;
    std::vector<float> frames(44100 * 2);
    OrvaneRenderEngine(engine, frames.data(), 4410);
    const long peakBefore = PeakResidentKiB();
    const long before = StatusKiB("VmRSS:");
    const char* name = strrchr(path, '/') + 1;
    auto timed = [&](const char* what, const std::function<bool()>& play) {
        bool played = false;
        printf("%s/%s %.6f\n", what, name, Milliseconds([&] { played = play(); }));
        OrvaneRenderEngine(engine, frames.data(), 44100);
        return played;
    };
    bool played = timed("held_first_play", [&] { return engine->PlayBackgroundFile(path, false); });
    played = timed("held_effect_play", [&] { return engine->PlayEffectFile(path, false); }) && played;
    played = timed("held_restart", [&] { return engine->PlayBackgroundFile(path, true); }) && played;
    played = timed("held_ten_effects",
                   [&] {
                       bool all = true;
                       for (int i = 0; i < kEffectChannels; ++i)
                           all = engine->PlayEffectFile(path, false) && all;
                       return all;
                   }) &&
             played;
    const long steady = StatusKiB("VmRSS:");
    const long peak = PeakResidentKiB();
    const double compressed = double(file.st_size) / (1 << 20);
    printf("held_peak_mib/%s %.3f\nheld_steady_mib/%s %.3f\nheld_compressed_mib/%s %.3f\n", name,
           double(peak - std::max(peakBefore, before)) / 1024 - compressed, name,
           double(steady - before) / 1024 - compressed, name, compressed);
    engine->Release();
    return played ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "--held") == 0)
        return HeldPlays(argv[2]);
    if (argc == 3 && strcmp(argv[1], "--peak") == 0) {
        const long before = PeakResidentKiB();
        CDSoundData record;
        if (!LoadSoundFile(argv[2], &record))
            return 1;
        printf("peak/%s %.4f\n", strrchr(argv[2], '/') + 1,
               double(PeakResidentKiB() - before) * 1024.0 / double(record.m_pcmSize));
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "--scene") == 0)
        return SceneMemory(argv[2]);
    if (argc != 3) {
        fprintf(stderr, "usage: %s DIR ROUND | --peak FILE | --scene FILE | --held FILE\n", argv[0]);
        return 2;
    }
    // Every large block comes fresh from the system, as at a sound's first
    // load in a running program.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    const std::string dir = argv[1];
    const bool flip = atoi(argv[2]) % 2 == 1;
    auto at = [&](const char* name) { return dir + "/" + name; };
    std::vector<Pair> pairs;
    for (const char* wave : {"wave-1mb.wav", "wave-10mb.wav", "wave-50mb.wav"}) {
        const std::string path = at(wave);
        pairs.push_back({std::string("orvane_load/") + wave, [path] { LoadFile(path); },
                         std::string("plain_read/") + wave, [path] { PlainRead(path); }, wave[5] == '1' && wave[6] == 'm' ? 10 : 3});
    }
    for (const char* ogg : {"effect.ogg", "music-10s.ogg"}) {
        const std::string path = at(ogg);
        pairs.push_back({std::string("orvane_load/") + ogg, [path] { LoadFile(path); },
                         std::string("decoder_loop/") + ogg, [path] { DecoderLoop(path); }, 5});
    }
    const std::string music = at("music-3min.ogg");
    pairs.push_back({"orvane_linear/music-3min.ogg", [music] { DecodeInParts(music, 1); },
                     "decoder_loop/music-3min.ogg", [music] { DecoderLoop(music); }, 1});
    pairs.push_back({"orvane_2threads/music-3min.ogg", [music] { DecodeInParts(music, 2); },
                     "orvane_allcores/music-3min.ogg", [music] { DecodeInParts(music, 0); }, 1});

    OrvaneSelectLoopback(44100, ORVANE_SAMPLES_FLOAT32);
    // The first play of a WAVE file, on an engine that has not loaded it,
    // against a plain read and one copy.
    IOrvane* fresh = nullptr;
    const std::string wave10 = at("wave-10mb.wav");
    pairs.push_back({"first_play/wave-10mb.wav", [&] { fresh->PlayEffectFile(wave10.c_str(), false); },
                     "read_and_copy/wave-10mb.wav", [&] { PlainReadAndCopy(wave10); }, 3,
                     [&] {
                         if (fresh != nullptr)
                             fresh->Release();
                         fresh = CreateOrvane();
                         fresh->Initialize(nullptr);
                     }});

    IOrvane* engine = CreateOrvane();
    engine->Initialize(nullptr);
    // A program file's module opened and one resource played from it,
    // against reading that resource's bytes into a fresh block and playing
    // them from a memory module (which copies them once more). Each module
    // is kept until the end, so that no play meets a cached sound of a
    // module at a reused address. The plays have an engine of their own,
    // whose busy channels leave the effect play below alone.
    IOrvane* programEngine = CreateOrvane();
    programEngine->Initialize(nullptr);
    const std::string program = at("program-50mb.exe");
    std::vector<CPeResource> listed;
    ListPeResources(program.c_str(), listed);
    CPeResource click;
    for (const CPeResource& r : listed)
        if (r.m_name == "CLICK")
            click = r;
    std::vector<HMODULE> programs;
    pairs.push_back({"file_module_play/program-50mb.exe",
                     [&] {
                         programs.push_back(OrvaneOpenFileModule(program.c_str()));
                         if (!programEngine->PlayEffectResource(programs.back(), "CLICK", "WAVE", false))
                             exit(1);
                     },
                     "read_then_play/program-50mb.exe",
                     [&] {
                         int fd = open(program.c_str(), O_RDONLY);
                         auto* block = static_cast<char*>(aligned_alloc(4096, (click.m_size + 4095) / 4096 * 4096));
                         if (pread(fd, block, click.m_size, off_t(click.m_offset)) != ssize_t(click.m_size))
                             exit(1);
                         close(fd);
                         programs.push_back(OrvaneCreateMemoryModule());
                         OrvaneAddModuleResource(programs.back(), "CLICK", "WAVE", block, click.m_size);
                         free(block);
                         if (!programEngine->PlayEffectResource(programs.back(), "CLICK", "WAVE", false))
                             exit(1);
                     },
                     5});
    // An effect play of a cached sound against one copy of its PCM; played
    // on reused blocks, as in a running program.
    const std::string effect = at("wave-1mb.wav");
    CDSoundData record;
    LoadSoundFile(effect.c_str(), &record);
    std::vector<BYTE> target(record.m_pcmSize);
    pairs.push_back({"effect_play/wave-1mb.wav", [&] { engine->PlayEffectFile(effect.c_str(), false); },
                     "memcpy/wave-1mb.wav",
                     [&] {
                         memcpy(target.data(), record.m_pcm, record.m_pcmSize);
                         asm volatile("" : : "r"(target.data()) : "memory");
                     },
                     50});
    // Replays of cached sounds: the 3-minute piece as the background, once
    // its decode has ended and a replay has made the buffer of the whole
    // sound (as the Windows rounds time it), and the 1 MB effect with the
    // ten effect channels busy (channel 0 taken over each time).
    const std::string musicPath = at("music-3min.ogg");
    pairs.push_back({"replay/music-3min.ogg", [&] { engine->PlayBackgroundFile(musicPath.c_str(), false); },
                     "replay/wave-1mb.wav", [&] { engine->PlayEffectFile(effect.c_str(), false); }, 200, {},
                     [&] {
                         engine->PlayBackgroundFile(musicPath.c_str(), false);
                         auto* owner = static_cast<COrvane*>(engine);
                         for (int i = 0; i < owner->m_sounds.GetSize(); ++i)
                             while (!DecodeDone(owner->m_sounds.GetAt(i)))
                                 usleep(1000);
                         engine->PlayBackgroundFile(musicPath.c_str(), false);
                         for (int i = 0; i < kEffectChannels; ++i)
                             engine->PlayEffectFile(effect.c_str(), false);
                     }});
    IOrvane* fresher = nullptr;
    AddFirstSounds(pairs, dir, fresher);
    for (const Pair& pair : pairs) {
        if (pair.a.rfind("effect_play/", 0) == 0)
            mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);  // plays reuse the allocator's blocks
        if (pair.setUp)
            pair.setUp();
        // Once each unmeasured, then measured in this round's order.
        if (pair.prepareFirst)
            pair.prepareFirst();
        pair.first();
        if (!pair.second) {  // compared with another process's figure
            printf("%s %.9f\n", pair.a.c_str(), Milliseconds(pair.first, pair.repeats, pair.prepareFirst));
            continue;
        }
        pair.second();
        double a, b;
        if (flip) {
            b = Milliseconds(pair.second, pair.repeats);
            a = Milliseconds(pair.first, pair.repeats, pair.prepareFirst);
        } else {
            a = Milliseconds(pair.first, pair.repeats, pair.prepareFirst);
            b = Milliseconds(pair.second, pair.repeats);
        }
        printf("%s %.9f\n%s %.9f\n", pair.a.c_str(), a, pair.b.c_str(), b);
    }
    engine->Release();
    fresh->Release();
    fresher->Release();
    programEngine->Release();
    for (HMODULE module : programs)
        OrvaneDestroyModule(module);
    // The open alone: headers and the walk of 202 resources.
    printf("file_module_open/program-50mb.exe %.6f\n",
           Milliseconds([&] { OrvaneDestroyModule(OrvaneOpenFileModule(program.c_str())); }, 50));

    // A cached lookup in a cache of 1000 sounds, asked for in turn.
    COrvane cache;
    HMODULE module = OrvaneCreateMemoryModule();
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i) {
        names.push_back("SOUND" + std::to_string(i));
        std::vector<uint8_t> wave = PcmWaveImage(1, 22050, 16, {uint8_t(i), uint8_t(i >> 8), 0, 0});
        OrvaneAddModuleResource(module, names.back().c_str(), "WAVE", wave.data(), wave.size());
    }
    char type[kTextBufferSize] = "WAVE";
    for (const std::string& name : names)
        FindOrLoadSound(module, name.c_str(), &cache, type);
    size_t next = 0;
    const double lookup = Milliseconds(
        [&] {
            FindOrLoadSound(module, names[next].c_str(), &cache, type);
            next = next + 1 == names.size() ? 0 : next + 1;
        },
        20000);
    printf("cached_lookup/1000 %.9f\n", lookup);
    cache.DestroySounds();
    OrvaneDestroyModule(module);
    return 0;
}
