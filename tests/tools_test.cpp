// The tools tell a user what is wrong with a sound: orvane-info and
// orvane-play --render run on files whose format the device refuses, or that
// cannot be loaded, and on good ones, and on the sound resources of a
// Windows program's file. --render never loses a file, every tool answers
// --help, and Ctrl-C ends a play with 130. --render writes regular files
// only; files of any size are judged in bounded memory.
#include "engine/IOrvane.h"
#include "support/ogg_fixtures.h"
#include "support/pe_builder.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// What one run of a command left behind: its exit status, or -1 when it did not exit normally, and
// the full text of both output streams.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives "", the same as an empty one, so a test that compares two
// texts must also check that there is something in them.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the command through the shell and waits for it. Callers can therefore put "cd folder &&" or
// a variable setting in front; the redirections bind to the last command of such a list. The
// captured streams become files in `dir`, which tests that list the folder have to allow for.
ToolRun RunTool(const TempDir& dir, const std::string& command)
{
    const std::string out = dir.Path() + "/stdout";
    const std::string err = dir.Path() + "/stderr";
    // Standard input comes from /dev/null, so a tool that reads it meets the end at once and
    // cannot hang the test on a terminal.
    int raw = system((command + " >" + out + " 2>" + err + " </dev/null").c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(out), ReadText(err)};
}

