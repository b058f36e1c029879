// 32-bit float sound kept as stored: the device mixes its samples as they
// are, and a NaN or an infinity there becomes a full-scale click or run that
// also drowns every other sound in the mix. Such samples are mended once, at
// load, as the decoded route converts them: NaN is silence, +Inf and -Inf
// full scale. Every finite sample keeps its bits, even beyond full scale,
// since the volume may still play it lower.
#ifndef ORVANE_FLOAT_SAMPLES_H
#define ORVANE_FLOAT_SAMPLES_H

#include "sound_data.h"

// Mends the record's samples when its format is 32-bit float: in place when
// the record owns its block, else (a resource used in place) in a copy of
// its own, and only when some sample is not finite; the resource is then let
// go. False only when that copy cannot be made.
bool MendFloatSamples(CDSoundData* record);

#endif
