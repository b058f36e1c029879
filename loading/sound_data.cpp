/*
 * Manages the memory behind a loaded sound, from allocating its block to releasing it with the
 * record. A decoded block gets its format written at the front, and m_resource alone decides how
 * the destructor releases the block.
 */
#include "sound_data.h"
#include "decode_job.h"
#include "held_sound.h"

#include <string.h>

#include <new>

namespace {

constexpr std::align_val_t kBlockAlignment{64};

}  // namespace

BYTE* NewSoundBlock(size_t size)
{
    return new (kBlockAlignment, std::nothrow) BYTE[size];
}

void DeleteSoundBlock(BYTE* block)
{
    // Memory from the aligned new must go back through the delete of the same alignment.
    operator delete[](block, kBlockAlignment);
}

WORD PlainFormatTag(const WAVEFORMATEX& format)
{
    constexpr WORD kExtensible = 0xFFFE;
    if (format.wFormatTag != kExtensible || format.cbSize < 22)
        return format.wFormatTag;
    // KSDATAFORMAT_SUBTYPE_PCM / _IEEE_FLOAT: {0000000t-0000-0010-8000-00aa00389b71}
    static const BYTE tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    // The GUID follows 2 bytes of valid bits and 4 of channel mask, so it starts at 18 + 6 = 24.
    const BYTE* guid = reinterpret_cast<const BYTE*>(&format) + sizeof(WAVEFORMATEX) + 6;
    const bool known = (guid[0] == WAVE_FORMAT_PCM || guid[0] == 3) && guid[1] == 0 &&
                       memcmp(guid + 2, tail, sizeof tail) == 0;
    return known ? WORD(guid[0]) : kExtensible;
}

void AdoptDecodedBlock(CDSoundData* record, BYTE* block, WORD channels, DWORD rate)
{
    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.nAvgBytesPerSec = rate * channels * 2;
    format.nBlockAlign = WORD(channels * 2);
    format.wBitsPerSample = 16;
    format.cbSize = 0;
    // Only the first 18 bytes are written, so samples already decoded behind them survive.
    memcpy(block, &format, kDecodedHeaderBytes);
    // The old block is not freed here; a caller replacing one must keep its pointer.
    record->m_block = block;
    record->m_format = reinterpret_cast<WAVEFORMATEX*>(block);
    record->m_pcm = block + kDecodedHeaderBytes;
}

CDSoundData::CDSoundData()
    : m_keyHash{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
      m_resource(nullptr),
      m_format(nullptr),
      m_pcmSize(0),
      m_pcm(nullptr),
      m_block(nullptr),
      m_shortFormat(),
      m_job(nullptr),
      m_held(nullptr)
{
}

CDSoundData::~CDSoundData()
{
    FinishDecode(this);  // its thread writes the block
    delete m_held;
    m_held = nullptr;
    m_format = nullptr;
    m_pcmSize = 0;
    m_pcm = nullptr;
    // LoadSoundResource nulls m_resource once a sound is decoded, so its heap block is deleted
    // instead.
    if (m_resource != nullptr)
        FreeResource(m_resource);  // the block is the resource's own memory
    else
        DeleteSoundBlock(m_block);
    m_resource = nullptr;
    m_block = nullptr;
}
