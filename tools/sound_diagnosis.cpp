// The tools' diagnoses of a sound, worked out from the file itself (see sound_diagnosis.h).
#include "tools/sound_diagnosis.h"

#include "cache/sound_lookup.h"
#include "engine/sound_stream.h"
#include "loading/ogg_source.h"
#include "tools/sound_bytes.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

// Puts into words why a sound does not load, whether it is cut short, which wave format it stores
// and why a device refused it. The functions that take a path or a vector wrap it in CSoundBytes
// and call the overload of the same name in the unnamed namespace. There, a walk of the RIFF
// chunks or the Ogg pages records what it found in a struct, and the checks that follow read that
// struct in a deliberate order. WhyNotLoadable presumes that loading has already failed, so it
// ends in a reason even when no check finds a fault.
std::string DescribeSize(uint64_t bytes)
{
    char text[48];
    // 1572864 bytes read "1.5 MiB", while 1048575 is still written out in bytes, as there is no
    // KiB step.
    if (bytes >= (uint64_t(1) << 30))
        snprintf(text, sizeof text, "%.1f GiB", double(bytes) / double(uint64_t(1) << 30));
    else if (bytes >= (uint64_t(1) << 20))
        snprintf(text, sizeof text, "%.1f MiB", double(bytes) / double(uint64_t(1) << 20));
    else
        snprintf(text, sizeof text, "%llu bytes", (unsigned long long)bytes);
    return text;
}

namespace {

constexpr WORD kExtensible = 0xFFFE;
// Two bytes of valid bits, four of channel mask and sixteen of subformat GUID.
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

// Builds the value from little-endian bytes one at a time, so neither alignment nor the host's
// byte order matters: 24 00 00 00 in hex gives 36.
uint32_t Read32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

constexpr uint64_t kRiffHeaderSize = 12;
constexpr uint64_t kChunkHeaderSize = 8;
// The tag, channels, rate, bytes per second and block alignment: 2 + 2 + 4 + 4 + 2. The bits per
// sample come after these.
constexpr uint64_t kMinFormatSize = 14;
constexpr uint64_t kFileSlack = 8;  // the zeros the file loader reads after an image
constexpr uint64_t kLargestOggFile = INT32_MAX;  // the decoder's offsets are 32-bit

// What a walk of a RIFF WAVE image found, read by seeking: the headers
// only, whatever the size of the file.
struct CWaveWalk {
    bool m_wave = false;
    char m_form[5] = {};         // the RIFF form, "WAVE" for a sound
    uint64_t m_riffClaim = 0;    // the RIFF size field
    uint64_t m_end = 0;          // where the walk stops: the claim or the file's end
    bool m_haveFormat = false;
    uint64_t m_formatBody = 0;   // offset of the first "fmt " chunk's body
    uint64_t m_formatSize = 0;
    // 64 bytes cover the 40 that StoredWaveFormat copies for an extensible format, 18 of
    // WAVEFORMATEX and 22 more.
    uint8_t m_formatBytes[64] = {};  // its first bytes, zeros after the file's end
    bool m_haveData = false;
    uint64_t m_dataClaim = 0;
    uint64_t m_dataHeld = 0;     // of it, what lies inside the image
    bool m_dataInFile = false;   // whether the file holds all it claims
};

// Swaps control and non-ASCII bytes for '?', so a damaged form cannot garble the message it is
// quoted in.
std::string PrintableForm(const char* form)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += form[i] >= 0x20 && form[i] < 0x7F ? form[i] : '?';
    return text;
}

