// RIFF WAVE loading: a file read whole into one block, or a resource used in
// place; both walked for the "fmt " and "data" chunks.
#include "float_samples.h"
#include "ogg_routes.h"
#include "sound_data.h"
#include "wave_decode.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <new>

namespace {

// Zeroed bytes after a file's image: a 14- or 16-byte PCM "fmt " chunk at the
// very end is still handed on as a whole 18-byte WAVEFORMATEX.
constexpr DWORD kFileSlack = 8;
constexpr DWORD kReadPiece = 65536;
constexpr DWORD kRiffHeaderSize = 12;
constexpr DWORD kChunkHeaderSize = 8;
constexpr DWORD kMinFormatSize = 14;

DWORD ReadLittleEndian32(const BYTE* at)
{
    return DWORD(at[0]) | DWORD(at[1]) << 8 | DWORD(at[2]) << 16 | DWORD(at[3]) << 24;
}

bool HasId(const BYTE* at, const char* id)
{
    return memcmp(at, id, 4) == 0;
}

bool IsRiffWave(const BYTE* header)
{
    return HasId(header, "RIFF") && HasId(header + 8, "WAVE");
}

// The device reads a whole WAVEFORMATEX, plus cbSize more bytes for formats
// other than plain PCM: all of it must lie in memory the record holds. A
// chunk shorter than a WAVEFORMATEX has no cbSize (float files often carry
// 16-byte chunks): its next bytes belong to the next chunk, so for a non-PCM
// tag the record hands on a copy of the chunk instead, and only the chunk's
// own bytes are read.
bool FormatFits(const BYTE* block, uint64_t body, uint64_t size, uint64_t readableSize)
{
    if (body + kMinFormatSize > readableSize)
        return false;
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(block + body);
    if (format->wFormatTag != WAVE_FORMAT_PCM && size < sizeof(WAVEFORMATEX))
        return body + size <= readableSize;
    uint64_t need = body + sizeof(WAVEFORMATEX);
    if (need > readableSize)
        return false;
    if (format->wFormatTag != WAVE_FORMAT_PCM)
        need += format->cbSize;
    return need <= readableSize;
}

// Points a non-PCM format whose chunk has no cbSize at the record's own copy.
void KeepShortFormat(CDSoundData* record, DWORD formatSize)
{
    if (formatSize >= sizeof(WAVEFORMATEX) || record->m_format->wFormatTag == WAVE_FORMAT_PCM)
        return;
    memset(&record->m_shortFormat, 0, sizeof record->m_shortFormat);
    memcpy(&record->m_shortFormat, record->m_format, formatSize);
    record->m_shortFormat.cbSize = 0;
    record->m_format = &record->m_shortFormat;
}

void ClearSound(CDSoundData* record)
{
    record->m_format = nullptr;
    record->m_pcm = nullptr;
    record->m_pcmSize = 0;
}

}  // namespace

bool HasOggSignature(const BYTE* first4)
{
    return (first4[0] == 'O' || first4[0] == 'o') && (first4[1] == 'G' || first4[1] == 'g') &&
           (first4[2] == 'G' || first4[2] == 'g') && (first4[3] == 'S' || first4[3] == 's');
}

bool FindWaveChunks(const BYTE* block, DWORD imageSize, DWORD readableSize, WAVEFORMATEX** format,
                    BYTE** pcm, DWORD* pcmSize, DWORD* formatSize)
{
    *format = nullptr;
    *pcm = nullptr;
    *pcmSize = 0;
    if (imageSize < kRiffHeaderSize || !IsRiffWave(block))
        return false;
    uint64_t riffSize = ReadLittleEndian32(block + 4);
    if (riffSize < 4)
        return false;
    // The image claims S + 8 bytes; a cut file or resource holds fewer.
    const uint64_t end = std::min<uint64_t>(riffSize + 8, imageSize);
    uint64_t cursor = kRiffHeaderSize;
    BYTE* base = const_cast<BYTE*>(block);
    while (cursor < end) {
        if (end - cursor < kChunkHeaderSize)
            break;  // a chunk header cut short by the end of the image
        const BYTE* id = block + cursor;
        const uint64_t size = ReadLittleEndian32(block + cursor + 4);
        const uint64_t body = cursor + kChunkHeaderSize;
        if (HasId(id, "fmt ")) {
            if (*format == nullptr) {
                // The first "fmt " decides, even if a good one follows.
                if (size < kMinFormatSize || !FormatFits(block, body, size, readableSize))
                    return false;
                *format = reinterpret_cast<WAVEFORMATEX*>(base + body);
                if (formatSize != nullptr)
                    *formatSize = DWORD(size);
                if (*pcm != nullptr && *pcmSize != 0)
                    return true;
            }
        } else if (HasId(id, "data")) {
            // Truncated files are common: play what is there.
            *pcm = base + body;
            *pcmSize = static_cast<DWORD>(std::min<uint64_t>(size, end - body));
            if (*format != nullptr)
                return true;
        }
        const uint64_t step = size + (size & 1);  // odd sizes carry a pad byte
        if (step > end - body)
            break;
        cursor = body + step;
    }
    return false;
}