// A 40-byte extensible "fmt " body: the 18 bytes FormatBody writes, with cbSize 22 for the rest,
// then valid bits at 18, a channel mask left 0 at 20 and the subformat GUID at 24 to 39. Only the
// low byte of `subformat` is stored, so it must stay below 256.
Bytes Extensible(uint16_t subformat, uint16_t channels, uint16_t bits)
{
    Bytes body = FormatBody(0xFFFE, channels, 44100, bits, 40, 22);
    const uint8_t guid[16] = {uint8_t(subformat), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    body[18] = uint8_t(bits);  // valid bits
    memcpy(body.data() + 24, guid, sizeof guid);
    return body;
}

// One sound image and what both tools must make of it. The texts are looked for in standard output
// and standard error joined, so a case does not say which stream carries them. A playStatus of 0
// also means that an output file must exist.
struct ToolCase {
    const char* name;
    Bytes image;
    int infoStatus;
    const char* infoSays;  // in what orvane-info prints
    int playStatus;
    const char* playSays;  // in what orvane-play --render prints
};

// One whole Ogg page (its checksum unchecked by the tools) holding packet.
Bytes OggPage(const Bytes& packet)
{
    // The 27 header bytes end in the segment count, 1, so one length byte follows. A segment
    // shorter than 255 ends its packet, so the packet must stay below 255 bytes. The 7-byte packet
    // in Cases() gives a page of 27 + 1 + 7 = 35 bytes.
    Bytes page = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    page.push_back(uint8_t(packet.size()));
    page.insert(page.end(), packet.begin(), packet.end());
    return page;
}

// Play's status tells two kinds of failure apart: 1 when the file cannot be loaded, 5 when it
// loads but its format is refused. Info gives 1 for both. A case with a new kind of sound belongs
// in this table, since the test below runs each entry through both tools.
std::vector<ToolCase> Cases()
{
    const Bytes some = PcmBody(4000);
    // The sizes are whole frames where the format is PCM, so that the layout alone is at fault:
    // 720 channels of 16 bits make frames of 1440 bytes, and 14400 bytes are 10 of them; 3
    // channels of 24 bits make 9, and 9000 bytes are 1000. The MS ADPCM body is 18 + 32 bytes,
    // with the 32 that cbSize announces left at zero.
    return {
        {"720-channel PCM", RiffBuilder().Chunk("fmt ", FormatBody(1, 720, 44100, 16)).Data(14400).Build(), 1,
         "PCM, 720 channels, 44100 Hz, 16 bits", 5, "DSERR_BADFORMAT"},
        {"3-channel 24-bit PCM", RiffBuilder().Chunk("fmt ", FormatBody(1, 3, 44100, 24)).Data(9000).Build(), 1,
         "cannot be played: the device cannot play this sample layout", 5, "PCM, 3 channels, 44100 Hz, 24 bits"},
        {"mu-law, decoded at load", RiffBuilder().Chunk("fmt ", FormatBody(7, 1, 8000, 8, 18)).Chunk("data", some).Build(),
         0, "PCM, 1 channel, 8000 Hz, 16 bits (decoded from \xC2\xB5-law, 1 channel, 8000 Hz, 8 bits)", 0, "rendered"},
        {"MS ADPCM without its coefficients", RiffBuilder().Chunk("fmt ", FormatBody(2, 1, 22050, 4, 50, 32)).Chunk("data", some).Build(), 1,
         "MS ADPCM", 5, "MS ADPCM, 1 channel, 22050 Hz, 4 bits"},
        {"a compressed tag nothing decodes", RiffBuilder().Chunk("fmt ", FormatBody(0x1234, 1, 22050, 4, 18)).Chunk("data", some).Build(), 1,
         "format tag 0x1234", 5, "DSERR_UNSUPPORTED"},
        {"no data chunk", RiffBuilder().Fmt().Chunk("LIST", PcmBody(20)).Build(), 1, "no \"data\" chunk", 1,
         "no \"data\" chunk"},
        {"no fmt chunk", RiffBuilder().Data(100).Build(), 1, "no \"fmt \" chunk", 1, "no \"fmt \" chunk"},
        {"short fmt chunk", RiffBuilder().Chunk("fmt ", FormatBody(1, 1, 8000, 8, 12)).Data(100).Build(), 1,
         "\"fmt \" chunk is 12 bytes", 1, "fewer than the 14"},
        {"not a sound", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}, 1,
         "neither RIFF WAVE nor Ogg Vorbis", 1, "neither RIFF WAVE nor Ogg Vorbis"},
        {"Ogg without Vorbis", OggPage({'\x01', 't', 'h', 'e', 'o', 'r', 'a'}), 1,
         "an Ogg stream that holds no Vorbis audio", 1, "holds no Vorbis audio"},
        {"an Ogg page cut short", Bytes{'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}, 1,
         "cut short at byte 18, inside its Vorbis headers", 1, "cut short at byte 18"},
        {"extensible float", RiffBuilder().Chunk("fmt ", Extensible(3, 2, 32)).Data(8000).Build(), 0,
         "extensible (IEEE float), 2 channels", 0, "rendered"},
        {"plain PCM", RiffBuilder().Fmt(2, 44100, 16).Data(8000).Build(), 0, "PCM, 2 channels, 44100 Hz, 16 bits",
         0, "rendered"},
    };
}

TEST(Tools, SayWhatIsWrongWithASound)
{
    for (const ToolCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that an out.wav found below can only come from this
        // case's run.
        TempDir dir;
        const std::string path = dir.Write("sound.wav", c.image);
        const std::string rendered = dir.Path() + "/out.wav";

        ToolRun info = RunTool(dir, std::string(ORVANE_INFO_TOOL) + " " + path);
        EXPECT_EQ(info.status, c.infoStatus);
        EXPECT_NE((info.out + info.err).find(c.infoSays), std::string::npos) << info.out << info.err;

        ToolRun play = RunTool(dir, std::string(ORVANE_PLAY_TOOL) + " --render " + rendered + " " + path);
        EXPECT_EQ(play.status, c.playStatus);
        EXPECT_NE((play.out + play.err).find(c.playSays), std::string::npos) << play.out << play.err;
        EXPECT_TRUE(play.err.empty() || play.err[0] != '\n') << "no blank line off a terminal";
        const bool heard = c.playStatus == 0;
        // Checked both ways: a successful render must leave the file, and a failed one must not
        // leave even an empty one.
        EXPECT_EQ(access(rendered.c_str(), F_OK) == 0, heard) << "an output file only when something was heard";
        if (!heard) {
            EXPECT_NE(play.err.find("nothing could be heard"), std::string::npos) << play.err;
        }
    }
}

// One playable and one refused sound in a single run: the status reports the refusal, 5, although
// the output file is written with the sound that could be heard.
TEST(Tools, PlayRendersWhatCanBeHeardAndStillReportsTheRest)
{
    TempDir dir;
    const std::string good = dir.Write("good.wav", RiffBuilder().Fmt(2, 44100, 16).Data(8000).Build());
    // Despite its name the file holds 720-channel PCM. It loads and is then refused by the device,
    // which is why the message looked for says that it "loads".
    const std::string refused =
        dir.Write("ulaw.wav", RiffBuilder().Chunk("fmt ", FormatBody(1, 720, 44100, 16)).Data(14400).Build());
    const std::string rendered = dir.Path() + "/out.wav";
    ToolRun play = RunTool(dir, std::string(ORVANE_PLAY_TOOL) + " --render " + rendered + " " + good + " " + refused);
    EXPECT_EQ(play.status, 5);
    EXPECT_NE(play.err.find("ulaw.wav loads"), std::string::npos) << play.err;
    EXPECT_NE(play.out.find("rendered"), std::string::npos) << play.out;
    EXPECT_EQ(access(rendered.c_str(), F_OK), 0);
}

// The names in a folder without "." and "..". Being a set, it compares equal whatever order
// readdir returns. A folder that cannot be opened gives an empty set, so an empty result alone
// does not show that the folder exists.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    DIR* dir = opendir(folder.c_str());
    for (dirent* entry; dir != nullptr && (entry = readdir(dir)) != nullptr;)
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.insert(entry->d_name);  // a temporary file's name starts with a dot
    if (dir != nullptr)
        closedir(dir);
    return names;
}

