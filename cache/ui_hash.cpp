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
    for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(text); *byte != 0; ++byte) {
        a = (a + b) ^ m_table[kind][*byte];
        b = *byte + a + 33 * b + 3;
    }
    return a;
}

CUIHash& CUIHash::Instance()
{
    static CUIHash s_instance;
    return s_instance;
}
