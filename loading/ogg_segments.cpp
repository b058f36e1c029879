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
// Each segment but the last decodes this many frames into the next one's
// share, which must be the same bytes for the seam to be trusted: the
// output of one whole packet at Vorbis' largest block size.
constexpr int64_t kOverlapFrames = 4096;

struct CSegment {
    const OggOrigin* m_origin;
    int64_t m_first;   // frame
    int64_t m_bytes;   // its share
    BYTE* m_out;
    int64_t m_overlapBytes;  // past its share; 0 for the last segment
    BYTE* m_overlap;
    bool m_delivered;  // its share, then the overlap or, the last, the end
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

// The first segment, begun by its owner, reads on where it stopped.
void ContinueFirstSegment(CSegment& segment)
{
    const CFirstSegment& begun = *segment.m_begun;
    OggVorbis_File* decoder = begun.m_decoder;
    segment.m_delivered = ReadExactly(decoder, segment.m_out + begun.m_done, segment.m_bytes - begun.m_done,
                                      begun.m_ready, begun.m_done) &&
                          (segment.m_overlapBytes > 0 ? ReadExactly(decoder, segment.m_overlap, segment.m_overlapBytes)
                                                      : AtEnd(decoder));
}

void DecodeSegment(CSegment& segment)
{
    segment.m_delivered = false;
    if (segment.m_begun != nullptr) {
        ContinueFirstSegment(segment);
        return;
    }
    OggVorbis_File decoder;
    if (!OpenOggOrigin(*segment.m_origin, &decoder))
        return;
    // The first segment reads from the start as the linear decode does; the
    // others seek by granule positions, which the seams then check.
    segment.m_delivered = (segment.m_first == 0 || ov_pcm_seek(&decoder, segment.m_first) == 0) &&
                          ReadExactly(&decoder, segment.m_out, segment.m_bytes) &&
                          (segment.m_overlapBytes > 0 ? ReadExactly(&decoder, segment.m_overlap, segment.m_overlapBytes)
                                                      : AtEnd(&decoder));
    ov_clear(&decoder);
}

DWORD WINAPI RunSegment(LPVOID segment)
{
    DecodeSegment(*static_cast<CSegment*>(segment));
    return 0;
}

// The shortest period p, in frames, of `count` frames: frame i equals frame
// i + p wherever both are among them (count when there is none shorter).
// Linear in count, with `border` holding count entries.
int64_t ShortestPeriod(const BYTE* frames, int64_t count, int frameBytes, int64_t* border)
{
    auto same = [&](int64_t a, int64_t b) {
        return memcmp(frames + a * frameBytes, frames + b * frameBytes, size_t(frameBytes)) == 0;
    };
    border[0] = 0;
    for (int64_t i = 1; i < count; ++i) {
        int64_t k = border[i - 1];
        while (k > 0 && !same(i, k))
            k = border[k - 1];
        border[i] = same(i, k) ? k + 1 : k;
    }
    return count - border[count - 1];
}

// A seam is proven when the segment before it decoded past its share the
// very bytes the next segment begins with. Bytes that repeat with a period
// (silence, a looped waveform) are the same wherever the next segment
// landed, by any multiple of that period: they prove nothing. A landing d
// frames off with matching bytes makes the overlap repeat with period d, so
// any period up to three quarters of the overlap refuses the seam. A match
// farther off needs the decoder to give a whole overlap's frames twice that
// far apart: a waveform looped exactly, at a period longer than three
// quarters of the overlap (70 ms at 44.1 kHz) and on the encoder's block
// boundaries, in a stream with false granule positions.
bool SeamProven(const CSegment& before, const CSegment& after, int frameBytes, int64_t* border)
{
    const int64_t frames = before.m_overlapBytes / frameBytes;
    return frames > 0 && memcmp(before.m_overlap, after.m_out, size_t(before.m_overlapBytes)) == 0 &&
           ShortestPeriod(before.m_overlap, frames, frameBytes, border) > frames * 3 / 4;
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
    std::vector<int64_t> border;
    try {
        parts.resize(size_t(segments));
        threads.reserve(size_t(segments));
        overlaps.resize(size_t(segments - 1) * size_t(kOverlapFrames * frameBytes));
        border.resize(size_t(kOverlapFrames));
    } catch (...) {
        return false;
    }
    for (int k = 0; k < segments; ++k) {
        const int64_t first = frames * k / segments;
        const int64_t end = frames * (k + 1) / segments;
        // Within the next share, so that it is compared with that share alone.
        const int64_t overlap = k + 1 < segments ? std::min(kOverlapFrames, frames * (k + 2) / segments - end) : 0;
        parts[size_t(k)] = {&origin,           first, (end - first) * frameBytes, pcm + first * frameBytes,
                            overlap * frameBytes, overlaps.data() + size_t(k) * size_t(kOverlapFrames * frameBytes),
                            false, k == 0 ? begun : nullptr};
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
        if (!SeamProven(parts[size_t(k)], parts[size_t(k) + 1], frameBytes, border.data()))
            return false;
    return true;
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
