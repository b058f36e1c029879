#include "sound_data.h"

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
    operator delete[](block, kBlockAlignment);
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
    memcpy(block, &format, kDecodedHeaderBytes);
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
      m_shortFormat()
{
}

CDSoundData::~CDSoundData()
{
    m_format = nullptr;
    m_pcmSize = 0;
    m_pcm = nullptr;
    if (m_resource != nullptr)
        FreeResource(m_resource);  // the block is the resource's own memory
    else
        DeleteSoundBlock(m_block);
    m_resource = nullptr;
    m_block = nullptr;
}