// Each case must fail with its own status and message and leave keep.wav byte for byte as it was,
// with no new file beside it or inside the output folder.
TEST(Tools, RenderLeavesTheOutputAsItWasOnEveryFailure)
{
    struct Case {
        const char* name;
        const char* arguments;  // OUT is keep.wav, whose bytes are "precious"
        int status;
        const char* says;
    };
    // keep.wav holds no sound, so where it is also an input, status 2 instead of the 1 of a failed
    // load shows that the overwrite check decides first. Statuses 1 and 5 are failures of the
    // sound, 4 one of the output.
    const Case cases[] = {
        {"a missing input", "--render keep.wav missing.wav", 1, "keep.wav not written"},
        {"a sound the device refuses", "--render keep.wav refused.wav", 5, "keep.wav not written"},
        {"its own input", "--render keep.wav keep.wav", 2, "would overwrite keep.wav"},
        {"its own input by another name", "--render ./keep.wav --background keep.wav good.wav", 2,
         "would overwrite keep.wav"},
        {"its own input through a hard link", "--render keep.wav good.wav link.wav", 2, "would overwrite link.wav"},
        {"the program file of an input's resource", "--render keep.wav good.wav keep.wav:WAVE/CLICK", 2,
         "would overwrite keep.wav:WAVE/CLICK"},
        {"an output that is a folder", "--render folder good.wav", 4, "cannot write folder"},
    };
    const Bytes precious = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's', '\n'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string keep = dir.Write("keep.wav", precious);
        dir.Write("good.wav", RiffBuilder().Fmt(2, 44100, 16).Data(8000).Build());
        dir.Write("refused.wav", RiffBuilder().Chunk("fmt ", FormatBody(1, 720, 44100, 16)).Data(14400).Build());
        // A hard link is the same file under an unrelated name, so comparing path strings, even
        // made absolute, would not find the clash.
        ASSERT_EQ(link(keep.c_str(), (dir.Path() + "/link.wav").c_str()), 0);
        ASSERT_EQ(mkdir((dir.Path() + "/folder").c_str(), 0755), 0);
        // Taken before the run, so it lacks the stdout and stderr files RunTool makes in the same
        // folder; they are erased from `after` for the two sets to match.
        const std::set<std::string> before = FilesIn(dir.Path());

        // The arguments are relative names, so the tool has to run inside the folder. The capture
        // files keep the path RunTool gave them.
        ToolRun play = RunTool(dir, "cd " + dir.Path() + " && " + ORVANE_PLAY_TOOL + " " + c.arguments);
        EXPECT_EQ(play.status, c.status) << play.err;
        EXPECT_NE(play.err.find(c.says), std::string::npos) << play.err;
        EXPECT_EQ(ReadText(keep), std::string(precious.begin(), precious.end()));
        std::set<std::string> after = FilesIn(dir.Path());
        after.erase("stdout");
        after.erase("stderr");
        EXPECT_EQ(after, before) << "no temporary file is left behind";
        EXPECT_TRUE(FilesIn(dir.Path() + "/folder").empty());
    }
}

