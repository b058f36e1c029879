// The engine: its device, its channels and its sound cache.
#ifndef ORVANE_ENGINE_H
#define ORVANE_ENGINE_H

#include "../cache/array_template.h"
#include "../loading/sound_data.h"

class COrvane {
public:
    COrvane();
    virtual ~COrvane();

    // Destroys every cached record and empties the list.
    void DestroySounds();

    CArrayTemplate<CDSoundData*, CDSoundData* const&> m_sounds;
};

#endif
