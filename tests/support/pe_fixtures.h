// The program files make_pe_fixtures builds with the mingw-w64 resource
// compiler and linker before the tests run, into the folder named by
// ORVANE_PE_FIXTURES: the same sounds in a 32-bit DLL and a 64-bit EXE,
// under string and numeric names and types.
#ifndef ORVANE_TEST_PE_FIXTURES_H
#define ORVANE_TEST_PE_FIXTURES_H

#include <stdlib.h>

#include <string>

struct PeFixtureSound {
    const char* type;  // as FindResourceA takes it: a string or "#n"
    const char* name;
    const char* rcType;  // as the resource script writes it
    const char* rcName;
    const char* file;    // the sound's bytes, beside the program files
};

constexpr PeFixtureSound kPeFixtureSounds[] = {
    {"WAVE", "Click", "WAVE", "CLICK", "click.wav"},
    {"OGG", "#7", "OGG", "7", "melody.ogg"},
    {"#10", "Music", "10", "MUSIC", "music.ogg"},
    {"#10", "#300", "RCDATA", "300", "hit.wav"},
};

constexpr const char* kPeFixturePrograms[] = {"sounds32.dll", "sounds64.exe"};

inline std::string PeFixture(const std::string& name)
{
    const char* dir = getenv("ORVANE_PE_FIXTURES");
    return std::string(dir != nullptr ? dir : ".") + "/" + name;
}

#endif
