#include "sound_data.h"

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
