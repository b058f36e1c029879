// What a ring of the Linux device layer tells beyond DirectSound's calls:
// how far its cursor has gone since its position was last set, counted
// without wrapping, so that no lap is lost however long the process was
// kept from running; and how far it is written, past which it plays
// silence rather than an earlier lap. A caller asks for it with
// QueryInterface on the buffer; DirectSound's own buffers refuse it, and a
// caller then counts the play cursor modulo the ring.
#ifndef ORVANE_PLATFORM_RING_CLOCK_H
#define ORVANE_PLATFORM_RING_CLOCK_H

#include <windows.h>

#include <stdint.h>

// {5f1c7a52-3b0e-4d8e-9a41-6c2f0e8b7d13}
constexpr GUID kRingClockId = {0x5f1c7a52, 0x3b0e, 0x4d8e, {0x9a, 0x41, 0x6c, 0x2f, 0x0e, 0x8b, 0x7d, 0x13}};

struct IRingClock {
    // The bytes played since the last SetCurrentPosition, from that
    // position's own offset; they go on counting while the ring plays
    // silence for want of writes. DSERR_INVALIDCALL until SetWrittenEnd
    // has been called: till then the ring loops as DirectSound's do.
    virtual HRESULT GetPlayedBytes(uint64_t* played) = 0;
    // The ring holds what belongs at played bytes below end (counted as
    // GetPlayedBytes counts), and nothing the cursor should hear past it.
    virtual HRESULT SetWrittenEnd(uint64_t end) = 0;
    virtual ULONG Release() = 0;

protected:
    ~IRingClock() = default;
};

#endif
