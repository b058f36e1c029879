#include "ogg_segments.h"

#include <limits.h>

#include <algorithm>
#include <vector>

namespace {

// Below this many samples the decoders' opening and seeking costs about what
// the threads save: measured on 2 to 15 cores, one second of 44.1 kHz stereo
// (88200 samples) decodes 1.7 times as fast in two segments, half a second
// of 22.05 kHz mono (11025) no faster.
constexpr int64_t kFewestSamples = 65536;
constexpr int kMostSegments = 8;

struct CSegment {
    const OggOrigin* m_origin;
    int64_t m_first;   // frame
    int64_t m_bytes;   // its share
    BYTE* m_out;
    bool m_delivered;
};

void DecodeSegment(CSegment& segment)
{
    segment.m_delivered = false;
    OggVorbis_File decoder;
    if (!OpenOggOrigin(*segment.m_origin, &decoder))
        return;
    int64_t written = 0;
    if (ov_pcm_seek(&decoder, segment.m_first) == 0) {
        int link = 0;
        while (written < segment.m_bytes) {
            const int wanted = int(std::min<int64_t>(segment.m_bytes - written, INT_MAX));
            long got = ov_read(&decoder, reinterpret_cast<char*>(segment.m_out + written), wanted, &link);
            if (got <= 0 || link != 0)
                break;  // a hole, an error, the end or another link: decode linearly
            written += got;
        }
    }
    ov_clear(&decoder);
    segment.m_delivered = written == segment.m_bytes;
}

DWORD WINAPI RunSegment(LPVOID segment)
{
    DecodeSegment(*static_cast<CSegment*>(segment));
    return 0;
}

}  // namespace

bool DecodeInSegments(const OggOrigin& origin, int64_t frames, int channels, int segments, BYTE* pcm)
{
    if (segments < 2 || frames < segments)
        return false;
    std::vector<CSegment> parts;
    std::vector<HANDLE> threads;
    try {
        parts.resize(size_t(segments));
        threads.reserve(size_t(segments));
    } catch (...) {
        return false;
    }
    for (int k = 0; k < segments; ++k) {
        const int64_t first = frames * k / segments;
        const int64_t end = frames * (k + 1) / segments;
        parts[size_t(k)] = {&origin, first, (end - first) * channels * 2, pcm + first * channels * 2, false};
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
    return std::all_of(parts.begin(), parts.end(), [](const CSegment& part) { return part.m_delivered; });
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