TEST(Tools, RenderReplacesAnExistingFileOnlyWhenDone)
{
    TempDir dir;
    const std::string keep = dir.Write("keep.wav", Bytes{'o', 'l', 'd'});
    // The mode differs from the 0644 a new file gets under the common umask 022, so a replacement
    // that did not take over the old file's mode would show.
    ASSERT_EQ(chmod(keep.c_str(), 0640), 0);
    const std::string good = dir.Write("good.wav", RiffBuilder().Fmt(2, 44100, 16).Data(8000).Build());
    ToolRun play = RunTool(dir, std::string(ORVANE_PLAY_TOOL) + " --render " + keep + " " + good);
    EXPECT_EQ(play.status, 0) << play.err;
    EXPECT_EQ(ReadText(keep).substr(0, 4), "RIFF");
    struct stat info;
    ASSERT_EQ(stat(keep.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replaced file's mode is kept";
    // The exact set of names also proves that no temporary file stays after a successful render.
    EXPECT_EQ(FilesIn(dir.Path()), (std::set<std::string>{"keep.wav", "good.wav", "stdout", "stderr"}));
}

TEST(Tools, HelpAndVersionGoToStandardOutput)
{
    char version[32];
    // Put together from the header's macros, so the test follows a version change by itself and
    // fails for a tool built with other numbers.
    snprintf(version, sizeof version, "%d.%d.%d", ORVANE_VERSION_MAJOR, ORVANE_VERSION_MINOR, ORVANE_VERSION_PATCH);
    struct Case {
        std::string command;
        std::string says;  // the start of standard output
    };
    const Case cases[] = {
        {std::string(ORVANE_PLAY_TOOL) + " --help", "usage: orvane-play"},
        {std::string(ORVANE_INFO_TOOL) + " --help", "usage: orvane-info"},
        {std::string(ORVANE_DEMO_TOOL) + " --help", "usage: orvane-demo-sounds"},
        {std::string(ORVANE_ROUNDS_TABLE_TOOL) + " --help", "usage: rounds_table"},
        {std::string(ORVANE_PLAY_TOOL) + " --version", std::string("orvane-play ") + version + "\n"},
        {std::string(ORVANE_INFO_TOOL) + " --version", std::string("orvane-info ") + version + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        TempDir dir;
        // Run inside an otherwise empty folder, so that any file the tool writes to its working
        // directory appears in the listing checked below.
        ToolRun run = RunTool(dir, "cd " + dir.Path() + " && " + c.command);
        EXPECT_EQ(run.status, 0);
        // Compares only the beginning, since the usage text goes on. The --version strings end in
        // a newline, so a longer number such as 1.2.30 does not pass for 1.2.3.
        EXPECT_EQ(run.out.compare(0, c.says.size(), c.says), 0) << run.out;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(FilesIn(dir.Path()), (std::set<std::string>{"stdout", "stderr"})) << "writes nothing";
    }
}

TEST(Tools, APathTooLongForTheKeyIsSaidToBe)
{
    TempDir dir;
    std::string folder = dir.Path();
    // Nests folders until the path is at least 300 characters, past the limit of 255 for a key
    // while each single name stays at 60. Each round adds 61: a base of 25 characters grows to 86,
    // 147, 208, 269 and 330.
    while (folder.size() < 300) {
        folder += "/" + std::string(60, 'd');
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    }
    const std::string path = folder + "/good.wav";
    // The file exists and is a playable sound, so the length of its path is the one thing left for
    // the tools to object to.
    const Bytes good = RiffBuilder().Fmt(2, 44100, 16).Data(8000).Build();
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(good.data(), 1, good.size(), file);
    fclose(file);
    for (const std::string& command : {std::string(ORVANE_INFO_TOOL) + " " + path,
                                       std::string(ORVANE_PLAY_TOOL) + " --render " + dir.Path() + "/out.wav " + path}) {
        ToolRun run = RunTool(dir, command);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("too long for a sound key (at most 255)"), std::string::npos) << run.err;
    }
}

// Whether the process has a handler of its own for SIGINT yet.
bool CatchesInterrupt(pid_t pid)
{
    // SigCgt is a hexadecimal mask of the signals with a handler, where signal n is bit n - 1.
    // SIGINT is 2, so its bit has the value 2: a mask ending in 4002 gives true, one ending in
    // 4000 false. A process whose status file cannot be read gives false.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 7, "SigCgt:") == 0)
            return (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGINT - 1))) != 0;
    return false;
}

