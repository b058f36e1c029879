// The tools' diagnoses of a sound, worked out from the file itself (see sound_diagnosis.h).
#include "tools/sound_diagnosis.h"

#include "cache/sound_lookup.h"
#include "engine/sound_stream.h"
#include "loading/ogg_source.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace {

constexpr WORD kExtensible = 0xFFFE;
constexpr WORD kExtensibleExtraBytes = 22;

const char* TagName(unsigned tag)
{
    switch (tag) {
    case 0x0001: return "PCM";
    case 0x0002: return "MS ADPCM";
    case 0x0003: return "IEEE float";
    case 0x0006: return "A-law";
    case 0x0007: return "\xC2\xB5-law";
    case 0x0011: return "IMA ADPCM";
    case 0x0031: return "GSM 6.10";
    case 0x0050: return "MPEG";
    case 0x0055: return "MPEG layer 3";
    case 0x0092: return "AC-3";
    case 0x2000: return "AC-3";
    case 0xF1AC: return "FLAC";
    default: return nullptr;
    }
}

std::string HexTag(unsigned tag)
{
    char text[32];
    snprintf(text, sizeof text, "format tag 0x%04X", tag);
    return text;
}

std::string NameOrHex(unsigned tag)
{
    const char* name = TagName(tag);
    return name != nullptr ? name : HexTag(tag);
}

uint32_t Read32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string& why)
{
    struct stat info;
    if (stat(path, &info) != 0) {
        why = strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        why = S_ISDIR(info.st_mode) ? "a directory, not a sound file" : "not a regular file";
        return false;
    }
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        why = strerror(errno);
        return false;
    }
    uint8_t piece[65536];
    size_t got;
    while ((got = fread(piece, 1, sizeof piece, file)) > 0)
        bytes.insert(bytes.end(), piece, piece + got);
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed)
        why = "a read error";
    return !failed;
}

const char* OggError(int code)
{
    switch (code) {
    case OV_EREAD: return "a read error";
    case OV_ENOTVORBIS: return "an Ogg stream that holds no Vorbis audio";
    case OV_EVERSION: return "a Vorbis version it does not know";
    case OV_EBADHEADER: return "a damaged Vorbis header";
    case OV_EFAULT: return "an internal fault";
    default: return "an error";
    }
}

std::string WhyOggFails(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() > size_t(INT32_MAX))
        return "an Ogg file too large to decode";
    SoundSource* source = CreateMemorySource(bytes.data(), int32_t(bytes.size()));
    if (source == nullptr)
        return "out of memory";
    OggVorbis_File decoder;
    int opened = OpenOggSource(source, &decoder);
    if (opened < 0) {
        SourceClose(source);
        return std::string("the Ogg Vorbis decoder refused the stream: ") + OggError(opened);
    }
    vorbis_info* info = ov_info(&decoder, -1);
    const long long frames = ov_pcm_total(&decoder, -1);
    std::string why;
    if (info == nullptr || info->channels < 1 || info->channels > 255 || info->rate < 1)
        why = "the Ogg Vorbis stream has a channel count or rate that cannot be played";
    else if (frames < 1)
        why = "the Ogg Vorbis stream holds no samples";
    else
        why = "the Ogg Vorbis stream decodes to nothing, or to more than a sound may hold";
    ov_clear(&decoder);
    return why;
}

std::string WhyWaveFails(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 12 || memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return "a RIFF file, but not RIFF WAVE";
    const uint64_t end = std::min<uint64_t>(uint64_t(Read32(bytes.data() + 4)) + 8, bytes.size());
    bool haveFormat = false;
    bool haveData = false;
    uint64_t cursor = 12;
    while (cursor < end && end - cursor >= 8) {
        const uint8_t* id = bytes.data() + cursor;
        const uint64_t size = Read32(id + 4);
        const uint64_t body = cursor + 8;
        if (memcmp(id, "fmt ", 4) == 0 && !haveFormat) {
            if (size < 14) {
                char why[96];
                snprintf(why, sizeof why, "its \"fmt \" chunk is %u bytes, fewer than the 14 a format needs",
                         unsigned(size));
                return why;
            }
            haveFormat = true;
        } else if (memcmp(id, "data", 4) == 0) {
            haveData = true;
        }
        cursor = body + size + (size & 1);
    }
    if (!haveFormat)
        return "no \"fmt \" chunk";
    if (!haveData)
        return "no \"data\" chunk";
    return "its \"fmt \" chunk runs past the end of the file";
}

}  // namespace

