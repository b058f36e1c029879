// The threads of this process, for the hosts that check that an engine
// leaves none behind. Win32 calls only: the hosts built without a C runtime
// include it too.
#ifndef ORVANE_THREAD_COUNT_H
#define ORVANE_THREAD_COUNT_H

#include <windows.h>
#include <tlhelp32.h>

inline int CountThreads()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

// Waits up to a second for the process to be back at `threads` threads.
inline bool ThreadsBackTo(int threads)
{
    for (int i = 0; i < 50 && CountThreads() > threads; ++i)
        Sleep(20);
    return CountThreads() <= threads;
}

#endif
