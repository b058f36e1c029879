// What a sound's file may become once its load has returned, and the write
// that makes it so in place.
#ifndef ORVANE_TEST_FILE_REWRITES_H
#define ORVANE_TEST_FILE_REWRITES_H

#include "support/ogg_fixtures.h"
#include "support/ogg_pages.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

struct CRewrite {
    const char* what;
    Bytes becomes;
};

// Another sound; as many bytes, the same stream claiming other granules;
// its first half.
inline std::vector<CRewrite> RewritesOf(const Bytes& sound)
{
    Bytes sameSize = sound;
    EditGranules(sameSize, [](int64_t g, size_t, size_t) { return g + 1; });
    return {
        {"written over by another sound", ReadAll(Fixture("loop1024.ogg"))},
        {"written over by as many bytes", sameSize},
        {"cut to its first half", Bytes(sound.begin(), sound.begin() + long(sound.size() / 2))},
    };
}

// As cp does: the same file, cut to nothing and written again.
inline void WriteOverInPlace(const std::string& path, const Bytes& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    fclose(file);
}

// What the file becomes when a hook called with its path, on the thread
// that comes to read it, writes it over.
inline Bytes g_rewritten;

inline void WriteOverAsRewritten(const char* path)
{
    WriteOverInPlace(path, g_rewritten);
}

#endif
