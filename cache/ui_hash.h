// The key hash: a byte string to an unsigned 32-bit value, in five kinds,
// through a mixing table built once per process.
#ifndef ORVANE_UI_HASH_H
#define ORVANE_UI_HASH_H

#include <stdint.h>

class CUIHash {
public:
    CUIHash();
    virtual ~CUIHash();

    // kind is 0 to 4; text is NUL-terminated. Bytes are used as stored.
    uint32_t HashString(int kind, const char* text) const;
    // The hashes of text in kinds 0, 1 and 2, as HashString gives them, in
    // one pass over it.
    void HashKey(const char* text, uint32_t (&hashes)[3]) const;

    // The process-wide instance, built on first use.
    static CUIHash& Instance();

    uint32_t m_table[5][256];
};

#endif
