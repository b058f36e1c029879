// What the Linux device layer offers beyond DirectSound's calls: the calls
// a caller makes between Begin and End may be applied together at End, so
// that a buffer stopped and then replayed on the same samples (a channel
// taken over by the sound it played) costs one OpenAL call, not three. What
// is heard is what the calls one by one give. A caller asks for it with
// QueryInterface on the device; DirectSound's own device refuses it, and
// every call is then applied as it comes.
#ifndef ORVANE_PLATFORM_DEVICE_BATCH_H
#define ORVANE_PLATFORM_DEVICE_BATCH_H

#include <windows.h>

// {8d3e21f4-6a57-4c0b-b2e9-17a4c5d90e62}
constexpr GUID kDeviceBatchId = {0x8d3e21f4, 0x6a57, 0x4c0b, {0xb2, 0xe9, 0x17, 0xa4, 0xc5, 0xd9, 0x0e, 0x62}};

struct IDeviceBatch {
    virtual void Begin() = 0;
    virtual void End() = 0;
    // Applies what waits now; the batch goes on. For a caller about to wait.
    virtual void Flush() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IDeviceBatch() = default;
};

#endif
