// Thread handles among the other handles of the file calls.
#ifndef ORVANE_THREAD_HANDLES_H
#define ORVANE_THREAD_HANDLES_H

#include <windows.h>

// Closes a thread's handle and returns true, or returns false for a handle
// that is no thread's.
bool CloseThreadHandle(HANDLE handle);

#endif
