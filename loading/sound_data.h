// One loaded sound: its format and PCM inside one memory block, and the three
// hashes of its key by which the cache finds it again.
#ifndef ORVANE_SOUND_DATA_H
#define ORVANE_SOUND_DATA_H

#include <windows.h>
#include <mmsystem.h>

class CDecodeJob;
class CHeldSound;

class CDSoundData {
public:
    CDSoundData();
    virtual ~CDSoundData();

    CDSoundData(const CDSoundData&) = delete;
    CDSoundData& operator=(const CDSoundData&) = delete;

    DWORD m_keyHash[3];       // all 0xFFFFFFFF until the cache stores them
    HGLOBAL m_resource;       // non-null only for a WAVE sound used in place from a resource
    WAVEFORMATEX* m_format;   // inside m_block
    DWORD m_pcmSize;
    BYTE* m_pcm;              // inside m_block
    BYTE* m_block;            // heap block owned by the record, or the resource's memory
    // The format handed on when a non-PCM "fmt " chunk is shorter than a
    // WAVEFORMATEX: its bytes, with cbSize 0 (the chunk has none).
    WAVEFORMATEX m_shortFormat;
    // A long Ogg sound's decode going on after its load (decode_job.h);
    // null once the record is whole, and for every other sound.
    CDecodeJob* m_job;
    // A long Ogg sound held compressed and decoded as it plays
    // (held_sound.h): its format heads m_block, and m_pcmSize is 0 unless a
    // device that makes no ring had it decoded whole. Null for every other
    // sound.
    CHeldSound* m_held;
};

// A record's heap block, from the global operator new, aligned to 64 bytes:
// the system copies file data into such memory a third faster than into the
// allocator's usual 16-byte alignment. (Page alignment would do the same for
// files but slows decoding, whose output then aliases the decoder's own
// buffers in the cache.) Null when out of memory.
BYTE* NewSoundBlock(size_t size);
void DeleteSoundBlock(BYTE* block);

// The plain tag a format stands for: an extensible header's PCM or IEEE
// float subformat, else the format's own tag (0xFFFE for an extensible
// header with another subformat, or too short to hold one).
WORD PlainFormatTag(const WAVEFORMATEX& format);

// A decoded sound's block: an 18-byte WAVEFORMATEX for 16-bit PCM, then the
// samples. Writes the header at block and points the record's block, format
// and PCM at it (m_pcmSize is left to the caller).
constexpr DWORD kDecodedHeaderBytes = 18;
void AdoptDecodedBlock(CDSoundData* record, BYTE* block, WORD channels, DWORD rate);

// Fills a fresh record from the file at path (RIFF WAVE or Ogg Vorbis).
// Returns false, with the record holding nothing, when it cannot. With
// finishLater, a long Ogg sound may return with only its start decoded and
// its decode going on (decode_job.h).
bool LoadSoundFile(const char* path, CDSoundData* record, bool finishLater = false);

// Fills a fresh record from the resource name of type type in module.
// Returns false, with the record holding nothing, when it cannot.
bool LoadSoundResource(HMODULE module, const char* name, const char* type, CDSoundData* record);

// Walks the RIFF WAVE image at block for its first "fmt " chunk and the
// "data" chunk that goes with it. Only the first imageSize bytes are walked;
// readableSize (at least imageSize) is how much memory may be read at block,
// which bounds the WAVEFORMATEX handed on. A "data" chunk claiming more than
// the image holds is cut to what it holds. Returns true when both were found;
// formatSize, when given, receives the size of the "fmt " chunk found. A
// non-PCM chunk shorter than a WAVEFORMATEX has no cbSize and only its own
// bytes are readable: the loaders hand on a copy of it with cbSize 0.
bool FindWaveChunks(const BYTE* block, DWORD imageSize, DWORD readableSize, WAVEFORMATEX** format,
                    BYTE** pcm, DWORD* pcmSize, DWORD* formatSize = nullptr);

// True when the four bytes spell "OggS" in any mix of letter case.
bool HasOggSignature(const BYTE* first4);

#endif
