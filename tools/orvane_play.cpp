// orvane-play: plays sounds through the engine, or renders the same scene
// offline into a WAVE file.
#include "engine/orvane.h"
#include "tools/sound_diagnosis.h"
#include "tools/sound_files.h"
#include "tools/sound_source.h"
#include "tools/tool_common.h"
#include "tools/tool_system.h"

#include <errno.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr DWORD kRenderRate = 44100;
constexpr DWORD kRenderBlock = 441;  // 10 ms
constexpr double kRenderTail = 1.0;  // seconds of looping background after the last effect
// At 4 bytes a frame the limit comes to 105,840,000 bytes, well within the 32-bit sizes of a WAVE
// header.
constexpr double kRenderLimit = 600.0;  // seconds: a render's file stays far below 4 GB
constexpr int kQuietestVolume = -10000;  // the device's range of volumes
constexpr int kLoudestVolume = 0;

// The usage text lists these values for scripts: change both together.
enum ExitCode {
    kOk = 0,
    kLoadFailed = 1,
    kUsage = 2,
    kNoDevice = 3,
    kWriteFailed = 4,
    kRefused = 5,
    kInterrupted = 130,  // the shells' convention for an end by Ctrl-C
};

// Written by the signal handler and polled by the play and render loops; sig_atomic_t because a
// handler may interrupt at any point.
volatile sig_atomic_t g_interrupted = 0;

// Does nothing but set the flag. The loops then end in the ordinary way, so that the engine is
// released and a render's temporary file removed.
void OnInterrupt(int)
{
    g_interrupted = 1;
}

// The text is a printf format with one %s, for the note on --render; a literal percent sign added
// to it must be doubled.
void PrintUsage(FILE* out)
{
    fprintf(out, "usage: orvane-play [options] [FILE...]\n"
          "Plays each FILE (RIFF WAVE or Ogg Vorbis) as an effect, one every --interval\n"
          "seconds, so that they overlap, and waits until every sound has ended.\n"
          "A FILE written PROGRAM:TYPE/NAME is the resource TYPE/NAME of a Windows\n"
          "program's file (.exe or .dll), a numeric type or name written #n, such as\n"
          "game.exe:WAVE/CLICK or game.exe:#10/#300.\n"
          "\n"
          "  --background FILE          play FILE as the background sound\n"
          "  --loop                     loop the background (until Ctrl-C or --seconds)\n"
          "  --effect-volume MB         effect volume in hundredths of a dB (default -10)\n"
          "  --background-volume MB     background volume in hundredths of a dB (default -10)\n"
          "                             the device plays -10000 (silence) to 0: a volume\n"
          "                             outside is kept and played as the nearest end\n"
          "  --interval SECONDS         time between effect starts (default 0.25)\n"
          "  --at SECONDS:KIND:MB       at that time set the volume of KIND (effects or\n"
          "                             background) to MB; may be repeated\n"
          "  --seconds SECONDS          stop after that long\n"
          "  --render OUT.wav           render the scene offline into a 16-bit stereo\n"
          "                             44100 Hz WAVE file; needs no sound card. A render\n"
          "                             stops at 600 s, whatever --seconds says\n"
          "%s"
          "  --device-log               show the audio system's own messages while the\n"
          "                             device opens (also ORVANE_DEVICE_LOG=1)\n"
          "  -h, --help                 show this help\n"
          "  --version                  show the version\n"
          "\n"
          "SECONDS are finite numbers of 0 or more (nan and inf are bad usage).\n"
          "A FILE's path may be at most 255 bytes (the longest key of the sound cache).\n"
          "A file of 64 MiB or more is announced on standard error before its load.\n"
          "\n"
          "Exit status: 0 played, 1 a sound could not be loaded, 2 bad usage,\n"
          "3 no audio output device, 4 the output file could not be written or is no\n"
          "regular file, 5 a sound loaded but the device cannot play its format,\n"
          "130 ended by Ctrl-C.\n"
          "--render writes OUT.wav beside itself under a temporary name and puts it in\n"
          "place only when the render succeeds: on any failure, when nothing could be\n"
          "heard or on Ctrl-C, an existing OUT.wav is left as it was. It refuses an\n"
          "OUT.wav that is one of the sounds it plays. It writes regular files only: an\n"
          "OUT.wav that is a device, a FIFO, a socket or a folder is refused (status 4)\n"
          "and left as it was. An OUT.wav that is a symbolic link has its target written\n"
          "and the link kept; a link whose target is missing is refused.\n",
          RenderAvailable() ? ""
                              : "                             (not available in the Windows build: it needs\n"
                                "                             the offline renderer of the Linux build; using\n"
                                "                             it is bad usage, status 2)\n");
}

