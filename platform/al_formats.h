// The formats the OpenAL device layer takes, judged as DirectSound judges
// them, and the conversion of those OpenAL cannot take as stored.
#ifndef ORVANE_PLATFORM_AL_FORMATS_H
#define ORVANE_PLATFORM_AL_FORMATS_H

#include <dsound.h>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <stddef.h>

#include <vector>

namespace al_layer {

enum class SampleKind { Unsigned8, Signed16, Signed24, Signed32, Float32 };

// How the buffer's bytes become an OpenAL buffer.
struct SampleLayout {
    SampleKind m_kind;
    int m_channels;     // in the buffer
    int m_alChannels;   // given to OpenAL: mono becomes two equal channels
    ALenum m_alFormat;
    bool m_passThrough;  // the bytes are already in OpenAL's layout
};

int AlBytesPerSample(SampleKind kind);

// Judges a format as DirectSound does; on success fills the layout.
HRESULT CheckFormat(const WAVEFORMATEX& format, SampleLayout& layout);

// The bytes of one frame as given to OpenAL.
size_t AlFrameBytes(const SampleLayout& layout);

// Converts the buffer's frames into OpenAL's layout: into out, which holds
// frames x AlFrameBytes(layout) bytes, or into a vector sized for them.
void Convert(const BYTE* in, size_t frames, const SampleLayout& layout, BYTE* out);
void Convert(const BYTE* in, size_t frames, const SampleLayout& layout, std::vector<BYTE>& out);

}  // namespace al_layer

#endif
