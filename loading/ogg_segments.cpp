#include "ogg_segments.h"

#include <limits.h>
#include <string.h>

#include <algorithm>
#include <vector>

namespace {

// Below this many samples the decoders' opening and seeking costs about what
// the threads save: measured on 2 to 15 cores, one second of 44.1 kHz stereo
// (88200 samples) decodes 1.7 times as fast in two segments, half a second
// of 22.05 kHz mono (11025) no faster.
constexpr int64_t kFewestSamples = 65536;
constexpr int kMostSegments = 8;
// Each segment but the last decodes on into the next one's share up to the
// packet the next segment's decoder gives first after its seek: at most a
// packet or two, and never more than this.
constexpr int64_t kMostOverlapFrames = 1 << 16;

std::atomic<int64_t> g_provenSegments{0};

// Where a decoder stands between two packets, all it decoded given out: past
// the pages up to m_pageEnd, with m_queued whole packets of them still to
// decode. Two decoders of one stream that stand at the same place have the
// same packets before them; m_frame is the frame of the linear decode that
// its next packet gives first, as its segment counts.
struct CPacketMark {
    int64_t m_pageEnd = -1;
    int m_queued = 0;
    int64_t m_frame = -1;
};

struct CSegment {
    const OggOrigin* m_origin;
    int64_t m_first;  // frame
    int64_t m_end;    // frame past its share
    int m_frameBytes;
    BYTE* m_out;
    // Past its share, up to m_overlapRoom bytes (0 for the last segment).
    int64_t m_overlapRoom;
    BYTE* m_overlap;
    int64_t m_overlapBytes;
    CPacketMark m_entry;    // where its decoder stood after its seek, once its first packet is out
    CPacketMark m_exit[2];  // where it stood past its share: at m_end, and after it
    bool m_delivered;       // its share, then past it or, the last, the end
    const CFirstSegment* m_begun;  // the first segment, when it was begun
};

}  // namespace

bool ReadExactly(OggVorbis_File* decoder, BYTE* out, int64_t bytes, std::atomic<DWORD>* ready, int64_t base)
{
    int link = 0;
    for (int64_t written = 0; written < bytes;) {
        const int wanted = int(std::min<int64_t>(bytes - written, INT_MAX));
        long got = ov_read(decoder, reinterpret_cast<char*>(out + written), wanted, &link);
        if (got <= 0 || link != 0)
            return false;  // a hole, an error, the end or another link: decode linearly
        written += got;
        if (ready != nullptr)
            ready->store(DWORD(base + written), std::memory_order_release);
    }
    return true;
}

namespace {

bool AtEnd(OggVorbis_File* decoder)
{
    char probe[64];
    int link = 0;
    return ov_read(decoder, probe, int(sizeof probe), &link) == 0;
}

// Whole packets the decoder's stream layer holds, not yet taken out.
int QueuedPackets(const ogg_stream_state& stream)
{
    int count = 0;
    for (long i = stream.lacing_returned; i < stream.lacing_fill; ++i)
        count += (stream.lacing_vals[i] & 0xff) < 255;
    return count;
}

// Where the decoder stands once the `buffered` frames it holds are given
// out, `frame` being the first of them.
CPacketMark MarkOf(OggVorbis_File* decoder, int64_t frame)
{
    return {ov_raw_tell(decoder), QueuedPackets(decoder->os),
            frame + vorbis_synthesis_pcmout(&decoder->vd, nullptr)};
}

bool ReadShare(CSegment& segment, OggVorbis_File* decoder, int64_t done, std::atomic<DWORD>* ready)
{
    return ReadExactly(decoder, segment.m_out + done,
                       (segment.m_end - segment.m_first) * segment.m_frameBytes - done, ready, done);
}

// Reads on past the share until the decoder stands between two packets past
// the share's last frame, noting where it stood between packets on the way;
// false when that does not come within the room.
bool ReadPastShare(CSegment& segment, OggVorbis_File* decoder)
{
    int marks = 0;
    int link = 0;
    segment.m_overlapBytes = 0;
    for (;;) {
        if (vorbis_synthesis_pcmout(&decoder->vd, nullptr) == 0) {
            segment.m_exit[marks] = MarkOf(decoder, segment.m_end + segment.m_overlapBytes / segment.m_frameBytes);
            if (segment.m_exit[marks++].m_frame > segment.m_end)
                return true;
        }
        const int64_t room = segment.m_overlapRoom - segment.m_overlapBytes;
        if (room <= 0 || marks == 2)
            return false;
        const long got = ov_read(decoder, reinterpret_cast<char*>(segment.m_overlap + segment.m_overlapBytes),
                                 int(std::min<int64_t>(room, INT_MAX)), &link);
        if (got <= 0 || link != 0)
            return false;
        segment.m_overlapBytes += got;
    }
}

bool ReadOn(CSegment& segment, OggVorbis_File* decoder)
{
    return segment.m_overlapRoom > 0 ? ReadPastShare(segment, decoder) : AtEnd(decoder);
}

void DecodeSegment(CSegment& segment)
{
    segment.m_delivered = false;
    if (segment.m_begun != nullptr) {
        // The first segment, begun by its owner, reads on where it stopped.
        const CFirstSegment& begun = *segment.m_begun;
        segment.m_delivered = ReadShare(segment, begun.m_decoder, begun.m_done, begun.m_ready) &&
                              ReadOn(segment, begun.m_decoder);
        return;
    }
    OggVorbis_File decoder;
    if (!OpenOggOrigin(*segment.m_origin, &decoder))
        return;
    // The first segment reads from the start as the linear decode does; the
    // others seek by granule positions, which the seams then check.
    bool landed = segment.m_first == 0;
    if (!landed && ov_pcm_seek(&decoder, segment.m_first) == 0) {
        segment.m_entry = MarkOf(&decoder, segment.m_first);
        landed = segment.m_entry.m_frame <= segment.m_end;
    }
    segment.m_delivered = landed && ReadShare(segment, &decoder, 0, nullptr) && ReadOn(segment, &decoder);
    ov_clear(&decoder);
}

DWORD WINAPI RunSegment(LPVOID segment)
{
    DecodeSegment(*static_cast<CSegment*>(segment));
    return 0;
}

// A seam is proven by the stream's pages and packets, not by what the audio
// sounds like. The segment after it landed by granule positions, which may
// be false; the segment before it counted every frame its decoder gave from
// a start already proven, and read on past the seam. When both decoders
// stood at the same place, past the same pages with the same packets still
// to decode, and the later one's first packet out, the frame both count
// there must be the same: the later segment then stands where it assumed.
// The frames both decoded past the seam are compared too, for the decoder
// freshly primed by its seek.
bool SeamProven(const CSegment& before, const CSegment& after)
{
    const CPacketMark& entry = after.m_entry;
    for (const CPacketMark& exit : before.m_exit) {
        if (exit.m_pageEnd < 0 || exit.m_pageEnd != entry.m_pageEnd || exit.m_queued != entry.m_queued)
            continue;
        const int64_t shared = std::min(before.m_overlapBytes, (after.m_end - after.m_first) * after.m_frameBytes);
        return exit.m_frame == entry.m_frame && memcmp(before.m_overlap, after.m_out, size_t(shared)) == 0;
    }
    return false;
}

}  // namespace

