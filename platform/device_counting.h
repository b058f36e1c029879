// What the tests ask of the device layer: how many devices are alive.
#ifndef ORVANE_DEVICE_COUNTING_H
#define ORVANE_DEVICE_COUNTING_H

// Devices made by DirectSoundCreate and not yet destroyed, in this process.
extern "C" long OrvaneCountLiveDevices(void);

#endif
