// What the tools tell a user about a sound: its format in words, whether the
// device takes it and why not, and why a file cannot be loaded. The loaders
// only say true or false; the tools work out the reason themselves.
#ifndef ORVANE_SOUND_DIAGNOSIS_H
#define ORVANE_SOUND_DIAGNOSIS_H

#include "loading/sound_data.h"

#include <dsound.h>

#include <stdint.h>

#include <string>
#include <vector>

// "PCM", "IEEE float", "extensible (IEEE float)", "µ-law", "MS ADPCM", ...,
// or "format tag 0x1234" for a tag without a name here.
std::string FormatTagName(const WAVEFORMATEX& format);

// "3.0 GiB", "12.5 MiB" or "4000 bytes".
std::string DescribeSize(uint64_t bytes);

// The tag's name, channels, rate and bits in one line.
std::string DescribeFormat(const WAVEFORMATEX& format);

// Asks the device for a buffer in the record's format and size, as a play
// does, and releases it again. DS_OK when the device takes the sound.
HRESULT AskDevice(IDirectSound* device, const CDSoundData& sound);

// The device's refusal in words, with its result's name.
std::string DeviceRefusal(HRESULT result);

// Why the file at path, or a sound's bytes, cannot be loaded: a path too
// long for the cache's key, or what they hold. Only headers are read, by
// seeking: a file of any size costs a few kilobytes.
std::string WhyNotLoadable(const char* path);
std::string WhyNotLoadable(const std::vector<uint8_t>& bytes);

// How a sound that loads is cut short ("" when it is whole): a "data" chunk
// that claims more than the file holds, an Ogg page that runs past the end.
std::string CutShort(const char* path);
std::string CutShort(const std::vector<uint8_t>& bytes);

// The format a RIFF WAVE file or image stores, described, or "" when it is
// none.
std::string StoredWaveFormat(const char* path);
std::string StoredWaveFormat(const std::vector<uint8_t>& bytes);

#endif