// Returns false only when the 12-byte header cannot be read or does not start with RIFF. True
// promises no more than that header: callers must still test m_wave, m_haveFormat and m_haveData.
// The first chunk of each kind counts, in either order, and the walk stops once it has both.
bool WalkWave(const CSoundBytes& bytes, CWaveWalk& walk)
{
    uint8_t header[kRiffHeaderSize];
    if (!bytes.Read(0, header, sizeof header) || memcmp(header, "RIFF", 4) != 0)
        return false;
    memcpy(walk.m_form, header + 8, 4);
    walk.m_wave = memcmp(header + 8, "WAVE", 4) == 0;
    walk.m_riffClaim = Read32(header + 4);
    // The RIFF size leaves out its own tag and size field, hence the 8: a claim of 36 ends at byte
    // 44. The sum is made in 64 bits, so the largest claim does not wrap.
    walk.m_end = std::min<uint64_t>(walk.m_riffClaim + 8, bytes.Size());
    if (!walk.m_wave || walk.m_riffClaim < 4)
        return true;
    for (uint64_t cursor = kRiffHeaderSize; cursor < walk.m_end && walk.m_end - cursor >= kChunkHeaderSize;) {
        uint8_t chunk[kChunkHeaderSize];
        if (!bytes.Read(cursor, chunk, sizeof chunk))
            break;
        const uint64_t size = Read32(chunk + 4);
        const uint64_t body = cursor + kChunkHeaderSize;
        if (memcmp(chunk, "fmt ", 4) == 0 && !walk.m_haveFormat) {
            walk.m_haveFormat = true;
            walk.m_formatBody = body;
            walk.m_formatSize = size;
            // Read refuses a count that overshoots, so only what remains is asked for: with 10
            // bytes left, 10 are read and the other 54 stay zero.
            const uint64_t room = bytes.Size() - std::min(body, bytes.Size());
            bytes.Read(body, walk.m_formatBytes, size_t(std::min<uint64_t>(room, sizeof walk.m_formatBytes)));
        } else if (memcmp(chunk, "data", 4) == 0 && !walk.m_haveData) {
            walk.m_haveData = true;
            walk.m_dataClaim = size;
            // The loop condition left at least 8 bytes, so body is at most m_end and the
            // subtraction cannot wrap. The data is measured against two ends. In a file of 1044
            // bytes whose RIFF size gives an end of 544, a chunk with its body at 44 that claims
            // 1000 holds 500, yet m_dataInFile is true.
            walk.m_dataHeld = std::min(size, walk.m_end - body);
            walk.m_dataInFile = body <= bytes.Size() && size <= bytes.Size() - body;
        }
        if (walk.m_haveFormat && walk.m_haveData)
            break;
        const uint64_t step = size + (size & 1);  // odd sizes carry a pad byte
        // A chunk that reaches past the end also ends the walk, so cursor never passes m_end and
        // chunks behind it are not looked for.
        if (step > walk.m_end - body)
            break;
        cursor = body + step;
    }
    return true;
}

// Whether the format the walk found lies in what may be read (readable
// bytes from the image's start), as the loaders require: a whole
// WAVEFORMATEX, plus cbSize bytes for a tag other than PCM.
bool FormatFits(const CWaveWalk& walk, uint64_t readable)
{
    const uint64_t body = walk.m_formatBody;
    if (body + kMinFormatSize > readable)
        return false;
    const unsigned tag = unsigned(walk.m_formatBytes[0]) | unsigned(walk.m_formatBytes[1]) << 8;
    // Such a chunk is too short to contain a whole cbSize, so only its own length has to fit.
    if (tag != WAVE_FORMAT_PCM && walk.m_formatSize < sizeof(WAVEFORMATEX))
        return body + walk.m_formatSize <= readable;
    // PCM needs all 18 bytes even when its chunk is 16 long: with the body at 20, 38 bytes must be
    // readable. Another tag with a cbSize of 22 needs 60.
    uint64_t need = body + sizeof(WAVEFORMATEX);
    if (tag != WAVE_FORMAT_PCM)
        need += unsigned(walk.m_formatBytes[16]) | unsigned(walk.m_formatBytes[17]) << 8;
    return need <= readable;
}


// Goes from the outer header inwards, since each later test relies on fields that are only
// meaningful once the earlier ones have passed.
std::string WhyWaveFails(const CSoundBytes& bytes)
{
    CWaveWalk walk;
    // The caller has already matched "RIFF", so a failure here means the 12-byte header could not
    // be read whole.
    if (!WalkWave(bytes, walk))
        return "too short to be a RIFF file";
    if (!walk.m_wave)
        return "a RIFF file of form \"" + PrintableForm(walk.m_form) + "\", not RIFF WAVE";
    if (walk.m_riffClaim < 4)
        return "its RIFF header claims a size too small to hold WAVE";
    // A claim of 1000 needs 1008 bytes, so a file of 500 counts as cut. That is added only to the
    // missing-chunk reasons, where the lost part may have held the chunk.
    const bool cut = walk.m_riffClaim + 8 > bytes.Size();
    const std::string atTheCut = cut ? " before the file's end at byte " + std::to_string(bytes.Size()) +
                                           ": the file is cut short"
                                     : "";
    if (walk.m_haveFormat && walk.m_formatSize < kMinFormatSize) {
        char why[96];
        snprintf(why, sizeof why, "its \"fmt \" chunk is %u bytes, fewer than the 14 a format needs",
                 unsigned(walk.m_formatSize));
        return why;
    }
    if (!walk.m_haveFormat)
        return "no \"fmt \" chunk" + atTheCut;
    if (!walk.m_haveData)
        return "no \"data\" chunk" + atTheCut;
    // A file is read into memory with a few zero bytes after it; a resource
    // is used in place.
    const uint64_t readable = bytes.IsFile() ? walk.m_end + kFileSlack : bytes.Size();
    if (!FormatFits(walk, readable))
        return "its \"fmt \" chunk runs past the end of the file";
    // The headers explain nothing by this point, which leaves memory as the reason. Only a file is
    // read into memory, so only a file's message gives the size.
    if (bytes.IsFile())
        return "its " + DescribeSize(walk.m_end) + " do not fit in the memory a sound may take";
    return "out of memory";
}