// Starts the tool with posix_spawn instead of RunTool, because the test needs the tool's own
// process id to signal it while it plays, and RunTool returns only after the command has ended.
TEST(Tools, CtrlCEndsAPlayWithStatus130)
{
    TempDir dir;
    // 44100 frames of 4 bytes are 176400 bytes, one second of sound. With --loop it goes on, so
    // the play does not end by itself before the signal.
    const std::string loop = dir.Write("loop.wav", RiffBuilder().Fmt(2, 44100, 16).Data(176400).Build());
    const std::string tool = ORVANE_PLAY_TOOL;
    const std::string err = dir.Path() + "/stderr";
    // posix_spawn takes pointers to non-const characters, hence the casts. The array points into
    // `tool` and `loop`, which must outlive the call, and the null pointer marks its end.
    char* const argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>("--background"),
                          const_cast<char*>(loop.c_str()), const_cast<char*>("--loop"), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // OpenAL's output that discards the sound in real time: a play with no sound card.
    setenv("ALSOFT_DRIVERS", "null", 1);
    pid_t pid = 0;
    // The child gets this process's environment, including the variable set just above, so the
    // setting has to come before the spawn. It is taken back afterwards so that tools started by
    // later tests do not inherit it.
    ASSERT_EQ(posix_spawn(&pid, tool.c_str(), &files, nullptr, argv, environ), 0);
    unsetenv("ALSOFT_DRIVERS");
    posix_spawn_file_actions_destroy(&files);

    using Clock = std::chrono::steady_clock;
    // One deadline of 20 seconds covers both waits below, for the handler to appear and for the
    // process to end.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // A SIGINT that arrives before the tool has installed its handler would kill it by the default
    // action, and the test would then see a signal instead of an exit status.
    while (!CatchesInterrupt(pid) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the scene
    kill(pid, SIGINT);
    int raw = 0;
    pid_t ended = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs and its process id once it has
    // ended, so the loop can give up at the deadline instead of blocking.
    while ((ended = waitpid(pid, &raw, WNOHANG)) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
        // SIGKILL cannot be caught, so the blocking waitpid after it returns, and neither a
        // looping player nor a zombie outlives the failed test.
        kill(pid, SIGKILL);
        waitpid(pid, &raw, 0);
        FAIL() << "orvane-play did not end after SIGINT";
    }
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by a signal, not by its own exit";
    // 130 is the shell's convention for an end by SIGINT, 128 + 2, here returned by the tool's own
    // exit.
    EXPECT_EQ(WEXITSTATUS(raw), 130) << ReadText(err);
    // Without this check the status alone would not show that the tool had opened an output.
    EXPECT_EQ(ReadText(err).find("no audio output"), std::string::npos) << ReadText(err);
}


TEST(Tools, ListInspectAndPlayTheSoundResourcesOfAProgramFile)
{
    TempDir dir;
    const Bytes click = RiffBuilder().Fmt(2, 44100, 16).Data(8000, 3).Build();
    // A 32-bit image with four resources: two playable sounds, one under a numeric type and name,
    // 64 bytes that are no sound, and a WAVE without its "fmt " chunk. The last still counts as a
    // sound resource, so the listing has 3 and 1 other.
    const std::string program = dir.Write("game.exe", BuildPe(false, {{"WAVE", "CLICK", click},
                                                                      {"#10", "#300", RiffBuilder().Fmt(1, 11025, 8).Data(900).Build()},
                                                                      {"#6", "#1", Bytes(64, 'x')},
                                                                      {"WAVE", "BROKEN", RiffBuilder().Data(100).Build()}}));
    const std::string info = ORVANE_INFO_TOOL;

    // The listing: every sound resource with its format, the others counted.
    ToolRun listed = RunTool(dir, info + " " + program);
    EXPECT_EQ(listed.status, 1) << "one sound resource cannot be loaded";
    EXPECT_NE(listed.out.find("3 sound resources and 1 other"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find(program + ":WAVE/CLICK: PCM, 2 channels, 44100 Hz, 16 bits"), std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find(program + ":#10/#300: PCM, 1 channel, 11025 Hz, 8 bits"), std::string::npos)
        << listed.out;
    EXPECT_NE(listed.err.find(program + ":WAVE/BROKEN: cannot be loaded: no \"fmt \" chunk"), std::string::npos)
        << listed.err;

    // One resource, found as Windows finds it; a missing one is named.
    ToolRun one = RunTool(dir, info + " " + program + ":wave/click");
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.out.find("PCM, 2 channels, 44100 Hz, 16 bits, 8000 PCM bytes"), std::string::npos) << one.out;
    ToolRun missing = RunTool(dir, info + " " + program + ":WAVE/MISSING");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("holds no resource WAVE/MISSING"), std::string::npos) << missing.err;

    // Played from the program file, the resource renders as its bytes in a
    // file of their own do, as an effect and as the background.
    const std::string file = dir.Write("click.wav", click);
    // The empty string plays the sound as an effect. Each pass renders the same bytes twice, from
    // the program file and from a file of their own, and overwrites the two outputs of the pass
    // before.
    for (const char* as : {"", "--background "}) {
        SCOPED_TRACE(as);
        const std::string fromProgram = dir.Path() + "/program.wav";
        const std::string fromFile = dir.Path() + "/file.wav";
        const std::string play = std::string(ORVANE_PLAY_TOOL) + " --render ";
        EXPECT_EQ(RunTool(dir, play + fromProgram + " " + as + program + ":WAVE/CLICK").status, 0);
        EXPECT_EQ(RunTool(dir, play + fromFile + " " + as + file).status, 0);
        const std::string rendered = ReadText(fromProgram);
        // A plain PCM WAVE header takes 44 bytes, so more than that means samples were written. It
        // also keeps two missing files, both read as "", from passing as equal.
        EXPECT_GT(rendered.size(), 44u);
        EXPECT_EQ(rendered, ReadText(fromFile));
    }
}

}  // namespace

