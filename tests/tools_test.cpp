// The tools tell a user what is wrong with a sound: orvane-info and
// orvane-play --render run on files whose format the device refuses, or that
// cannot be loaded, and on good ones; and on the sound resources of a
// Windows program's file.
#include "support/pe_builder.h"
#include "support/riff_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ToolRun RunTool(const TempDir& dir, const std::string& command)
{
    const std::string out = dir.Path() + "/stdout";
    const std::string err = dir.Path() + "/stderr";
    int raw = system((command + " >" + out + " 2>" + err + " </dev/null").c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(out), ReadText(err)};
}

Bytes Extensible(uint16_t subformat, uint16_t channels, uint16_t bits)
{
    Bytes body = FormatBody(0xFFFE, channels, 44100, bits, 40, 22);
    const uint8_t guid[16] = {uint8_t(subformat), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    body[18] = uint8_t(bits);  // valid bits
    memcpy(body.data() + 24, guid, sizeof guid);
    return body;
}

struct ToolCase {
    const char* name;
    Bytes image;
    int infoStatus;
    const char* infoSays;  // in what orvane-info prints
    int playStatus;
    const char* playSays;  // in what orvane-play --render prints
};

std::vector<ToolCase> Cases()
{
    const Bytes some = PcmBody(4000);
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
        {"Ogg without Vorbis", Bytes{'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}, 1,
         "the Ogg Vorbis decoder refused the stream", 1, "decoder refused"},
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
        EXPECT_EQ(access(rendered.c_str(), F_OK) == 0, heard) << "an output file only when something was heard";
        if (!heard) {
            EXPECT_NE(play.err.find("nothing could be heard"), std::string::npos) << play.err;
        }
    }
}

TEST(Tools, PlayRendersWhatCanBeHeardAndStillReportsTheRest)
{
    TempDir dir;
    const std::string good = dir.Write("good.wav", RiffBuilder().Fmt(2, 44100, 16).Data(8000).Build());
    const std::string refused =
        dir.Write("ulaw.wav", RiffBuilder().Chunk("fmt ", FormatBody(1, 720, 44100, 16)).Data(14400).Build());
    const std::string rendered = dir.Path() + "/out.wav";
    ToolRun play = RunTool(dir, std::string(ORVANE_PLAY_TOOL) + " --render " + rendered + " " + good + " " + refused);
    EXPECT_EQ(play.status, 5);
    EXPECT_NE(play.err.find("ulaw.wav loads"), std::string::npos) << play.err;
    EXPECT_NE(play.out.find("rendered"), std::string::npos) << play.out;
    EXPECT_EQ(access(rendered.c_str(), F_OK), 0);
}

TEST(Tools, ListInspectAndPlayTheSoundResourcesOfAProgramFile)
{
    TempDir dir;
    const Bytes click = RiffBuilder().Fmt(2, 44100, 16).Data(8000, 3).Build();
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
    for (const char* as : {"", "--background "}) {
        SCOPED_TRACE(as);
        const std::string fromProgram = dir.Path() + "/program.wav";
        const std::string fromFile = dir.Path() + "/file.wav";
        const std::string play = std::string(ORVANE_PLAY_TOOL) + " --render ";
        EXPECT_EQ(RunTool(dir, play + fromProgram + " " + as + program + ":WAVE/CLICK").status, 0);
        EXPECT_EQ(RunTool(dir, play + fromFile + " " + as + file).status, 0);
        const std::string rendered = ReadText(fromProgram);
        EXPECT_GT(rendered.size(), 44u);
        EXPECT_EQ(rendered, ReadText(fromFile));
    }
}

}  // namespace