// What a walk of an Ogg stream's pages found, read by seeking.
struct COggWalk {
    bool m_vorbis = false;       // the first packet is a Vorbis identification header
    bool m_headersWhole = false;  // the three Vorbis header packets are all there
    bool m_cut = false;          // a page runs past the end
    uint64_t m_cutAt = 0;        // where that page starts
    // Counts whole pages only; zero with m_cut false means the bytes do not start with a page.
    uint64_t m_pages = 0;
};

// Hops from page to page using the sizes in the page headers, reading no bodies except the start
// of the first. It ends with m_cut false at the exact end of the bytes or at something that is not
// a page.
void WalkOgg(const CSoundBytes& bytes, COggWalk& walk)
{
    int packets = 0;  // whole packets of the first stream, up to its three headers
    bool firstPacketSeen = false;
    uint32_t serial = 0;
    for (uint64_t at = 0; at < bytes.Size();) {
        uint8_t header[27];
        uint8_t lacing[255];
        // Fewer than 27 bytes cannot hold a page header. They count as a cut page whatever they
        // contain, because the tag is tested only afterwards.
        if (!bytes.Read(at, header, sizeof header)) {
            walk.m_cut = true;
            walk.m_cutAt = at;
            return;
        }
        if (memcmp(header, "OggS", 4) != 0)
            return;  // not a page: what follows is no part of the stream
        // A one-byte count is at most 255, so the table always fits in lacing.
        const int segments = header[26];
        if (!bytes.Read(at + sizeof header, lacing, size_t(segments))) {
            walk.m_cut = true;
            walk.m_cutAt = at;
            return;
        }
        uint64_t body = 0;
        for (int i = 0; i < segments; ++i)
            body += lacing[i];
        const uint64_t bodyAt = at + sizeof header + uint64_t(segments);
        // Reading the table succeeded, so bodyAt is within the size and the subtraction cannot
        // wrap.
        if (body > bytes.Size() - bodyAt) {
            walk.m_cut = true;
            walk.m_cutAt = at;
            return;
        }
        // The first page fixes the serial number of the stream whose header packets are counted;
        // pages of other streams are stepped over.
        if (walk.m_pages++ == 0) {
            serial = Read32(header + 14);
            uint8_t identification[7] = {};
            walk.m_vorbis = body >= 7 && bytes.Read(bodyAt, identification, 7) &&
                            memcmp(identification, "\x01vorbis", 7) == 0;
            firstPacketSeen = true;
        }
        // A lacing value below 255 ends a packet: 255, 255, 10 is one packet of 520 bytes. A page
        // whose last value is 255 leaves its packet open, so that packet is counted on the page
        // where it ends.
        if (firstPacketSeen && Read32(header + 14) == serial && packets < 3)
            for (int i = 0; i < segments; ++i)
                packets += lacing[i] < 255 ? 1 : 0;
        walk.m_headersWhole = packets >= 3;
        at = bodyAt + body;
    }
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

std::string WhyOggFails(const CSoundBytes& bytes)
{
    // Tested before the walk, so an oversized file is not stepped through page by page.
    if (bytes.Size() > kLargestOggFile)
        return "an Ogg file of " + DescribeSize(bytes.Size()) + ", more than the 2 GiB (2147483647 bytes) the decoder reads";
    COggWalk walk;
    WalkOgg(bytes, walk);
    if (walk.m_pages == 0 && !walk.m_cut)
        return "no Ogg page at its start";
    // Must come before the m_vorbis test: a file cut inside its first page never gets m_vorbis
    // set, and would be reported as holding no Vorbis audio.
    if (!walk.m_headersWhole && walk.m_cut)
        return "the file is cut short at byte " + std::to_string(bytes.Size()) +
               ", inside its Vorbis headers: it holds no audio that can be decoded";
    if (!walk.m_vorbis)
        return "an Ogg stream that holds no Vorbis audio";
    SoundSource* source = bytes.OpenSource();
    if (source == nullptr)
        return "out of memory";
    OggVorbis_File decoder;
    // After a failed open the source is closed here; after a successful one, ov_clear is the only
    // cleanup this function does.
    int opened = OpenOggSource(source, &decoder);
    if (opened < 0) {
        SourceClose(source);
        return std::string("the Ogg Vorbis decoder refused the stream: ") + OggError(opened);
    }
    vorbis_info* info = ov_info(&decoder, -1);
    const long long frames = ov_pcm_total(&decoder, -1);
    std::string why;
    // The reasons are chosen before ov_clear, because info points into the decoder. A negative
    // frame count, which is how ov_pcm_total reports an error, falls under "holds no samples".
    if (info == nullptr || info->channels < 1 || info->channels > 255 || info->rate < 1)
        why = "the Ogg Vorbis stream has a channel count or rate that cannot be played";
    else if (frames < 1)
        why = "the Ogg Vorbis stream holds no samples";
    else
        why = "the Ogg Vorbis stream decodes to nothing, or to more than a sound may hold";
    ov_clear(&decoder);
    if (walk.m_cut)
        why += "; the file is cut short: its page at byte " + std::to_string(walk.m_cutAt) +
               " runs past the end at byte " + std::to_string(bytes.Size());
    return why;
}

// Picks the diagnosis by signature, as a loader that goes by content would see it, and ignores the
// file's extension.
std::string WhyNotLoadable(const CSoundBytes& bytes)
{
    uint8_t head[4];
    if (!bytes.Read(0, head, sizeof head))
        return "too short to be a sound file";
    if (memcmp(head, "RIFF", 4) == 0)
        return WhyWaveFails(bytes);
    if (HasOggSignature(head))
        return WhyOggFails(bytes);
    if (head[0] == 'M' && head[1] == 'Z')
        return "a Windows program file whose headers or resource directory are damaged";
    return "neither RIFF WAVE nor Ogg Vorbis";
}

// An empty result means that nothing was found missing, or that the bytes are of no kind this can
// judge. Unlike WhyNotLoadable, it describes sounds that still play in part.
std::string CutShort(const CSoundBytes& bytes)
{
    uint8_t head[4];
    if (!bytes.Read(0, head, sizeof head))
        return "";
    if (memcmp(head, "RIFF", 4) == 0) {
        CWaveWalk walk;
        // A sound without a "data" chunk is left to WhyNotLoadable, as there is no claim to
        // compare with what is held.
        if (!WalkWave(bytes, walk) || !walk.m_haveData || walk.m_dataHeld >= walk.m_dataClaim)
            return "";
        if (walk.m_dataInFile)  // a RIFF size that is too small, not a cut file
            return "its \"data\" chunk runs past the end its RIFF header gives: " +
                   std::to_string(walk.m_dataHeld) + " of its " + std::to_string(walk.m_dataClaim) + " bytes play";
        return "cut short: its \"data\" chunk claims " + std::to_string(walk.m_dataClaim) + " bytes and holds " +
               std::to_string(walk.m_dataHeld) + "; what is there plays";
    }
    if (!HasOggSignature(head) || bytes.Size() > kLargestOggFile)
        return "";
    COggWalk walk;
    WalkOgg(bytes, walk);
    if (!walk.m_cut)
        return "";
    return "cut short: its page at byte " + std::to_string(walk.m_cutAt) + " runs past the end at byte " +
           std::to_string(bytes.Size()) + "; what is there plays";
}

// Empty unless both chunks were found and the format has at least its 14 bytes, so a caller gets
// either a full description or nothing.
std::string StoredWaveFormat(const CSoundBytes& bytes)
{
    CWaveWalk walk;
    if (!WalkWave(bytes, walk) || !walk.m_wave || !walk.m_haveFormat || !walk.m_haveData ||
        walk.m_formatSize < kMinFormatSize)
        return "";
    WAVEFORMATEX format = {};
    // Copies no more than the chunk has, and the rest stays zero: a 16-byte PCM chunk leaves
    // cbSize at 0, and a 14-byte one is described as 0 bits.
    memcpy(&format, walk.m_formatBytes, std::min<size_t>(sizeof format, size_t(walk.m_formatSize)));
    if (format.wFormatTag == kExtensible && walk.m_formatSize >= sizeof(WAVEFORMATEX) + kExtensibleExtraBytes) {
        // FormatTagName reads the subformat after the header.
        uint8_t whole[sizeof(WAVEFORMATEX) + kExtensibleExtraBytes];
        memcpy(whole, walk.m_formatBytes, sizeof whole);
        return DescribeFormat(*reinterpret_cast<const WAVEFORMATEX*>(whole));
    }
    // The chunk is too short for a subformat, whatever its cbSize says. Zero makes FormatTagName
    // stop there instead of reading beyond this lone struct.
    if (format.wFormatTag == kExtensible)
        format.cbSize = 0;
    return DescribeFormat(format);
}

}  // namespace