namespace {

// Drains a FIFO from a thread while a tool runs, so that a tool that opens
// it for writing can neither block nor fill it; counts what it read.
class CFifoReader {
public:
    // With O_NONBLOCK, opening a FIFO for reading returns at once; without it the constructor
    // would wait for a writer that may not come.
    explicit CFifoReader(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_NONBLOCK))
    {
        // Started in the body, when the descriptor, the flag and the counter the thread uses have
        // been initialised. The thread holds `this`, so the object must not move while it runs.
        m_thread = std::thread([this] {
            char piece[4096];
            while (!m_stop) {
                // Reading gives 0 when no writer has the FIFO open and -1 when one has but nothing
                // is there yet. Both, like a descriptor that failed to open, lead to the 5 ms
                // sleep instead of a busy loop.
                const ssize_t got = m_fd >= 0 ? read(m_fd, piece, sizeof piece) : 0;
                if (got > 0)
                    m_read += size_t(got);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~CFifoReader()
    {
        // The order matters: the flag ends the loop, the join waits for the last read, and only
        // then is the descriptor closed. Closed earlier, its number could be reused and the thread
        // would read from another file.
        m_stop = true;
        m_thread.join();
        if (m_fd >= 0)
            close(m_fd);
    }
    // The counter is atomic, so it can be asked for while the thread is still reading.
    size_t Read() const { return m_read; }

private:
    int m_fd;
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_read{0};
    std::thread m_thread;
};

}  // namespace

TEST(Tools, RenderWritesRegularFilesOnlyAndALinksTarget)
{
    TempDir dir;
    const std::string good = dir.Write("good.wav", RiffBuilder().Fmt(2, 44100, 16).Data(8000).Build());
    const std::string render = std::string(ORVANE_PLAY_TOOL) + " --render ";

    // A rename would leave a plain file where each of these stood.
    struct Node {
        std::string path;
        mode_t kind;
    };
    std::vector<Node> nodes = {{dir.Path() + "/fifo", S_IFIFO}};
    ASSERT_EQ(mkfifo(nodes[0].path.c_str(), 0644), 0);
    // Without root the device node is left out instead of failing the test, since mknod would be
    // refused.
    if (geteuid() == 0) {  // only root makes device nodes; the FIFO is tested either way
        nodes.push_back({dir.Path() + "/null", S_IFCHR});
        ASSERT_EQ(mknod(nodes[1].path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    for (const Node& node : nodes) {
        SCOPED_TRACE(node.path);
        // Has to exist before the tool runs: opening a FIFO for writing blocks until there is a
        // reader, and a tool that did so would hang here instead of failing the checks.
        CFifoReader reader(node.path);
        ToolRun run = RunTool(dir, render + node.path + " " + good);
        EXPECT_EQ(run.status, 4);
        EXPECT_NE(run.err.find("not a regular file: --render writes regular files only"), std::string::npos)
            << run.err;
        struct stat info;
        // lstat looks at the node itself, where stat would follow a symbolic link put in its
        // place. S_IFMT then keeps only the file type, so permissions play no part.
        ASSERT_EQ(lstat(node.path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, node.kind) << "the node is left as it was";
        // A count tells something for the FIFO alone; a read from the device node is no sign of
        // what the tool wrote to it.
        if (node.kind == S_IFIFO) {
            EXPECT_EQ(reader.Read(), 0u);
        }
    }

    // A link: its target is written, the link stays; a dangling one is refused.
    const std::string target = dir.Write("target.wav", Bytes{'o', 'l', 'd'});
    const std::string link = dir.Path() + "/link.wav";
    // A relative target is resolved from the link's own folder. The tool is not started in that
    // folder here, so it must not take "target.wav" as relative to its working directory.
    ASSERT_EQ(symlink("target.wav", link.c_str()), 0);
    ToolRun linked = RunTool(dir, render + link + " " + good);
    EXPECT_EQ(linked.status, 0) << linked.err;
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // Reads the target by its own name, so it shows that the render went through the link, while
    // the lstat above shows that the link was not replaced by a file.
    EXPECT_EQ(ReadText(target).substr(0, 4), "RIFF");
    const std::string dangling = dir.Path() + "/dangling.wav";
    // Not even the folder "nowhere" exists, so the target cannot be created by simply opening the
    // link for writing.
    ASSERT_EQ(symlink("nowhere/none.wav", dangling.c_str()), 0);
    ToolRun refused = RunTool(dir, render + dangling + " " + good);
    EXPECT_EQ(refused.status, 4);
    EXPECT_NE(refused.err.find("a symbolic link whose target cannot be found"), std::string::npos) << refused.err;
    ASSERT_EQ(lstat(dangling.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(Tools, HugeFilesAreRefusedInBoundedMemory)
{
    // Sparse files: a 3 GiB WAVE whose "data" claims nearly 4 GiB, and a
    // real Ogg stream followed by zeros to 6 GiB. Neither takes disk space.
    TempDir dir;
    // The image itself is 44 bytes, 12 of RIFF header, 24 of "fmt " and 8 of "data" header. The
    // claims are passed by hand because no body of that size is ever built in the test's memory.
    const std::string wave = dir.Write("huge.wav", RiffBuilder()
                                                       .Fmt(2, 44100, 16)
                                                       .ChunkClaiming("data", 0xFFFFFFC0u, Bytes())
                                                       .BuildClaiming(0xFFFFFFF0u));
    // Growing a file with truncate leaves a hole that reads as zeros. The cast comes before the
    // shift because 3 << 30 does not fit in a 32-bit int.
    ASSERT_EQ(truncate(wave.c_str(), off_t(3) << 30), 0);
    const std::string ogg = dir.Write("huge.ogg", ReadAll(Fixture("stereo44100.ogg")));
    ASSERT_EQ(truncate(ogg.c_str(), off_t(6) << 30), 0);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves terabytes of shadow: its own cap on an
    // allocation stands in for the address-space limit.
    const std::string limit = "ASAN_OPTIONS=$ASAN_OPTIONS:allocator_may_return_null=1:max_allocation_size_mb=2048 ";
#else
    // ulimit -v counts in KiB: 2097152 * 1024 bytes are 2 GiB. It is set in the shell RunTool
    // starts, so it binds the tool and not the test process.
    const std::string limit = "ulimit -v 2097152 && ";  // 2 GiB of address space
#endif
    struct Case {
        std::string file;
        const char* says;
    };
    const Case cases[] = {
        {wave, "do not fit in the memory a sound may take"},
        {ogg, "an Ogg file of 6.0 GiB, more than the 2 GiB"},
    };
    for (const Case& c : cases) {
        for (const std::string& tool :
             {std::string(ORVANE_INFO_TOOL) + " ", std::string(ORVANE_PLAY_TOOL) + " --render " + dir.Path() + "/out.wav "}) {
            SCOPED_TRACE(tool + c.file);
            ToolRun run = RunTool(dir, limit + tool + c.file);
            // An allocation that failed unhandled would abort the tool, which could not give
            // status 1, so the status tells a considered refusal from a crash.
            EXPECT_EQ(run.status, 1) << "a refusal, not an abort: " << run.err;
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("reading " + c.file + " ("), std::string::npos) << "a long load is announced";
        }
    }
}

// Builds damaged or misleading files in one shared folder, then runs a table of commands there and
// checks each status and message, including the byte counts the messages give.
TEST(Tools, DiagnosesSayWhatIsTrue)
{
    TempDir dir;
    const Bytes click = RiffBuilder().Fmt(1, 8000, 16).Data(8000).Build();
    Bytes cutWave = click;
    // The whole image is 44 + 8000 bytes. Cut at 4000, it keeps 4000 - 44 = 3956 bytes of a chunk
    // that still claims 8000, the two numbers the first case expects.
    cutWave.resize(4000);
    dir.Write("cut.wav", cutWave);
    // The claimed RIFF size counts 4 bytes of form type, 24 of "fmt " chunk, 8 of "data" header
    // and 1000 of samples, while all 4000 bytes of samples are in the file.
    dir.Write("short-riff.wav", RiffBuilder().Fmt(1, 8000, 16).Data(4000).BuildClaiming(4 + 24 + 8 + 1000));
    Bytes cutOgg = ReadAll(Fixture("stereo44100.ogg"));
    // Guards the resize: on a shorter fixture it would append zeros instead of cutting.
    ASSERT_GT(cutOgg.size(), 3000u);
    cutOgg.resize(3000);
    dir.Write("cut.ogg", cutOgg);
    const Bytes avi = RiffBuilder().Chunk("LIST", PcmBody(40)).Build();
    Bytes aviForm = avi;
    // The form type follows the 8 bytes of "RIFF" and size, so this turns the image into a RIFF
    // file that is not a WAVE. With the text under #10 it makes the 2 others game.exe must list.
    memcpy(aviForm.data() + 8, "AVI ", 4);
    dir.Write("game.exe", BuildPe(false, {{"WAVE", "CLICK", click},
                                          {"#10", "TEXT", Bytes{'h', 'e', 'l', 'l', 'o'}},
                                          {"AVI", "CLOCK", aviForm}}));
    PeLayout layout;
    Bytes program = BuildPe(false, {{"WAVE", "A", click}, {"WAVE", "B", click}, {"WAVE", "C", click},
                                    {"WAVE", "D", click}}, &layout);
    // Resources are stored in the order given, so cutting 100 bytes into the last one leaves A, B
    // and C whole. The tables before them are intact too, and all 4 are still listed, with D alone
    // unreadable.
    program.resize(layout.data.back() + 100);  // the last sound's bytes run past the end
    dir.Write("cut.exe", program);

    const std::string info = std::string(ORVANE_INFO_TOOL) + " ";
    const std::string play = std::string(ORVANE_PLAY_TOOL) + " ";
    struct Case {
        const char* name;
        std::string command;  // run in the folder
        int status;
        std::vector<std::string> says;  // each in what it prints
    };
    // A sound that is cut but still plays keeps status 0; the message is the only sign. The case
    // without a device expects two messages, so the missing file must be named even though nothing
    // could have been played. The nan and inf cases guard the number checks: every ordered
    // comparison with nan is false, so a test such as x < 0 does not catch it, and inf passes any
    // lower bound.
    const Case cases[] = {
        {"a WAVE cut short", info + "cut.wav", 0, {"cut.wav: cut short: its \"data\" chunk claims 8000 bytes and holds 3956"}},
        {"a RIFF size too small, the file whole", info + "short-riff.wav", 0,
         {"runs past the end its RIFF header gives: 1000 of its 4000 bytes play"}},
        {"an Ogg cut at 3000 bytes", info + "cut.ogg", 1, {"cut short at byte 3000, inside its Vorbis headers"}},
        {"a program file cut short", info + "cut.exe", 1,
         {"4 sound resources", "cut.exe:WAVE/D: cannot be loaded: its bytes lie past the end of cut.exe"}},
        {"a standard type by its name", info + "game.exe:RCDATA/TEXT", 1,
         {"RCDATA is #10, as in game.exe:#10/TEXT"}},
        {"AVI is no sound", info + "game.exe", 0, {"1 sound resource and 2 others"}},
        {"a missing file with no device", "ALSOFT_DRIVERS=none " + play + "missing.wav", 3,
         {"cannot load missing.wav: No such file or directory", "no audio output device"}},
        {"--interval nan", play + "--interval nan --render out.wav cut.wav", 2, {"--interval needs"}},
        {"--interval inf", play + "--interval inf --render out.wav cut.wav", 2, {"--interval needs"}},
        {"--seconds nan", play + "--seconds nan --render out.wav cut.wav", 2, {"--seconds needs"}},
        {"--at nan", play + "--at nan:effects:0 --render out.wav cut.wav", 2, {"--at needs"}},
        {"--effect-volume inf", play + "--effect-volume inf --render out.wav cut.wav", 2, {"--effect-volume needs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = RunTool(dir, "cd " + dir.Path() + " && " + c.command);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        // Each text is looked for on its own, so neither their order nor the stream they come from
        // is checked.
        for (const std::string& says : c.says)
            EXPECT_NE((run.out + run.err).find(says), std::string::npos) << run.out << run.err;
    }
}
