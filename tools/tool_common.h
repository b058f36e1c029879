// What the command-line tools share: their --version line, and keeping the
// audio system's own messages (ALSA's, OpenAL Soft's) off the user's terminal
// while a device opens, unless the user asks for them.
#ifndef ORVANE_TOOL_COMMON_H
#define ORVANE_TOOL_COMMON_H

#include "engine/IOrvane.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// "orvane-play 0.2.0": the tool's name and the library's version.
inline void PrintVersion(const char* tool)
{
    printf("%s %d.%d.%d\n", tool, ORVANE_VERSION_MAJOR, ORVANE_VERSION_MINOR, ORVANE_VERSION_PATCH);
}

// True when ORVANE_DEVICE_LOG is set to anything but "" or "0".
inline bool DeviceLogWanted()
{
    const char* value = getenv("ORVANE_DEVICE_LOG");
    return value != nullptr && value[0] != '\0' && strcmp(value, "0") != 0;
}

// Runs openDevice() with standard error sent to /dev/null unless showLog: the
// audio system prints a dozen lines of its search for a device, which say
// nothing the tool does not say itself in one. Returns what it returns.
template <class Open>
auto WithDeviceQuiet(bool showLog, Open openDevice) -> decltype(openDevice())
{
    if (showLog)
        return openDevice();
    setenv("ALSOFT_LOGLEVEL", "0", 0);  // the user's own setting stays
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0)
        dup2(null, STDERR_FILENO);
    auto result = openDevice();
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    if (null >= 0)
        close(null);
    return result;
}

#endif