// For an extensible tag with a cbSize of 22 or more, the bytes after the struct are read through
// its address, so the caller must pass a format that really has them behind it.
std::string FormatTagName(const WAVEFORMATEX& format)
{
    if (format.wFormatTag != kExtensible)
        return NameOrHex(format.wFormatTag);
    if (format.cbSize < kExtensibleExtraBytes)
        return "extensible (no subformat)";
    // The subformat GUID follows the valid bits and the channel mask; its
    // first two bytes are the plain tag it stands for.
    const auto* guid = reinterpret_cast<const uint8_t*>(&format) + sizeof(WAVEFORMATEX) + 6;
    // Low byte first: 03 00 gives "extensible (IEEE float)".
    return "extensible (" + NameOrHex(unsigned(guid[0]) | unsigned(guid[1]) << 8) + ")";
}

// Gives, for example, "PCM, 2 channels, 44100 Hz, 16 bits".
std::string DescribeFormat(const WAVEFORMATEX& format)
{
    char text[160];
    snprintf(text, sizeof text, "%s, %u channel%s, %u Hz, %u bits", FormatTagName(format).c_str(),
             unsigned(format.nChannels), format.nChannels == 1 ? "" : "s", unsigned(format.nSamplesPerSec),
             unsigned(format.wBitsPerSample));
    return text;
}

