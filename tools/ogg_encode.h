// Ogg Vorbis encoding of synthesised signals, with libvorbisenc. Used by the
// demo-sound maker and the test fixtures; never linked with the library,
// whose decoder exports the same symbol names.
#ifndef ORVANE_OGG_ENCODE_H
#define ORVANE_OGG_ENCODE_H

#include <stdint.h>

#include <functional>
#include <vector>

// One sample, -1 to 1, of channel c at frame i.
using Signal = std::function<float(int c, long i)>;

// An Ogg Vorbis stream of frames frames, or an empty vector on failure.
std::vector<uint8_t> EncodeOgg(int channels, long rate, long frames, const Signal& signal, int serial,
                               float quality = 0.4f);

// The stream of EncodeOgg with its audio packets sent `repeats` times, with
// the granule positions they would have had in one long encoding: a long
// fixture for the time of encoding a short one.
std::vector<uint8_t> EncodeRepeatedOgg(int channels, long rate, long frames, const Signal& signal, int serial,
                                       float quality, int repeats);

// The identification header of an encoding of `channels` at `rate`, then a
// comment header with `comments` tags where the setup header belongs, then a
// second one: a link that no decoder can set up.
std::vector<uint8_t> EncodeTwoCommentHeaders(int channels, long rate, int serial, int comments);

// Sets the checksum of the page that starts at `page` again, after an edit.
void SetPageChecksum(std::vector<uint8_t>& stream, size_t page);

// The stream with its last page claiming `granule` frames: a total that the
// stream does not hold.
std::vector<uint8_t> WithFalseTotal(std::vector<uint8_t> stream, uint64_t granule);

#endif
