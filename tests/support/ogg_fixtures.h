// The Ogg Vorbis fixtures, encoded by make_ogg_fixtures before the tests run
// into the folder named by ORVANE_OGG_FIXTURES.
#ifndef ORVANE_TEST_OGG_FIXTURES_H
#define ORVANE_TEST_OGG_FIXTURES_H

#include "support/riff_builder.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>

inline std::string Fixture(const std::string& name)
{
    const char* dir = getenv("ORVANE_OGG_FIXTURES");
    return std::string(dir != nullptr ? dir : ".") + "/" + name;
}

inline Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

#endif
