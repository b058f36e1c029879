// Writes the scenes' Ogg Vorbis sounds (SceneOggs in scene.h) into DIR: a
// steady tone on each side that starts at its peak, so that a scene that
// opens with one has sound from its first frame. It runs in a process of its
// own: libvorbisenc exports the same symbol names as the library's decoder.
// Usage: make_scene_ogg DIR
#include "scene.h"

#include "tools/ogg_encode.h"
#include "tools/sound_files.h"

#include <math.h>
#include <stdio.h>

#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    constexpr double kPi = 3.14159265358979323846;
    // 200 Hz on the left and 600 Hz on the right: whole cycles in every
    // 10 ms period, so that plays started on periods add in step.
    auto tone = [](int c, long i) {
        const double t = double(i) / kSceneRate;
        return float(c == 0 ? 0.2 * cos(2 * kPi * 200 * t) : 0.15 * cos(2 * kPi * 600 * t));
    };
    int serial = 31;
    for (const SceneOgg& sound : SceneOggs()) {
        std::vector<uint8_t> ogg = EncodeOgg(2, kSceneRate, long(sound.frames), tone, serial++, 0.5f);
        if (sound.claimed != 0)
            ogg = WithFalseTotal(ogg, sound.claimed);
        // Before its last page, which a first play reads from the file's end.
        size_t last = ogg.size() >= 4 ? ogg.size() - 4 : 0;
        while (last > 0 && !(ogg[last] == 'O' && ogg[last + 1] == 'g' && ogg[last + 2] == 'g' && ogg[last + 3] == 'S'))
            --last;
        ogg.insert(ogg.begin() + long(last), sound.paddingBytes, 0);
        const std::string path = std::string(argv[1]) + "/" + sound.name;
        if (ogg.empty() || !WriteFileBytes(path, ogg)) {
            fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