bool LoadSoundFile(const char* path, CDSoundData* record, bool finishLater)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;

    BYTE header[kRiffHeaderSize] = {};
    DWORD got = 0;
    ReadFile(file, header, kRiffHeaderSize, &got, nullptr);
    if (got != kRiffHeaderSize) {
        CloseHandle(file);
        return false;
    }
    if (!HasId(header, "RIFF")) {
        if (HasOggSignature(header))
            return LoadOggFile(path, file, record, finishLater);
        CloseHandle(file);
        return false;
    }

    // Allocate no more than the file holds, so a short file claiming a huge
    // RIFF size costs nothing.
    const uint64_t riffSize = ReadLittleEndian32(header + 4);
    LARGE_INTEGER fileSize;
    if (!HasId(header + 8, "WAVE") || riffSize < 4 || !GetFileSizeEx(file, &fileSize) ||
        fileSize.QuadPart < kRiffHeaderSize) {
        CloseHandle(file);
        return false;
    }
    const uint64_t imageSize = std::min<uint64_t>(riffSize + 8, uint64_t(fileSize.QuadPart));
    if (imageSize > 0xFFFFFFFFu - kFileSlack) {
        CloseHandle(file);
        return false;
    }
    record->m_block = NewSoundBlock(size_t(imageSize) + kFileSlack);
    if (record->m_block == nullptr) {
        CloseHandle(file);
        return false;
    }

    BYTE* block = record->m_block;
    memcpy(block, header, kRiffHeaderSize);
    DWORD filled = kRiffHeaderSize;
    DWORD remaining = DWORD(imageSize) - kRiffHeaderSize;
    while (remaining > 0) {
        DWORD piece = 0;
        if (!ReadFile(file, block + filled, std::min(remaining, kReadPiece), &piece, nullptr)) {
            CloseHandle(file);
            DeleteSoundBlock(record->m_block);
            record->m_block = nullptr;
            return false;
        }
        if (piece == 0)
            break;  // the file ended early (it shrank since we measured it)
        filled += piece;
        remaining -= piece;
    }
    CloseHandle(file);

    // Only the bytes read are walked; what follows them reads as zeros.
    memset(block + filled, 0, size_t(imageSize) + kFileSlack - filled);
    ClearSound(record);
    DWORD formatSize = 0;
    if (FindWaveChunks(block, filled, filled + kFileSlack, &record->m_format, &record->m_pcm,
                       &record->m_pcmSize, &formatSize)) {
        KeepShortFormat(record, formatSize);
        // A format the device cannot take is decoded into a block of its
        // own; what the decoder cannot read stays as stored. The block is
        // the record's, so float samples are mended in place.
        if (PlayableAsStored(*record->m_format))
            MendFloatSamples(record);
        else if (DecodeWaveSound(*record->m_format, formatSize, record->m_pcm, record->m_pcmSize, record))
            DeleteSoundBlock(block);
        return true;
    }
    ClearSound(record);
    DeleteSoundBlock(record->m_block);
    record->m_block = nullptr;
    return false;
}

bool LoadSoundResource(HMODULE module, const char* name, const char* type, CDSoundData* record)
{
    HRSRC found = FindResourceA(module, name, type);
    if (found == nullptr)
        return false;
    HGLOBAL loaded = LoadResource(module, found);
    if (loaded == nullptr)
        return false;
    auto* data = static_cast<BYTE*>(LockResource(loaded));
    const DWORD size = data != nullptr ? SizeofResource(module, found) : 0;
    if (size < 4) {
        FreeResource(loaded);
        return false;
    }
    if (!HasId(data, "RIFF")) {
        if (HasOggSignature(data))
            return LoadOggResource(loaded, data, size, record);
        FreeResource(loaded);
        return false;
    }
    if (size < kRiffHeaderSize || !HasId(data + 8, "WAVE")) {
        FreeResource(loaded);
        return false;
    }

    record->m_block = data;
    record->m_resource = loaded;
    ClearSound(record);
    DWORD formatSize = 0;
    if (FindWaveChunks(data, size, size, &record->m_format, &record->m_pcm, &record->m_pcmSize, &formatSize)) {
        KeepShortFormat(record, formatSize);
        // Decoded, the sound no longer needs the resource, as an Ogg one.
        if (!PlayableAsStored(*record->m_format) &&
            DecodeWaveSound(*record->m_format, formatSize, record->m_pcm, record->m_pcmSize, record)) {
            FreeResource(record->m_resource);
            record->m_resource = nullptr;
        }
        if (MendFloatSamples(record))
            return true;
    }
    ClearSound(record);
    record->m_block = nullptr;
    FreeResource(record->m_resource);
    record->m_resource = nullptr;
    return false;
}
