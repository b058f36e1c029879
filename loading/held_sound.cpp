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
    held->m_oneLink = held->m_size;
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
    if (record->m_held == nullptr)
        return 0;
    record->m_held->WaitForRead();
    return record->m_held->m_capacity;
}

bool DecodeHeldWhole(CDSoundData* record)
{
    const CHeldSound& held = *record->m_held;
    held.WaitForRead();
    BYTE* block = NewSoundBlock(size_t(held.m_capacity) + kDecodedHeaderBytes);
    if (block == nullptr)
        return false;
    CDSoundData whole;  // until it is the record's
    AdoptDecodedBlock(&whole, block, WORD(held.m_channels), DWORD(held.m_rate));
    CHeldDecoder decoder(held);
    int64_t written = decoder.Rewind() ? decoder.Read(whole.m_pcm, held.m_capacity) : 0;
    // A claim that undercounts: on to the stream's end, as the whole load.
    COggTail tail;
    if (written == held.m_capacity)
        written = decoder.ReadTail(tail, written) ? tail.AppendTo(&whole, written) : -1;
    if (written <= 0)
        return false;
    DeleteSoundBlock(record->m_block);
    AdoptDecodedBlock(record, whole.m_block, WORD(held.m_channels), DWORD(held.m_rate));
    whole.m_block = nullptr;  // the record's now
    // The held bytes stay: rings that play them may read them still.
    record->m_pcmSize = DWORD(written);
    return true;
}

CHeldSound::~CHeldSound()
{
    if (m_reader != nullptr) {
        WaitForSingleObject(m_reader, INFINITE);
        CloseHandle(m_reader);
    }
    if (OggVorbis_File* opened = m_opened.exchange(nullptr)) {
        ov_clear(opened);
        delete opened;
    }
}

DWORD CHeldSound::Shown(bool* all) const
{
    // Read first: once the read has ended, m_size is final.
    *all = m_read.load(std::memory_order_acquire);
    return *all ? m_size : m_shown.load(std::memory_order_acquire);
}

DWORD CHeldSound::ShownPast(DWORD position, bool* all) const
{
    DWORD shown = Shown(all);
    for (int tries = 0; !*all && shown <= position; ++tries) {
        Sleep(tries < 64 ? 0 : 1);
        shown = Shown(all);
    }
    return shown;
}

CHeldDecoder::CHeldDecoder(const CHeldSound& sound) : m_sound(sound) {}

CHeldDecoder::~CHeldDecoder()
{
    Close();
}

void CHeldDecoder::Close()
{
    if (m_open)
        ov_clear(m_decoder.get());
    m_decoder.reset();
    m_open = false;
    m_ended = true;
    m_growing = false;
}

bool CHeldDecoder::Rewind()
{
    Close();
    m_decoded = 0;
    bool all = false;
    m_sound.Shown(&all);
    if (!all) {
        // The file is still being read: the load's decoder, or one that
        // reads the bytes as they come, from the first.
        m_decoder.reset(m_sound.m_opened.exchange(nullptr));
        m_open = m_decoder != nullptr || OpenHeldStart(m_sound, m_decoder);
        m_growing = m_open;
    } else {
        m_decoder.reset(new (std::nothrow) OggVorbis_File);
        m_open = m_decoder != nullptr &&
                 OpenOggOrigin({nullptr, m_sound.m_bytes.get(), m_sound.m_size}, m_decoder.get());
        // Once it has opened a chained stream, the decoder stands in the
        // last link: the load starts its decode from the first, and so
        // does this.
        if (m_open && ov_streams(m_decoder.get()) > 1)
            ov_raw_seek(m_decoder.get(), 0);
    }
    if (!m_open) {
        m_decoder.reset();
        return false;
    }
    m_ended = false;
    return true;
}

int64_t CHeldDecoder::Read(BYTE* out, int64_t bytes)
{
    if (m_ended)
        return 0;
    // The whole decode's rules, read in pieces: a piece short of what was
    // asked is where the whole decode would have stopped. Like the whole
    // decode, it goes on past a claim that undercounts, to the stream's end.
    const int64_t frame = m_sound.m_channels * 2;
    const int64_t asked = bytes / frame * frame;
    int64_t got = asked > 0 ? DecodeLinearly(m_decoder.get(), out, asked, m_sound.m_channels, m_sound.m_rate) : 0;
    // A decoder that is not seekable reads no further than the first place
    // a later link may begin: from there on, the seekable decoder of every
    // other play goes on, past the same bytes of the sound, so that a
    // chained or damaged stream plays alike on every play.
    if (got < asked && m_growing) {
        m_sound.WaitForRead();
        if (m_sound.m_oneLink < m_sound.m_size && Reopen(m_decoded + got))
            got += DecodeLinearly(m_decoder.get(), out + got, asked - got, m_sound.m_channels, m_sound.m_rate);
    }
    m_decoded += got;
    if (got < asked)
        m_ended = true;
    return got;
}

bool CHeldDecoder::ReadTail(COggTail& tail, int64_t kept)
{
    if (m_ended)
        return true;
    m_ended = true;
    return tail.Decode(m_decoder.get(), m_sound.m_channels, m_sound.m_rate, kept);
}

bool CHeldDecoder::Stalls() const
{
    return m_growing && HeldStartStalls(m_sound, *m_decoder);
}

bool CHeldDecoder::Reopen(int64_t decoded)
{
    std::unique_ptr<OggVorbis_File> whole(new (std::nothrow) OggVorbis_File);
    if (whole == nullptr || !OpenOggOrigin({nullptr, m_sound.m_bytes.get(), m_sound.m_size}, whole.get()))
        return false;
    if (ov_streams(whole.get()) > 1)
        ov_raw_seek(whole.get(), 0);
    // The bytes already given, decoded again and dropped.
    BYTE dropped[4096];
    const int64_t piece = int64_t(sizeof dropped) / (m_sound.m_channels * 2) * (m_sound.m_channels * 2);
    for (int64_t left = decoded; left > 0;) {
        const int64_t got =
            DecodeLinearly(whole.get(), dropped, std::min(left, piece), m_sound.m_channels, m_sound.m_rate);
        if (got == 0) {
            ov_clear(whole.get());
            return false;
        }
        left -= got;
    }
    ov_clear(m_decoder.get());
    m_decoder = std::move(whole);
    m_growing = false;
    return true;
}
