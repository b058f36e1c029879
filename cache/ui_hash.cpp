/*
 * Hashes a key by mixing each byte's table word into two wrapping 32-bit sums; the sound cache
 * compares only these hashes, not the text.
 */
#include "ui_hash.h"

CUIHash::CUIHash()
{
    uint32_t state = 0x00100001u;
    auto draw = [&state] {
        state = (state * 125 + 3) % 0x2AAAABu;
        return state;
    };
    for (int column = 0; column < 256; ++column) {
        for (int row = 0; row < 5; ++row) {
            // The first draws, 0x2555C6 and 0x1036E2, make entry [0][0] 0x55C636E2; reordering
            // draws or loops changes the table.
            uint32_t high = draw() & 0xFFFFu;
            uint32_t low = draw() & 0xFFFFu;
            m_table[row][column] = high << 16 | low;
        }
    }
}

CUIHash::~CUIHash() = default;

uint32_t CUIHash::HashString(int kind, const char* text) const
{
    uint32_t a = 0x7FED7FEDu;
    uint32_t b = 0xEEEEEEEEu;
    // Read as unsigned, so bytes above 127 index the row's upper half, not before it.
    for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(text); *byte != 0; ++byte) {
        a = (a + b) ^ m_table[kind][*byte];
        b = *byte + a + 33 * b + 3;
    }
    return a;
}

void CUIHash::HashKey(const char* text, uint32_t (&hashes)[3]) const
{
    // Three chains of HashString's steps side by side, in registers: each
    // depends on its own state alone, so they run in step.
    uint32_t a0 = 0x7FED7FEDu, a1 = a0, a2 = a0;
    uint32_t b0 = 0xEEEEEEEEu, b1 = b0, b2 = b0;
    for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(text); *byte != 0; ++byte) {
        const uint32_t c = *byte;
        a0 = (a0 + b0) ^ m_table[0][c];
        a1 = (a1 + b1) ^ m_table[1][c];
        a2 = (a2 + b2) ^ m_table[2][c];
        // Takes in the a just updated, so it must follow the lines above.
        b0 = c + a0 + 33 * b0 + 3;
        b1 = c + a1 + 33 * b1 + 3;
        b2 = c + a2 + 33 * b2 + 3;
    }
    hashes[0] = a0;
    hashes[1] = a1;
    hashes[2] = a2;
}

CUIHash& CUIHash::Instance()
{
    // Concurrent first calls still build the table once, by the language's rule.
    static CUIHash s_instance;
    return s_instance;
}
