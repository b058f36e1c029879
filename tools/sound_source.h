// A sound as the tools name it on the command line: a file's path, or one
// resource of a Windows program's file written FILE:TYPE/NAME. A path that
// exists is always a file, so a file whose name reads like a resource still
// plays as a file.
#ifndef ORVANE_SOUND_SOURCE_H
#define ORVANE_SOUND_SOURCE_H

#include "engine/orvane.h"
#include "loading/sound_data.h"

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

class CSoundSource {
public:
    explicit CSoundSource(const std::string& argument);
    // Resource type/name of a program file's module opened already.
    // Resource type/name of a program file's module opened already;
    // readable false for one whose bytes lie past the end of the file.
    CSoundSource(const std::string& file, const std::string& type, const std::string& name,
                 std::shared_ptr<void> module, bool readable = true);

    // As it was written on the command line.
    const std::string& Text() const { return m_argument; }

    // The file its bytes are read from: the path, or the program file.
    const std::string& File() const { return m_type.empty() ? m_argument : m_file; }

    // Plays it on the engine as an effect or as the background.
    bool Play(COrvane* engine, bool background, bool loop) const;

    // The engine's cached record of it, loaded on first use; null when it
    // cannot be loaded.
    CDSoundData* Load(COrvane* engine) const;

    // Why it cannot be loaded: the program file or the resource is missing,
    // or its bytes are no sound the loaders take.
    std::string WhyNotLoadable() const;

    // Why it cannot even be read ("" when it can): a missing file, a folder,
    // a program file without that resource. Needs no device.
    std::string Missing() const;

    // How it is cut short, for one that loads ("" when whole).
    std::string CutShort() const;

    // The size of its file, for a plain file (0 for a resource).
    uint64_t FileSize() const;

    // The format its bytes store when they are a RIFF WAVE image, or "".
    std::string StoredWaveFormat() const;

private:
    // The program file's module, opened on first use; null for a file or
    // when the program file cannot be opened.
    HMODULE Module() const;
    bool Bytes(std::vector<uint8_t>& bytes, std::string& why) const;

    std::string m_argument;
    std::string m_file;  // the program file, for a resource
    std::string m_type;  // empty for a plain file
    std::string m_name;
    mutable std::shared_ptr<void> m_module;
    mutable bool m_opened = false;
    bool m_readable = true;
};

// The sound resources (those whose bytes start as RIFF WAVE or Ogg, and
// those that cannot be read from a file cut short) of the Windows program
// file at path, each as FILE:TYPE/NAME, in the file's order, and the number
// of its other resources. False when path is no program file
// the file module opens.
bool ListSoundResources(const std::string& path, std::vector<CSoundSource>& sounds, size_t& others);

#endif
