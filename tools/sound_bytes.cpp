// Reads of a sound's bytes at any offset (see sound_bytes.h).
#include "tools/sound_bytes.h"

#include "tools/tool_system.h"

#include <errno.h>
#include <string.h>

// Serves reads at any offset from either an open file or a block of the caller's memory; a null
// m_file marks the memory form. Both factories set m_size, the bound Read checks before it touches
// either one. OpenSource opens the file again, so the decoder's seeks do not move the position
// Read uses.
std::unique_ptr<CSoundBytes> CSoundBytes::OpenFile(const char* path, std::string& why)
{
    why = RegularFileProblem(path);
    if (!why.empty())
        return nullptr;
    std::unique_ptr<CSoundBytes> bytes(new CSoundBytes);
    bytes->m_path = path;
    bytes->m_file = fopen(path, "rb");
    if (bytes->m_file == nullptr || !OpenFileSize(bytes->m_file, bytes->m_size)) {
        why = strerror(errno);
        return nullptr;
    }
    return bytes;
}

std::unique_ptr<CSoundBytes> CSoundBytes::InMemory(const std::vector<uint8_t>& data)
{
    std::unique_ptr<CSoundBytes> bytes(new CSoundBytes);
    bytes->m_data = data.data();
    bytes->m_size = data.size();
    return bytes;
}

CSoundBytes::~CSoundBytes()
{
    if (m_file != nullptr)
        fclose(m_file);
}

bool CSoundBytes::Read(uint64_t offset, void* to, size_t count) const
{
    // Subtracting only after the first test keeps a huge count from wrapping: with a size of 100
    // and an offset of 90, 10 bytes pass and 11 fail.
    if (offset > m_size || count > m_size - offset)
        return false;
    if (m_file == nullptr) {
        memcpy(to, m_data + offset, count);
        return true;
    }
    return SeekFile(m_file, offset) && fread(to, 1, count, m_file) == count;
}

SoundSource* CSoundBytes::OpenSource() const
{
    if (m_file == nullptr)
        return m_size <= uint64_t(INT32_MAX) ? CreateMemorySource(m_data, int32_t(m_size)) : nullptr;
    FILE* file = fopen(m_path.c_str(), "rb");
    if (file == nullptr)
        return nullptr;
    SoundSource* source = CreateFileSource(file);
    if (source == nullptr)
        fclose(file);
    return source;
}