bool DecodeInSegments(const OggOrigin& origin, int64_t frames, int channels, int segments, BYTE* pcm,
                      const CFirstSegment* begun)
{
    // A begun first segment must not have read past its share.
    if (segments < 2 || frames < segments || (begun != nullptr && begun->m_done > frames / segments * channels * 2))
        return false;
    const int frameBytes = channels * 2;
    std::vector<CSegment> parts;
    std::vector<HANDLE> threads;
    std::vector<BYTE> overlaps;
    // Within the next share, so that it is compared with that share alone.
    const int64_t overlapFrames = std::min(kMostOverlapFrames, frames / segments);
    try {
        parts.resize(size_t(segments));
        threads.reserve(size_t(segments));
        overlaps.resize(size_t(segments - 1) * size_t(overlapFrames * frameBytes));
    } catch (...) {
        return false;
    }
    for (int k = 0; k < segments; ++k) {
        CSegment& part = parts[size_t(k)];
        part = {};
        part.m_origin = &origin;
        part.m_first = frames * k / segments;
        part.m_end = frames * (k + 1) / segments;
        part.m_frameBytes = frameBytes;
        part.m_out = pcm + part.m_first * frameBytes;
        part.m_overlapRoom = k + 1 < segments ? overlapFrames * frameBytes : 0;
        part.m_overlap = overlaps.data() + size_t(k) * size_t(overlapFrames * frameBytes);
        part.m_begun = k == 0 ? begun : nullptr;
    }
    // The calling thread decodes the first segment; a segment whose thread
    // cannot be had is decoded here too.
    for (int k = 1; k < segments; ++k) {
        HANDLE thread = CreateThread(nullptr, 0, RunSegment, &parts[size_t(k)], 0, nullptr);
        if (thread != nullptr)
            threads.push_back(thread);
        else
            DecodeSegment(parts[size_t(k)]);
    }
    DecodeSegment(parts[0]);
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    if (!std::all_of(parts.begin(), parts.end(), [](const CSegment& part) { return part.m_delivered; }))
        return false;
    for (int k = 0; k + 1 < segments; ++k)
        if (!SeamProven(parts[size_t(k)], parts[size_t(k) + 1]))
            return false;
    g_provenSegments.fetch_add(segments, std::memory_order_relaxed);
    return true;
}

int64_t ProvenSegments()
{
    return g_provenSegments.load(std::memory_order_relaxed);
}

int SegmentsFor(int64_t frames, int64_t channels)
{
    if (frames * channels < kFewestSamples)
        return 1;
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        return 1;
    int cores = 0;
    for (; process != 0; process &= process - 1)
        ++cores;
    return std::max(1, std::min(cores, kMostSegments));
}
