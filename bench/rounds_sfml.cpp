// One round of SFML's first sound of each long piece, a yardstick beside
// SDL2_mixer's: sf::Music::openFromFile and play, timed until play returns
// (SFML's own thread feeds it from then on); stopping it is not timed. SFML
// plays on OpenAL Soft, here its null backend, so no sound card is needed.
// In a process of its own: its Ogg decoder exports the same symbol names as
// ours.
// Usage: rounds_sfml DIR
#include "first_sound.h"

#include <SFML/Audio/Music.hpp>

#include <stdlib.h>

#include <memory>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    setenv("ALSOFT_DRIVERS", "null", 1);
    std::unique_ptr<sf::Music> music;
    for (const char* piece : kLongPieces) {
        const bool played = PrintFirstSound(
            "sfml_first_sound", argv[1], piece,
            [&](const std::string& path) {
                music = std::make_unique<sf::Music>();
                if (!music->openFromFile(path))
                    return false;
                music->play();
                return true;
            },
            [&] {
                if (music != nullptr)
                    music->stop();
                music.reset();
            });
        if (!played)
            return 1;
    }
    return 0;
}