// A volume to set once the scene's clock, in seconds from its start, reaches `at`; the volume is
// in hundredths of a dB.
struct VolumeChange {
    double at;
    bool background;
    int volume;
};

// Filled by ParseArguments and constant from then on. CScenePlayer keeps a reference to it, so it
// must outlive the player.
struct Scene {
    std::vector<CSoundSource> effects;
    std::vector<CSoundSource> background;  // none or one
    bool loop = false;
    int effectVolume = -10;
    int backgroundVolume = -10;
    double interval = 0.25;
    std::vector<VolumeChange> changes;
    double seconds = -1;  // no limit
    std::string renderPath;
    bool deviceLog = false;
};

// The whole text must be a finite number: "", "1s", "nan" and "1e999", which overflows to
// infinity, are refused. The value is written even on failure, so callers use it only after true.
bool ParseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = strtod(text, &end);
    return end != text && *end == '\0' && isfinite(value);
}

// Accepts whole numbers in any form strtod reads: -6e2 is -600, while -600.5 is refused. A volume
// outside the device's range only brings a warning and is stored as given: -20000 stays -20000.
bool ParseVolume(const char* text, int& volume)
{
    double value;
    if (!ParseNumber(text, value) || value != double(int(value)))
        return false;
    volume = int(value);
    if (volume < kQuietestVolume || volume > kLoudestVolume)
        fprintf(stderr, "orvane-play: volume %d is outside the device's %d..%d; it plays as %d\n", volume,
                kQuietestVolume, kLoudestVolume, volume < kQuietestVolume ? kQuietestVolume : kLoudestVolume);
    return true;
}

// Splits SECONDS:KIND:MB at its first two colons: "2.5:background:-600" has them at 3 and 14. On
// false the change may be partly filled, and the caller drops it.
bool ParseChange(const std::string& text, VolumeChange& change)
{
    size_t first = text.find(':');
    // Without the test, npos + 1 would wrap to 0 and search the text from its start again.
    size_t second = first == std::string::npos ? first : text.find(':', first + 1);
    if (second == std::string::npos)
        return false;
    std::string kind = text.substr(first + 1, second - first - 1);
    if (kind != "effects" && kind != "background")
        return false;
    change.background = kind == "background";
    // The time is judged first, so a bad time brings no warning about the volume.
    return ParseNumber(text.substr(0, first).c_str(), change.at) && change.at >= 0 &&
           ParseVolume(text.substr(second + 1).c_str(), change.volume);
}

