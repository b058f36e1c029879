/*
 * Pins the string hash to fixed values, so that a change to its table or its arithmetic shows up
 * as a failed comparison. The tests check sample table entries first, then whole strings, then
 * single bytes from the upper half of the range. Strings go through both HashString, one kind at a
 * time, and HashKey, which fills all three kinds at once, and the two must agree. All of them read
 * the one shared CUIHash instance.
 */
#include "cache/ui_hash.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyHash, TableMatchesTheGenerator)
{
    const CUIHash& hash = CUIHash::Instance();
    const uint32_t row0[] = {0x55C636E2u, 0x02BE0170u, 0x584B71D4u, 0x2984F00Eu};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(hash.m_table[0][i], row0[i]) << i;
    const uint32_t column0[] = {0x76F8C1B1u, 0x3DF6965Du, 0x15F261D3u, 0x193AA698u};
    for (int k = 1; k < 5; ++k)
        EXPECT_EQ(hash.m_table[k][0], column0[k - 1]) << k;
    EXPECT_EQ(hash.m_table[4][255], 0x7303286Cu);
    // The entries for 'a', 'b' and 'c' in row 0, the row kind 0 looks up when it hashes "abc" in
    // KnownStrings.
    EXPECT_EQ(hash.m_table[0][0x61], 0x131A53B3u);
    EXPECT_EQ(hash.m_table[0][0x62], 0x2ED2DC64u);
    EXPECT_EQ(hash.m_table[0][0x63], 0xB23257C1u);
}

TEST(KeyHash, KnownStrings)
{
    struct Case {
        const char* text;
        uint32_t kinds[3];
    } cases[] = {
        {"abc", {0xD839C6EAu, 0xBAF5FCA4u, 0x6BD1E100u}},
        {"ABC", {0xF434F751u, 0xAAB2C1A5u, 0x34300855u}},  // no case folding
        {"", {0x7FED7FEDu, 0x7FED7FEDu, 0x7FED7FEDu}},
    };
    const CUIHash& hash = CUIHash::Instance();
    for (const Case& c : cases) {
        uint32_t key[3];
        hash.HashKey(c.text, key);  // the three in one pass
        for (int kind = 0; kind < 3; ++kind) {
            EXPECT_EQ(hash.HashString(kind, c.text), c.kinds[kind]) << c.text << " kind " << kind;
            EXPECT_EQ(key[kind], c.kinds[kind]) << c.text << " kind " << kind << ", in one pass";
        }
    }
}

TEST(KeyHash, HighBytesIndexTheUpperColumns)
{
    // One byte c gives (a0 + b0) ^ table[kind][c]: 0x80..0xFF must not be
    // sign-extended into a negative index.
    const CUIHash& hash = CUIHash::Instance();
    for (int c : {0x80, 0xB2, 0xFF}) {
        // Where char is signed, 0x80 is stored as -128, so the hash has to convert it back to 128
        // before indexing.
        char text[2] = {char(c), 0};
        uint32_t key[3];
        hash.HashKey(text, key);
        for (int kind = 0; kind < 3; ++kind) {
            // The sum wraps at 32 bits to 0x6EDC6EDB, and the table entry is then XORed in.
            const uint32_t expected = (0x7FED7FEDu + 0xEEEEEEEEu) ^ hash.m_table[kind][c];
            EXPECT_EQ(hash.HashString(kind, text), expected) << c;
            EXPECT_EQ(key[kind], expected) << c << ", in one pass";
        }
    }
}

TEST(KeyHash, OneInstance)
{
    EXPECT_EQ(&CUIHash::Instance(), &CUIHash::Instance());
}

}  // namespace
