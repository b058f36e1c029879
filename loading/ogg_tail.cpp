// A stream's frames past its block's end, held in pieces until the block
// grows once to take them.
#include "ogg_tail.h"
#include "ogg_block.h"
#include "ogg_job.h"

#include <limits.h>
#include <string.h>

#include <algorithm>
#include <new>

namespace {

// Small enough that a tail of a few frames costs little beside its block.
constexpr int64_t kPieceBytes = 256 << 10;
// The first read, before any piece is made: most streams end at their claim.
constexpr int64_t kProbeBytes = 4096;

}  // namespace

struct COggTail::CPiece {
    CPiece* m_next;
    int64_t m_bytes;
    BYTE m_pcm[kPieceBytes];
};

COggTail::~COggTail()
{
    Clear();
}

void COggTail::Clear()
{
    while (m_first != nullptr) {
        CPiece* next = m_first->m_next;
        delete m_first;
        m_first = next;
    }
    m_last = nullptr;
    m_bytes = 0;
}

bool COggTail::Decode(OggVorbis_File* decoder, int64_t channels, int64_t rate, int64_t kept)
{
    // Whole frames only: the decoder gives nothing for less than one.
    const int64_t frameBytes = channels * 2;
    const int64_t pieceBytes = kPieceBytes / frameBytes * frameBytes;
    int64_t room = (INT32_MAX - kept) / frameBytes * frameBytes;
    BYTE probe[kProbeBytes];
    const int64_t probed =
        DecodeLinearly(decoder, probe, std::min(room, kProbeBytes / frameBytes * frameBytes), channels, rate);
    if (probed == 0)
        return true;
    auto* piece = new (std::nothrow) CPiece;
    if (piece == nullptr)
        return false;
    memcpy(piece->m_pcm, probe, size_t(probed));
    piece->m_next = nullptr;
    piece->m_bytes = probed;
    m_first = m_last = piece;
    m_bytes = probed;
    room -= probed;
    for (;;) {
        const int64_t want = std::min(room, pieceBytes - m_last->m_bytes);
        const int64_t got = DecodeLinearly(decoder, m_last->m_pcm + m_last->m_bytes, want, channels, rate);
        m_last->m_bytes += got;
        m_bytes += got;
        room -= got;
        if (got < want || room == 0)
            return true;  // the end, another format, or 31 bits
        piece = new (std::nothrow) CPiece;
        if (piece == nullptr)
            return false;
        piece->m_next = nullptr;
        piece->m_bytes = 0;
        m_last->m_next = piece;
        m_last = piece;
    }
}

int64_t COggTail::AppendTo(CDSoundData* record, int64_t kept)
{
    if (m_bytes == 0)
        return kept;
    if (!MoveBlock(record, kept, kept + m_bytes)) {
        Clear();
        return -1;
    }
    BYTE* to = record->m_pcm + kept;
    for (const CPiece* piece = m_first; piece != nullptr; piece = piece->m_next) {
        memcpy(to, piece->m_pcm, size_t(piece->m_bytes));
        to += piece->m_bytes;
    }
    const int64_t total = kept + m_bytes;
    Clear();
    return total;
}
