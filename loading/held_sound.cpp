// Holding a long Ogg sound compressed, and the decoders its plays read.
#include "held_sound.h"
#include "ogg_job.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <new>

namespace {

std::atomic<int64_t> g_heldBound{kHeldAbove};

// Reads the bytes the decoder's source shows it, from the first, into
// memory of their own. Null when out of memory or unreadable.
std::unique_ptr<BYTE[]> ReadShownBytes(OggVorbis_File* decoder, DWORD& size)
{
    auto* source = static_cast<SoundSource*>(decoder->datasource);
    if (source == nullptr)
        return nullptr;
    if (source->m_isMemory) {
        size = DWORD(source->m_size);
        std::unique_ptr<BYTE[]> bytes(new (std::nothrow) BYTE[size]);
        if (bytes != nullptr)
            memcpy(bytes.get(), source->m_stream, size);
        return bytes;
    }
    auto* file = static_cast<FILE*>(source->m_stream);
    long shown = source->m_size;
    if (shown == 0 && fseek(file, 0, SEEK_END) == 0)
        shown = ftell(file);
    if (shown <= 0 || shown > INT32_MAX || fseek(file, 0, SEEK_SET) != 0)
        return nullptr;
    std::unique_ptr<BYTE[]> bytes(new (std::nothrow) BYTE[size_t(shown)]);
    if (bytes == nullptr)
        return nullptr;
    // A file that shrank since the load measured it is what was read.
    size = DWORD(fread(bytes.get(), 1, size_t(shown), file));
    return size > 0 ? std::move(bytes) : nullptr;
}

}  // namespace

int64_t HeldBound()
{
    return g_heldBound.load(std::memory_order_relaxed);
}

void SetHeldBound(int64_t bytes)
{
    g_heldBound.store(bytes > 0 ? bytes : kHeldAbove, std::memory_order_relaxed);
}

bool HoldOggStream(OggVorbis_File* decoder, int64_t capacity, int64_t channels, int64_t rate,
                   CDSoundData* record)
{
    std::unique_ptr<CHeldSound> held(new (std::nothrow) CHeldSound);
    if (held != nullptr)
        held->m_bytes = ReadShownBytes(decoder, held->m_size);
    ov_clear(decoder);  // the file, if it was one, is closed: it may go now
    BYTE* block = NewSoundBlock(kDecodedHeaderBytes);
    if (held == nullptr || held->m_bytes == nullptr || block == nullptr) {
        DeleteSoundBlock(block);
        return false;
    }
    held->m_capacity = capacity;
    held->m_channels = channels;
    held->m_rate = rate;
    // The whole decode fails on a stream that gives nothing: so does this.
    {
        CHeldDecoder first(*held);
        BYTE frame[64];
        if (!first.Rewind() || first.Read(frame, std::min<int64_t>(channels * 2, sizeof frame)) == 0) {
            DeleteSoundBlock(block);
            return false;
        }
    }
    AdoptDecodedBlock(record, block, WORD(channels), DWORD(rate));
    record->m_pcmSize = 0;  // nothing is decoded into the record
    record->m_held = held.release();
    return true;
}

int64_t HeldCapacity(const CDSoundData* record)
{
    return record->m_held != nullptr ? record->m_held->m_capacity : 0;
}

bool DecodeHeldWhole(CDSoundData* record)
{
    const CHeldSound& held = *record->m_held;
    BYTE* block = NewSoundBlock(size_t(held.m_capacity) + kDecodedHeaderBytes);
    if (block == nullptr)
        return false;
    CHeldDecoder decoder(held);
    const int64_t written = decoder.Rewind() ? decoder.Read(block + kDecodedHeaderBytes, held.m_capacity) : 0;
    if (written == 0) {
        DeleteSoundBlock(block);
        return false;
    }
    DeleteSoundBlock(record->m_block);
    AdoptDecodedBlock(record, block, WORD(held.m_channels), DWORD(held.m_rate));
    // The held bytes stay: rings that play them may read them still.
    record->m_pcmSize = DWORD(written);
    return true;
}

CHeldDecoder::CHeldDecoder(const CHeldSound& sound) : m_sound(sound), m_decoder() {}

CHeldDecoder::~CHeldDecoder()
{
    Close();
}

void CHeldDecoder::Close()
{
    if (m_open)
        ov_clear(&m_decoder);
    m_open = false;
    m_ended = true;
}

bool CHeldDecoder::Rewind()
{
    Close();
    m_decoded = 0;
    m_open = OpenOggOrigin({nullptr, m_sound.m_bytes.get(), m_sound.m_size}, &m_decoder);
    if (!m_open)
        return false;
    // Once it has opened a chained stream, the decoder stands in the last
    // link: the load starts its decode from the first, and so does this.
    if (ov_streams(&m_decoder) > 1)
        ov_raw_seek(&m_decoder, 0);
    m_ended = false;
    return true;
}

int64_t CHeldDecoder::Read(BYTE* out, int64_t bytes)
{
    if (m_ended)
        return 0;
    // The whole decode's rules, read in pieces: a piece short of what was
    // asked is where the whole decode would have stopped.
    const int64_t frame = m_sound.m_channels * 2;
    const int64_t asked = std::min(bytes, m_sound.m_capacity - m_decoded) / frame * frame;
    const int64_t got = asked > 0 ? DecodeLinearly(&m_decoder, out, asked, m_sound.m_channels, m_sound.m_rate) : 0;
    m_decoded += got;
    if (got < asked || m_decoded + frame > m_sound.m_capacity)
        m_ended = true;
    return got;
}
