// The decoder's I/O: sources over a file or a block of memory, the four
// callbacks that read them, and the openings of a decoder over them.
#include "ogg_source.h"

#include <limits.h>
#include <string.h>

#include <algorithm>
#include <new>

namespace {

// Null when out of memory. The read position starts at 0; only a memory source uses it, since a
// file keeps its own.
SoundSource* NewSource(void* stream, int32_t isMemory, int32_t size)
{
    return new (std::nothrow) SoundSource{stream, isMemory, 0, size};
}

SoundSource* SourceOf(void* source)
{
    return static_cast<SoundSource*>(source);
}

// Offsets beyond 32 bits would be cut into another position: refuse them.
bool FitsIn32(ogg_int64_t offset)
{
    return offset >= INT32_MIN && offset <= INT32_MAX;
}

}  // namespace

// A size of 0 sets no limit, so reads run to the file's own end; a negative size counts as 0. A
// positive size hides all bytes past it.
SoundSource* CreateFileSource(FILE* file, int32_t size)
{
    return NewSource(file, 0, std::max<int32_t>(size, 0));
}

// The bytes are not copied, so they must outlive the source. A DWORD size above INT32_MAX arrives
// here negative and is refused.
SoundSource* CreateMemorySource(const void* data, int32_t size)
{
    if (data == nullptr || size < 1)
        return nullptr;
    return NewSource(const_cast<void*>(data), 1, size);
}

size_t SourceRead(void* buffer, size_t itemSize, size_t itemCount, void* source)
{
    SoundSource* from = SourceOf(source);
    if (!from->m_isMemory && from->m_size == 0)
        return fread(buffer, itemSize, itemCount, static_cast<FILE*>(from->m_stream));
    if (itemSize == 0)
        return 0;
    if (!from->m_isMemory) {
        // The file's position is asked for at each read, as seeks move it too. With a limit of 100
        // and the file at 90, a request for 4096 single bytes is cut to 10.
        const long at = ftell(static_cast<FILE*>(from->m_stream));
        const size_t left = at >= 0 && at < from->m_size ? size_t(from->m_size - at) : 0;
        return fread(buffer, itemSize, std::min(itemCount, left / itemSize), static_cast<FILE*>(from->m_stream));
    }
    const size_t left = size_t(from->m_size - from->m_position);
    // Dividing first keeps itemSize * itemCount from overflowing. With 10 bytes left, three items
    // of 4 copy all 10 bytes but count as 2 whole items.
    const size_t n = itemCount > left / itemSize ? left : itemSize * itemCount;
    if (n > 0) {
        memcpy(buffer, static_cast<const BYTE*>(from->m_stream) + from->m_position, n);
        from->m_position += int32_t(n);
    }
    return n / itemSize;
}

int SourceSeek(void* source, ogg_int64_t offset, int whence)
{
    SoundSource* from = SourceOf(source);
    if (from == nullptr || !FitsIn32(offset))
        return -1;
    // The end is the limit, not the file's own end, so a decoder measuring the stream stays before
    // the cut.
    if (!from->m_isMemory && from->m_size > 0 && whence == SEEK_END)
        return fseek(static_cast<FILE*>(from->m_stream), long(from->m_size + offset), SEEK_SET);
    if (!from->m_isMemory)
        return fseek(static_cast<FILE*>(from->m_stream), long(offset), whence);
    int64_t position;
    switch (whence) {
    case SEEK_SET: position = offset; break;
    case SEEK_CUR: position = int64_t(from->m_position) + offset; break;
    case SEEK_END: position = int64_t(from->m_size) + offset; break;
    default: return -1;
    }
    // Keeping the position within 0 and m_size means the bytes left in SourceRead never go
    // negative.
    from->m_position = int32_t(std::clamp<int64_t>(position, 0, from->m_size));
    return 0;
}

long SourceTell(void* source)
{
    SoundSource* from = SourceOf(source);
    return from->m_isMemory ? long(from->m_position) : ftell(static_cast<FILE*>(from->m_stream));
}

int SourceClose(void* source)
{
    SoundSource* from = SourceOf(source);
    int result = from->m_isMemory ? 0 : fclose(static_cast<FILE*>(from->m_stream));
    from->m_stream = nullptr;
    delete from;
    return result;
}

SoundSource* OpenOriginSource(const OggOrigin& origin)
{
    if (origin.m_path == nullptr)
        return CreateMemorySource(origin.m_data, int32_t(origin.m_size));
    FILE* file = nullptr;
    fopen_s(&file, origin.m_path, "rb");
    if (file == nullptr)
        return nullptr;
    SoundSource* source = CreateFileSource(file, int32_t(origin.m_size));
    // A failed CreateFileSource leaves the file open and still owned here.
    if (source == nullptr)
        fclose(file);
    return source;
}

// On success the decoder owns the source, and ov_clear closes it through SourceClose; on a
// negative result the caller must close it.
int OpenOggSource(SoundSource* source, OggVorbis_File* decoder)
{
    ov_callbacks callbacks;
    callbacks.read_func = SourceRead;
    callbacks.seek_func = SourceSeek;
    callbacks.close_func = SourceClose;
    callbacks.tell_func = SourceTell;
    return ov_open_callbacks(source, decoder, nullptr, 0, callbacks);
}

// Each call makes a source with its own position, so parallel segments can seek without disturbing
// one another.
bool OpenOggOrigin(const OggOrigin& origin, OggVorbis_File* decoder)
{
    SoundSource* source = OpenOriginSource(origin);
    if (source == nullptr)
        return false;
    if (OpenOggSource(source, decoder) < 0) {
        SourceClose(source);
        return false;
    }
    return true;
}
