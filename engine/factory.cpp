// The exported factory.
#include "orvane.h"

#include <new>

// An allocator's exception must not cross into a host built with another
// compiler: out of memory is reported as null.
extern "C" IOrvane* CreateOrvane(void)
{
    return new (std::nothrow) COrvane;
}
