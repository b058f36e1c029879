// Compares scenes captured from Wine's DirectSound, played one after another
// with silence between them, with their Linux renders: frame by frame after
// aligning each scene's first sound, every sample within 0.05 dB of the
// render's, or matching a neighbour frame (a start or end one sample off).
// A scene starts at the first sound after half a second of silence.
// Exit status: 0 they agree; 3 the capture has a dropout (zeros where the
// render has sound) or misses a scene: capture again; 1 they differ. Each
// scene that agrees is named on a line "agrees: RENDER.raw".
// Usage: compare_scene CAPTURE.raw RENDER.raw...  (float32 stereo)
#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <vector>

namespace {

constexpr float kSilence = 1e-5f;
constexpr float kTolerance = 0.0058f;  // 0.05 dB, relative
constexpr size_t kGap = 22050;         // frames of silence between scenes

std::vector<float> Read(const char* path)
{
    std::vector<float> samples;
    FILE* in = fopen(path, "rb");
    if (in == nullptr)
        return samples;
    float piece[4096];
    size_t got;
    while ((got = fread(piece, sizeof(float), 4096, in)) > 0)
        samples.insert(samples.end(), piece, piece + got);
    fclose(in);
    samples.resize(samples.size() / 2 * 2);
    return samples;
}

bool Silent(const std::vector<float>& samples, size_t frame)
{
    return fabsf(samples[frame * 2]) <= kSilence && fabsf(samples[frame * 2 + 1]) <= kSilence;
}

// The first frame with sound after at least `gap` silent frames from `from`.
size_t NextSound(const std::vector<float>& samples, size_t from, size_t gap)
{
    size_t silent = 0;
    for (size_t frame = from; frame < samples.size() / 2; ++frame) {
        if (Silent(samples, frame))
            ++silent;
        else if (silent >= gap)
            return frame;
        else
            silent = 0;
    }
    return samples.size() / 2;
}

bool Near(float a, float b)
{
    return fabsf(a - b) <= kTolerance * fmaxf(fabsf(a), fabsf(b)) + kSilence;
}

// One scene at `start` of the capture: 0, 1 or 3 as main's result.
int CompareScene(const std::vector<float>& capture, size_t start, const std::vector<float>& render, const char* name)
{
    const size_t frames = render.size() / 2;
    if (frames == 0 || Silent(render, 0) || start + frames > capture.size() / 2) {
        printf("%s: not in the capture (%zu frames from %zu of %zu)\n", name, frames, start, capture.size() / 2);
        return 3;
    }
    auto at = [&](size_t frame, int side) { return capture[(start + frame) * 2 + side]; };
    size_t differing = 0;
    size_t missing = 0;
    size_t first = frames;
    for (size_t frame = 0; frame < frames; ++frame) {
        for (int side = 0; side < 2; ++side) {
            const float expected = render[frame * 2 + side];
            const float got = at(frame, side);
            if (Near(got, expected) || (frame > 0 && Near(at(frame - 1, side), expected)) ||
                (frame + 1 < frames && Near(at(frame + 1, side), expected)))
                continue;
            if (fabsf(got) <= kSilence && fabsf(expected) > kSilence)
                ++missing;
            else
                ++differing;
            if (first == frames) {
                first = frame;
                printf("%s: first at frame %zu, side %d: captured %.6f, rendered %.6f\n", name, frame, side, got,
                       expected);
            }
        }
    }
    printf("%s: %zu frames from capture frame %zu: %zu samples differ, %zu missing\n", name, frames, start,
           differing, missing);
    // Zeros where the render has sound are a dropout of the capture, which
    // shifts what follows it too: capture again.
    if (missing > 0)
        return 3;
    return differing > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s CAPTURE.raw RENDER.raw...\n", argv[0]);
        return 2;
    }
    const std::vector<float> capture = Read(argv[1]);
    size_t cursor = 0;
    int result = 0;
    for (int i = 2; i < argc; ++i) {
        const std::vector<float> render = Read(argv[i]);
        const size_t start = NextSound(capture, cursor, kGap);
        const int compared = CompareScene(capture, start, render, argv[i]);
        if (compared == 0)
            printf("agrees: %s\n", argv[i]);
        result = compared == 3 || result == 3 ? 3 : std::max(result, compared);
        cursor = std::min(start + render.size() / 2, capture.size() / 2);
    }
    return result;
}