// Finds out by trying: it creates a buffer for the sound's format, releases it at once and returns
// the result of CreateSoundBuffer, which DeviceRefusal can put into words. No samples are copied.
// The sound must have a format, as the ring size is worked out from it.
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

std::string WhyNotLoadable(const char* path)
{
    // The cache's key is "DSF_" and the path in a fixed buffer: a longer path
    // is refused before the file is opened.
    const size_t longestPath = size_t(kTextBufferSize) - sizeof "DSF_";
    // The sizeof counts the terminating zero of "DSF_" as well, 5 in all, which leaves room for
    // the key's own: a buffer of 100 would allow a path of 95.
    if (strlen(path) > longestPath) {
        char why[128];
        snprintf(why, sizeof why, "the path is %zu bytes, too long for a sound key (at most %zu)", strlen(path),
                 longestPath);
        return why;
    }
    std::string why;
    std::unique_ptr<CSoundBytes> bytes = CSoundBytes::OpenFile(path, why);
    // When the file cannot be opened, the reason OpenFile gave is the answer.
    return bytes != nullptr ? WhyNotLoadable(*bytes) : why;
}

std::string WhyNotLoadable(const std::vector<uint8_t>& bytes)
{
    // The temporary lives until the whole expression is done and the result is a string of its
    // own, so nothing refers to it afterwards.
    return WhyNotLoadable(*CSoundBytes::InMemory(bytes));
}

std::string CutShort(const char* path)
{
    std::string why;
    std::unique_ptr<CSoundBytes> bytes = CSoundBytes::OpenFile(path, why);
    // A file that cannot be opened gives the same empty string as a whole one, and the reason in
    // why is dropped; WhyNotLoadable is the function that reports it.
    return bytes != nullptr ? CutShort(*bytes) : "";
}

std::string CutShort(const std::vector<uint8_t>& bytes)
{
    return CutShort(*CSoundBytes::InMemory(bytes));
}

std::string StoredWaveFormat(const char* path)
{
    std::string why;
    std::unique_ptr<CSoundBytes> bytes = CSoundBytes::OpenFile(path, why);
    // Empty also when the file cannot be opened, so an empty result does not prove that the file
    // is no wave.
    return bytes != nullptr ? StoredWaveFormat(*bytes) : "";
}

std::string StoredWaveFormat(const std::vector<uint8_t>& bytes)
{
    return StoredWaveFormat(*CSoundBytes::InMemory(bytes));
}
