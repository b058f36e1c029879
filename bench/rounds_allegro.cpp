// One round of Allegro 5's first sound of each long piece, a yardstick
// beside SDL2_mixer's: al_load_audio_stream and
// al_attach_audio_stream_to_mixer on the default mixer, timed until the
// stream is attached (it plays from then on, fed by Allegro's own thread);
// destroying it is not timed. Allegro's OpenAL driver plays on OpenAL Soft's
// null backend, so no sound card is needed. In a process of its own: its
// Ogg decoder exports the same symbol names as ours.
// Usage: rounds_allegro DIR
#include "first_sound.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_acodec.h>
#include <allegro5/allegro_audio.h>

#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    setenv("ALSOFT_DRIVERS", "null", 1);
    if (!al_init()) {
        fprintf(stderr, "%s: Allegro cannot start\n", argv[0]);
        return 1;
    }
    al_set_config_value(al_get_system_config(), "audio", "driver", "openal");
    if (!al_install_audio() || !al_init_acodec_addon() || !al_reserve_samples(1)) {
        fprintf(stderr, "%s: Allegro's audio cannot start\n", argv[0]);
        return 1;
    }
    ALLEGRO_AUDIO_STREAM* stream = nullptr;
    for (const char* piece : kLongPieces) {
        const bool played = PrintFirstSound(
            "allegro_first_sound", argv[1], piece,
            [&](const std::string& path) {
                stream = al_load_audio_stream(path.c_str(), 4, 2048);
                return stream != nullptr && al_attach_audio_stream_to_mixer(stream, al_get_default_mixer());
            },
            [&] {
                if (stream != nullptr)
                    al_destroy_audio_stream(stream);
                stream = nullptr;
            });
        if (!played)
            return 1;
    }
    al_uninstall_audio();
    return 0;
}
