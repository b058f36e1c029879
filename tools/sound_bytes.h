// A sound's bytes as the diagnosis reads them: a file's, by seeking, or a
// block of memory's (a resource's). Nothing is read whole, so a file of any
// size costs the same few kilobytes.
#ifndef ORVANE_SOUND_BYTES_H
#define ORVANE_SOUND_BYTES_H

#include "loading/ogg_source.h"

#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

class CSoundBytes {
public:
    // The regular file at path, opened; null with why (a missing file, a
    // folder, a device) when it cannot be.
    static std::unique_ptr<CSoundBytes> OpenFile(const char* path, std::string& why);
    // Bytes in memory the caller keeps while this lives.
    static std::unique_ptr<CSoundBytes> InMemory(const std::vector<uint8_t>& bytes);
    ~CSoundBytes();
    CSoundBytes(const CSoundBytes&) = delete;
    CSoundBytes& operator=(const CSoundBytes&) = delete;

    uint64_t Size() const { return m_size; }
    bool IsFile() const { return m_file != nullptr; }

    // Reads count bytes at offset; false unless all of them are there.
    bool Read(uint64_t offset, void* to, size_t count) const;

    // A source for the decoder over the same bytes (the file opened anew);
    // null when it cannot be made.
    SoundSource* OpenSource() const;

private:
    CSoundBytes() = default;
    std::string m_path;
    FILE* m_file = nullptr;
    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
};

#endif
