// The decoded Ogg stream's block: a claim's size weighed against what the
// stream's packets can give, and the block's moves once it is decoded.
#include "ogg_block.h"
#include "ogg_passes.h"

#include <string.h>

#include <algorithm>

namespace {

constexpr DWORD kHeaderBytes = kDecodedHeaderBytes;
constexpr DWORD kTrailingBytes = 8;

// A claimed total is a claim, made by the last page of each link. Music
// compresses about ten to one: a claim within this many times the
// compressed bytes is given its block outright, and any other a block of
// what the stream's packets can give at most, counted before decoding.
// Either way the stream decodes straight into its final block, with one
// allocation and no copy.
constexpr int64_t kTrustedExpansion = 128;
constexpr int64_t kSmallestTrustedClaim = 1 << 20;
// A stream that ends well before its block is full gives the block back
// down to what was decoded; a shortfall below this is kept rather than
// copied, and so is a sound above kLargestShrunk, whose copy would be a
// second sound in memory (the unwritten rest of its block is never touched).
constexpr int64_t kKeptShortfall = 1 << 16;
constexpr int64_t kLargestShrunk = 16 << 20;

// The most frames the decoder can give from the stream at origin, opened
// in decoder: its packets read as the decoder reads them, over the links of
// the first link's format. Each audio packet adds a quarter of its block
// and of the one before it in its link; the first of a link, for which the
// decoder gives nothing, adds half of its own, a margin. The last granule
// and packets that fail to decode only take frames away. -1 when it cannot
// be read.
int64_t MostFrames(const OggOrigin& origin, OggVorbis_File* decoder, int64_t channels, int64_t rate)
{
    if (!decoder->seekable || decoder->links < 1 || decoder->serialnos == nullptr)
        return -1;
    SoundSource* source = OpenOriginSource(origin);
    if (source == nullptr)
        return -1;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0);
    int64_t frames = 0;
    int link = -1;  // the link being read, -1 between links
    long previous = 0;
    bool readable = true;
    for (;;) {
        ogg_page page;
        const int paged = ogg_sync_pageout(&sync, &page);
        if (paged < 0)
            continue;  // bytes that are no page
        if (paged == 0) {
            const long got = FeedSync(&sync, source);
            readable = got >= 0;
            if (got <= 0)
                break;
            continue;
        }
        // As the decoder does: a page of another serial number is another
        // stream in the same link, unless it begins a link; a link is the
        // first one of its serial number.
        const uint32_t serial = uint32_t(ogg_page_serialno(&page));
        if (link >= 0 && serial != decoder->serialnos[link]) {
            if (!ogg_page_bos(&page))
                continue;
            link = -1;
        }
        if (link < 0) {
            int found = 0;
            while (found < decoder->links && decoder->serialnos[found] != serial)
                ++found;
            if (found == decoder->links)
                continue;
            if (!SameFormat(ov_info(decoder, found), channels, rate))
                break;  // the decode stops there
            link = found;
            previous = 0;
            ogg_stream_reset_serialno(&stream, int(serial));
        }
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        int out;
        while ((out = ogg_stream_packetout(&stream, &packet)) != 0) {
            if (out < 0)
                continue;  // a hole: the decoder goes on from the packet before it
            const long block = vorbis_packet_blocksize(ov_info(decoder, link), &packet);
            if (block <= 0)
                continue;  // a header, or no audio packet the decoder takes
            frames += previous > 0 ? previous / 4 + block / 4 : block / 2;
            previous = block;
        }
    }
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    SourceClose(source);
    return readable ? frames : -1;
}

}  // namespace

bool TrustedClaim(int64_t claimed, int64_t compressedBytes)
{
    return claimed <= std::max(kSmallestTrustedClaim, compressedBytes * kTrustedExpansion);
}

int64_t BlockCapacity(const OggOrigin& origin, OggVorbis_File* decoder, int64_t frames, int64_t channels,
                      int64_t rate, int64_t compressedBytes)
{
    const int64_t claimed = frames * channels * 2;
    if (TrustedClaim(claimed, compressedBytes))
        return claimed;
    const int64_t most = MostFrames(origin, decoder, channels, rate);
    return std::min(frames, std::max<int64_t>(most, 0)) * channels * 2;
}

BYTE* NewDecodedBlock(int64_t pcmBytes)
{
    return NewSoundBlock(size_t(pcmBytes) + kHeaderBytes + kTrailingBytes);
}

bool MoveBlock(CDSoundData* record, int64_t kept, int64_t pcmBytes)
{
    BYTE* moved = NewDecodedBlock(pcmBytes);
    if (moved == nullptr)
        return false;
    memcpy(moved, record->m_block, size_t(kept) + kHeaderBytes);
    DeleteSoundBlock(record->m_block);
    record->m_block = moved;
    record->m_format = reinterpret_cast<WAVEFORMATEX*>(moved);
    record->m_pcm = moved + kHeaderBytes;
    return true;
}

void ShrinkBlock(CDSoundData* record, int64_t capacity, int64_t written)
{
    // Out of memory here, the larger block is kept: it holds the sound too.
    if (capacity - written > kKeptShortfall && written <= kLargestShrunk)
        MoveBlock(record, written, written);
}

void DropBlock(CDSoundData* record)
{
    DeleteSoundBlock(record->m_block);
    record->m_block = nullptr;
    record->m_format = nullptr;
    record->m_pcm = nullptr;
    record->m_pcmSize = 0;
}
