// The sound cache: key text, its hashes, and the load on a first use.
#include "sound_lookup.h"

#include "../engine/orvane.h"
#include "ui_hash.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <memory>

int FormatText(char* buffer, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // _TRUNCATE: text that does not fit is cut and reported, not treated as
    // an invalid parameter (which ends the process).
    int written = _vsnprintf_s(buffer, size_t(size), _TRUNCATE, format, args);
    va_end(args);
    return written;
}

namespace {

// The decimal digits of value, written by hand: every C runtime the DLLs
// meet formats 32-bit values alike, not all of them 64-bit ones.
const char* DecimalText(uint64_t value, char (&buffer)[21])
{
    char* digit = buffer + sizeof buffer;
    *--digit = '\0';
    do {
        *--digit = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return digit;
}

}  // namespace

const char* ResourceText(const char* nameOrId, char (&buffer)[kResourceIdTextSize])
{
    if (!IS_INTRESOURCE(nameOrId))
        return nameOrId;
    char digits[21];
    buffer[0] = '#';
    strcpy(buffer + 1, DecimalText(uint64_t(reinterpret_cast<uintptr_t>(nameOrId)), digits));
    return buffer;
}

int FormatSoundKey(char (&key)[kTextBufferSize], HMODULE module, const char* name, const char* type)
{
    if (type == nullptr) {
        // "DSF_%s", as FormatText would write it, without the formatter's
        // cost on every play.
        const size_t length = strlen(name);
        if (length >= size_t(kTextBufferSize) - 4) {
            FormatText(key, kTextBufferSize, "DSF_%s", name);  // cut, as it is reported
            return -1;
        }
        memcpy(key, "DSF_", 4);
        memcpy(key + 4, name, length + 1);
        return int(length + 4);
    }
    // The whole handle value goes into the key: on 32-bit Windows that is
    // the unsigned 32-bit decimal; on 64-bit systems no two modules share one.
    char digits[21];
    return FormatText(key, kTextBufferSize, "DSH_%s_%s_%s",
                      DecimalText(uint64_t(reinterpret_cast<uintptr_t>(module)), digits), name, type);
}

CDSoundData* FindOrLoadSound(HMODULE module, const char* name, COrvane* engine, const char* type)
{
    char key[kTextBufferSize];
    memset(key, 0, sizeof key);
    if (name == nullptr)
        return nullptr;
    // A resource's number and its "#n" text name one resource, and one key.
    char nameId[kResourceIdTextSize];
    char typeId[kResourceIdTextSize];
    if (type != nullptr) {
        name = ResourceText(name, nameId);
        type = ResourceText(type, typeId);
    }
    if (name[0] == '\0')
        return nullptr;
    if (FormatSoundKey(key, module, name, type) < 0)
        return nullptr;  // a cut key would name another sound

    uint32_t hashes[3];
    CUIHash::Instance().HashKey(key, hashes);
    const uint32_t h0 = hashes[0];
    const uint32_t h1 = hashes[1];
    const uint32_t h2 = hashes[2];

    const int count = engine->m_sounds.GetSize();
    for (int i = 0; i < count; ++i) {
        CDSoundData* record = engine->m_sounds.GetAt(i);
        if (record->m_keyHash[0] == h0 && record->m_keyHash[1] == h1 && record->m_keyHash[2] == h2)
            return record;
    }

    auto record = std::make_unique<CDSoundData>();
    bool loaded = type != nullptr ? LoadSoundResource(module, name, type, record.get())
                                  : LoadSoundFile(name, record.get(), true);
    if (!loaded)
        return nullptr;
    record->m_keyHash[0] = h0;
    record->m_keyHash[1] = h1;
    record->m_keyHash[2] = h2;
    // If the list cannot grow, the record is destroyed before the failure
    // leaves: nothing is leaked.
    engine->m_sounds.Add(record.get());
    return record.release();
}
