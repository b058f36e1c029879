// Stand-in for the Windows C runtime's io.h: the handle of a descriptor,
// which for the file calls here is the descriptor itself (-1 for none).
#ifndef ORVANE_PLATFORM_IO_H
#define ORVANE_PLATFORM_IO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

intptr_t _get_osfhandle(int descriptor);

#ifdef __cplusplus
}
#endif

#endif