std::string FormatTagName(const WAVEFORMATEX& format)
{
    if (format.wFormatTag != kExtensible)
        return NameOrHex(format.wFormatTag);
    if (format.cbSize < kExtensibleExtraBytes)
        return "extensible (no subformat)";
    // The subformat GUID follows the valid bits and the channel mask; its
    // first two bytes are the plain tag it stands for.
    const auto* guid = reinterpret_cast<const uint8_t*>(&format) + sizeof(WAVEFORMATEX) + 6;
    return "extensible (" + NameOrHex(unsigned(guid[0]) | unsigned(guid[1]) << 8) + ")";
}

std::string DescribeFormat(const WAVEFORMATEX& format)
{
    char text[160];
    snprintf(text, sizeof text, "%s, %u channel%s, %u Hz, %u bits", FormatTagName(format).c_str(),
             unsigned(format.nChannels), format.nChannels == 1 ? "" : "s", unsigned(format.nSamplesPerSec),
             unsigned(format.wBitsPerSample));
    return text;
}

HRESULT AskDevice(IDirectSound* device, const CDSoundData& sound)
{
    DSBUFFERDESC desc;
    memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = sound.m_pcmSize;
    if (sound.m_pcmSize == 0) {
        // Its decode goes on, and it plays from a ring meanwhile: ask for one.
        desc.dwFlags = CSoundStream::kRingFlags;
        desc.dwBufferBytes = CSoundStream::RingBytes(*sound.m_format);
    }
    desc.lpwfxFormat = sound.m_format;
    IDirectSoundBuffer* buffer = nullptr;
    HRESULT result = device->CreateSoundBuffer(&desc, &buffer, nullptr);
    if (buffer != nullptr)
        buffer->Release();
    return result;
}

std::string DeviceRefusal(HRESULT result)
{
    switch (result) {
    case DSERR_UNSUPPORTED: return "the device does not play this format (DSERR_UNSUPPORTED)";
    case DSERR_BADFORMAT: return "the device cannot play this sample layout (DSERR_BADFORMAT)";
    case DSERR_INVALIDPARAM: return "the device finds the format or size malformed (DSERR_INVALIDPARAM)";
    case DSERR_OUTOFMEMORY: return "the device is out of memory (DSERR_OUTOFMEMORY)";
    default: {
        char text[64];
        snprintf(text, sizeof text, "the device refused it (result 0x%08X)", unsigned(result));
        return text;
    }
    }
}

std::string WhyNotLoadable(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 4)
        return "too short to be a sound file";
    if (memcmp(bytes.data(), "RIFF", 4) == 0)
        return WhyWaveFails(bytes);
    if (HasOggSignature(bytes.data()))
        return WhyOggFails(bytes);
    if (bytes[0] == 'M' && bytes[1] == 'Z')
        return "a Windows program file whose headers or resource directory are damaged";
    return "neither RIFF WAVE nor Ogg Vorbis";
}

std::string WhyNotLoadable(const char* path)
{
    // The cache's key is "DSF_" and the path in a fixed buffer: a longer path
    // is refused before the file is opened.
    const size_t longestPath = size_t(kTextBufferSize) - sizeof "DSF_";
    if (strlen(path) > longestPath) {
        char why[128];
        snprintf(why, sizeof why, "the path is %zu bytes, too long for a sound key (at most %zu)", strlen(path),
                 longestPath);
        return why;
    }
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadWholeFile(path, bytes, why))
        return why;
    return WhyNotLoadable(bytes);
}

std::string StoredWaveFormat(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 12 || bytes.size() > 0xFFFFFFF0u)
        return "";
    WAVEFORMATEX* format = nullptr;
    BYTE* pcm = nullptr;
    DWORD pcmSize = 0;
    DWORD formatSize = 0;
    if (!FindWaveChunks(bytes.data(), DWORD(bytes.size()), DWORD(bytes.size()), &format, &pcm, &pcmSize, &formatSize))
        return "";
    WAVEFORMATEX copy = {};
    if (formatSize < sizeof(WAVEFORMATEX)) {
        memcpy(&copy, format, formatSize);
        format = &copy;
    }
    return DescribeFormat(*format);
}

std::string StoredWaveFormat(const char* path)
{
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadWholeFile(path, bytes, why))
        return "";
    return StoredWaveFormat(bytes);
}