// Returns -1 to go on, or the exit code.
int ParseArguments(int argc, char** argv, Scene& scene)
{
    auto fail = [](const std::string& message) {
        fprintf(stderr, "orvane-play: %s\n(see orvane-play --help)\n", message.c_str());
        return int(kUsage);
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument whatever it looks like, so that a volume such as -600 is not
        // read as an option. Moving i on keeps the loop from seeing it again.
        auto value = [&](const char*& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (arg == "-h" || arg == "--help") {
            PrintUsage(stdout);
            // Ends at once: errors in earlier arguments have already been reported, later
            // arguments are not looked at.
            return kOk;
        } else if (arg == "--version") {
            PrintVersion("orvane-play");
            return kOk;
        } else if (arg == "--device-log") {
            scene.deviceLog = true;
        } else if (arg == "--loop") {
            scene.loop = true;
        } else if (arg == "--background") {
            if (!value(v))
                return fail("--background needs a FILE");
            // Replaces the list rather than adding to it: the last --background wins, and there is
            // at most one.
            scene.background.assign(1, CSoundSource(v));
        } else if (arg == "--effect-volume" || arg == "--background-volume") {
            int& target = arg == "--effect-volume" ? scene.effectVolume : scene.backgroundVolume;
            if (!value(v) || !ParseVolume(v, target))
                return fail(arg + " needs a whole number of hundredths of a dB, such as -600");
        } else if (arg == "--interval") {
            if (!value(v) || !ParseNumber(v, scene.interval) || scene.interval < 0)
                return fail("--interval needs a number of seconds");
        } else if (arg == "--at") {
            VolumeChange change;
            if (!value(v) || !ParseChange(v, change))
                return fail("--at needs SECONDS:effects:MB or SECONDS:background:MB");
            scene.changes.push_back(change);
        } else if (arg == "--seconds") {
            if (!value(v) || !ParseNumber(v, scene.seconds) || scene.seconds < 0)
                return fail("--seconds needs a number of seconds");
        } else if (arg == "--render") {
            if (!value(v))
                return fail("--render needs an output file");
            scene.renderPath = v;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return fail("unknown option " + arg);
        } else {
            scene.effects.emplace_back(arg);
        }
    }
    // Checked after the loop because options and files may come in any order.
    if (scene.effects.empty() && scene.background.empty())
        return fail("nothing to play");
    if (scene.loop && scene.background.empty())
        return fail("--loop needs --background");
    scene.deviceLog = scene.deviceLog || DeviceLogWanted();
    return -1;
}

// Plays the scene on an initialised engine, driven by a clock in seconds.
class CScenePlayer {
public:
    // Sets both volumes before the first Advance starts a sound. The scene is constant, so the
    // changes are copied to be sorted; std::sort promises no order among changes at the same time.
    CScenePlayer(COrvane* engine, const Scene& scene, bool showProgress)
        : m_engine(engine), m_scene(scene), m_showProgress(showProgress)
    {
        m_engine->SetEffectVolume(scene.effectVolume);
        m_engine->SetBackgroundVolume(scene.backgroundVolume);
        m_changes = scene.changes;
        std::sort(m_changes.begin(), m_changes.end(),
                  [](const VolumeChange& a, const VolumeChange& b) { return a.at < b.at; });
    }

    // Starts what is due at time now. Returns false when everything has
    // ended, or the time limit is reached.
    bool Advance(double now)
    {
        if (!m_startedBackground && !m_scene.background.empty()) {
            // Set before the play, so that a background that fails to load is tried and reported
            // once.
            m_startedBackground = true;
            Play(m_scene.background[0], true);
        }
        // An effect's time is its index times the interval: with 0.25 the third is due at 0.5 s.
        // The loop catches up after a slow step, and an interval of 0 starts them all in one call.
        while (m_nextEffect < m_scene.effects.size() && now >= m_nextEffect * m_scene.interval)
            Play(m_scene.effects[m_nextEffect++], false);
        // Relies on the sorted order: the first change not yet due stops the loop, and
        // m_nextChange makes sure that none is applied twice.
        while (m_nextChange < m_changes.size() && now >= m_changes[m_nextChange].at) {
            const VolumeChange& change = m_changes[m_nextChange++];
            if (change.background)
                m_engine->SetBackgroundVolume(change.volume);
            else
                m_engine->SetEffectVolume(change.volume);
        }
        // A limit decides alone: the scene runs on in silence until it is reached, and stops there
        // even while sounds play. With 0 it ends at once, after starting what was due.
        if (m_scene.seconds >= 0)
            return now < m_scene.seconds;
        if (m_nextEffect < m_scene.effects.size() || EffectsPlaying() > 0)
            return true;
        // Keeps the first moment at which the effects were over. With no effects that is the first
        // call, so a render of a looped background alone lasts kRenderTail, 1 s.
        if (m_endOfEffects < 0)
            m_endOfEffects = now;
        // A looped background has no end of its own: a render stops after the tail, a live scene
        // goes on until Ctrl-C.
        if (m_scene.loop)
            return m_rendering ? now < m_endOfEffects + kRenderTail : true;
        return m_engine->IsBackgroundPlaying();
    }

    int EffectsPlaying()
    {
        // The engine's own calls hold this lock; the channels' thread too.
        CFeedHold hold(m_engine->m_feedLock);
        int playing = 0;
        for (CDSoundBuffer& channel : m_engine->m_effectChannels)
            playing += channel.IsPlaying() ? 1 : 0;
        return playing;
    }

    // Rewrites one terminal line: \r goes back to its start and the escape sequence clears what a
    // longer text left. It writes no line end, so whoever prints next must begin with one.
    void ShowProgress(double now)
    {
        fprintf(stderr, "\r  %6.2f s   effects playing: %2d   background: %-11s\033[K", now, EffectsPlaying(),
                m_engine->IsBackgroundPlaying() ? "playing" : "not playing");
        fflush(stderr);
    }

    // To be called before the first Advance: without it a looped scene with no --seconds would
    // render up to kRenderLimit.
    void SetRendering() { m_rendering = true; }
    // Whether any sound was played that the device could take.
    bool Heard() const { return m_heard; }
    // A sound that failed to load outranks one that the device refused.
    int ExitCode() const { return m_loadFailed ? kLoadFailed : m_refused ? kRefused : kOk; }

private:
    // Starts one sound and records what became of it in m_loadFailed, m_refused and m_heard, from
    // which the exit status is made. A failure is reported but does not stop the scene.
    void Play(const CSoundSource& source, bool background)
    {
        const char* text = source.Text().c_str();
        // Moves below the progress line so that the announcement of a long load does not run into
        // it.
        if (m_showProgress && source.FileSize() >= kLongLoadBytes)
            fputc('\n', stderr);
        AnnounceLongLoad("orvane-play", source.Text(), source.FileSize());
        bool played = source.Play(m_engine, background, background && m_scene.loop);
        // A progress line may be on the terminal: start the message below it.
        const char* lead = m_showProgress ? "\n" : "";
        if (!played) {
            fprintf(stderr, "%sorvane-play: cannot load %s: %s\n", lead, text, source.WhyNotLoadable().c_str());
            m_loadFailed = true;
            return;
        }
        // A play is true once the sound is loaded, even when the device then
        // refuses its format: ask the device once per sound, as the play did.
        if (!m_judged.insert(source.Text()).second)
            return;
        CDSoundData* sound = source.Load(m_engine);
        // With no record there is nothing to ask about and the verdict is DS_OK; the failure
        // branch below can therefore use `sound` without a test.
        HRESULT verdict = sound != nullptr ? AskDevice(m_engine->m_directSound, *sound) : DS_OK;
        if (SUCCEEDED(verdict)) {
            m_heard = true;
            return;
        }
        fprintf(stderr, "%sorvane-play: %s loads (%s) but cannot be played: %s\n", lead, text,
                DescribeFormat(*sound->m_format).c_str(), DeviceRefusal(verdict).c_str());
        m_refused = true;
    }

    // Not owned: Render and PlayLive release the engine, after their last call that needs it.
    COrvane* m_engine;
    const Scene& m_scene;
    bool m_showProgress;
    std::set<std::string> m_judged;
    bool m_heard = false;
    bool m_refused = false;
    std::vector<VolumeChange> m_changes;
    size_t m_nextEffect = 0;
    size_t m_nextChange = 0;
    bool m_startedBackground = false;
    bool m_loadFailed = false;
    bool m_rendering = false;
    // Negative until the effects are over, then a time on the scene's clock.
    double m_endOfEffects = -1;
};

// Called twice in a render: first with 0 to reserve the space, then over the same bytes with the
// real size. Both headers must therefore have the same length.
bool WriteWaveHeader(FILE* out, uint32_t pcmBytes)
{
    const std::vector<uint8_t> header = PcmWaveHeader(2, kRenderRate, 16, pcmBytes);
    return fwrite(header.data(), 1, header.size(), out) == header.size();
}

// The sound among the scene's inputs that is the output file itself (the same
// file, whatever the names), or "".
std::string InputAtOutput(const Scene& scene, const std::string& output)
{
    std::vector<CSoundSource> inputs = scene.effects;
    inputs.insert(inputs.end(), scene.background.begin(), scene.background.end());
    // Compares the files themselves rather than their names, so another path to the same file is
    // found too.
    for (const CSoundSource& input : inputs)
        if (SameFile(input.File().c_str(), output.c_str()))
            return input.Text();
    return "";
}

// A file written under a temporary name beside its target and renamed onto
// it by Commit alone: until then the target is untouched, and the temporary
// file is removed on every other way out.
class CReplacingFile {
public:
    explicit CReplacingFile(const std::string& target) : m_target(target) {}
    // Does nothing after a successful Commit, which leaves neither an open file nor a temporary
    // name.
    ~CReplacingFile() { Discard(); }
    // A copy would close the same file and remove the same name a second time.
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;

    bool Open()
    {
        m_file = CreateTemporaryBeside(m_target, m_temporary);
        return m_file != nullptr;
    }

    FILE* File() { return m_file; }

    // Needs a successful Open. The data is flushed and closed before the rename, so the target's
    // name does not come to stand for a half-written file. On failure the temporary name is kept
    // for Discard to remove.
    bool Commit()
    {
        bool written = FlushToDisk(m_file);
        // fclose stands first so that it runs even after a failed flush; && would skip it the
        // other way round.
        written = fclose(m_file) == 0 && written;
        // The stream is gone whatever fclose returned: Discard must not close it again.
        m_file = nullptr;
        if (!written || !ReplaceWith(m_temporary, m_target))
            return false;
        m_temporary.clear();
        return true;
    }

    // Closes before removing, since Windows does not remove a file opened by stdio. May be called
    // again: the second call finds nothing to do.
    void Discard()
    {
        if (m_file != nullptr)
            fclose(m_file);
        m_file = nullptr;
        if (!m_temporary.empty())
            remove(m_temporary.c_str());
        m_temporary.clear();
    }

private:
    std::string m_target;
    std::string m_temporary;
    FILE* m_file = nullptr;
};

// Checks what can be refused before it creates a file or an engine. Every return after Open but
// the last leaves the target untouched, because output's destructor removes the temporary file.
int Render(const Scene& scene, bool showProgress)
{
    const std::string& path = scene.renderPath;
    if (!RenderAvailable()) {
        fprintf(stderr, "orvane-play: --render is not available in this build: it needs the offline renderer\n"
                        "of the Linux build\n");
        return kUsage;
    }
    std::string target;
    const std::string refusal = ResolveRenderTarget(path, target);
    if (!refusal.empty()) {
        fprintf(stderr, "orvane-play: cannot write %s: %s; it is left as it was\n", path.c_str(), refusal.c_str());
        return kWriteFailed;
    }
    const std::string input = InputAtOutput(scene, target);
    if (!input.empty()) {
        fprintf(stderr, "orvane-play: --render %s would overwrite %s, a sound it plays: render into another file\n",
                path.c_str(), input.c_str());
        return kUsage;
    }
    // Only tells of the cut; the loop below makes it.
    if (scene.seconds > kRenderLimit)
        fprintf(stderr, "orvane-play: a render stops at %.0f s; --seconds %g is cut to that\n", kRenderLimit,
                scene.seconds);
    CReplacingFile output(target);
    if (!output.Open()) {
        fprintf(stderr, "orvane-play: cannot write %s: %s\n", path.c_str(), strerror(errno));
        return kWriteFailed;
    }
    FILE* out = output.File();
    // Chosen before the engine is made and initialised, so that Initialize opens the renderer and
    // not a sound card.
    SelectRenderDevice(kRenderRate);
    // The cast gives access to members that the interface does not show: CScenePlayer uses the
    // engine's feed lock, effect channels and device.
    auto* engine = static_cast<COrvane*>(CreateOrvane());
    if (engine == nullptr || !engine->Initialize(nullptr)) {
        fprintf(stderr, "orvane-play: cannot open the offline renderer\n");
        if (engine != nullptr)
            engine->Release();
        return kNoDevice;
    }
    // Sizes are not known yet: this header holds the place of the one written after the loop.
    bool written = WriteWaveHeader(out, 0);
    CScenePlayer player(engine, scene, showProgress);
    player.SetRendering();
    std::vector<int16_t> block(kRenderBlock * 2);
    uint64_t frames = 0;
    bool capped = false;
    while (!g_interrupted) {
        // The clock is the number of frames rendered, not real time, so the result does not depend
        // on the machine's speed.
        double now = double(frames) / kRenderRate;
        if (!player.Advance(now))
            break;
        // Comes after Advance, so a scene that ends by itself at exactly 600 s is not called
        // capped.
        if (now >= kRenderLimit) {
            capped = scene.seconds < 0;  // a --seconds beyond the cap was told of above
            break;
        }
        RenderFrames(engine, block.data(), kRenderBlock);
        // Once a write has failed, `written` stays false and no further block is written; the
        // failure is reported after the loop.
        written = written && fwrite(block.data(), sizeof(int16_t), block.size(), out) == block.size();
        frames += kRenderBlock;
        // Every ten blocks, 4410 frames: ten updates for each second of sound.
        if (showProgress && frames % (kRenderBlock * 10) == 0)
            player.ShowProgress(now);
    }
    const bool heard = player.Heard();
    const int status = player.ExitCode();
    engine->Release();
    if (showProgress)
        fputc('\n', stderr);
    if (g_interrupted) {
        fprintf(stderr, "orvane-play: interrupted; %s not written\n", path.c_str());
        return kInterrupted;
    }
    // No file is written here, so the status must not be 0 even if no failure was recorded.
    if (!heard) {
        fprintf(stderr, "orvane-play: nothing could be heard; %s not written\n", path.c_str());
        return status != kOk ? status : kLoadFailed;
    }
    if (capped)
        fprintf(stderr, "orvane-play: the render stopped at its %.0f s limit\n", kRenderLimit);
    // Goes back over the first header with the real size, 4 bytes a frame: 88200 frames, two
    // seconds, are 352800 bytes.
    written = fseek(out, 0, SEEK_SET) == 0 && WriteWaveHeader(out, uint32_t(frames * 4)) && written;
    if (!written || !output.Commit()) {
        fprintf(stderr, "orvane-play: cannot write %s: %s; it is left as it was\n", path.c_str(), strerror(errno));
        return kWriteFailed;
    }
    printf("rendered %.2f s into %s\n", double(frames) / kRenderRate, path.c_str());
    // May be non-zero although the file was written: some sounds failed while others were heard.
    return status;
}

int PlayLive(const Scene& scene, bool showProgress)
{
    auto* engine = static_cast<COrvane*>(CreateOrvane());
    if (engine == nullptr ||
        !WithDeviceQuiet(scene.deviceLog, [engine] { return engine->Initialize(nullptr); })) {
        // The files can be judged without a device: name those that are missing.
        std::vector<CSoundSource> inputs = scene.effects;
        inputs.insert(inputs.end(), scene.background.begin(), scene.background.end());
        for (const CSoundSource& input : inputs) {
            const std::string missing = input.Missing();
            if (!missing.empty())
                fprintf(stderr, "orvane-play: cannot load %s: %s\n", input.Text().c_str(), missing.c_str());
        }
        fprintf(stderr, "orvane-play: no audio output device (%s--device-log shows what the audio system said)\n",
                RenderAvailable() ? "use --render OUT.wav to render offline;\n" : "");
        if (engine != nullptr)
            engine->Release();
        return kNoDevice;
    }
    CScenePlayer player(engine, scene, showProgress);
    // Starts once the device is open, so opening it takes nothing from the scene's time. Loading a
    // sound does: effects that fell due meanwhile start together in the next Advance. A steady
    // clock ignores changes of the system time.
    auto start = std::chrono::steady_clock::now();
    while (!g_interrupted) {
        double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!player.Advance(now))
            break;
        if (showProgress)
            player.ShowProgress(now);
        // Sets how late a live start may be, about 10 ms, and keeps the loop from using a whole
        // processor.
        SleepMilliseconds(10);
    }
    if (showProgress)
        fputc('\n', stderr);
    const int status = player.ExitCode();
    engine->Release();  // ends every sound
    // Ctrl-C outranks the sounds' own failures, which have been printed already.
    return g_interrupted ? int(kInterrupted) : status;
}

}  // namespace

int main(int argc, char** argv)
{
    Scene scene;
    int parsed = ParseArguments(argc, argv, scene);
    // 0 is an exit code too, for --help and --version; only -1 means go on.
    if (parsed >= 0)
        return parsed;
    // Installed before a file or device is opened, so that Ctrl-C from here on ends through the
    // loops' clean-up.
    signal(SIGINT, OnInterrupt);
    // Progress uses terminal control codes, which would litter a log when standard error is
    // redirected.
    const bool showProgress = StandardErrorIsTerminal();
    return scene.renderPath.empty() ? PlayLive(scene, showProgress) : Render(scene, showProgress);
}
