// What the command-line tools share: their --version line, a word before a
// load that takes seconds, and keeping the audio system's own messages
// (ALSA's, OpenAL Soft's) off the user's terminal while a device opens,
// unless the user asks for them.
#ifndef ORVANE_TOOL_COMMON_H
#define ORVANE_TOOL_COMMON_H

#include "engine/IOrvane.h"

#include "tools/sound_diagnosis.h"
#include "tools/tool_system.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

// "orvane-play 0.3.0": the tool's name and the library's version.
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

// A file this large takes seconds to read or decode.
constexpr uint64_t kLongLoadBytes = uint64_t(64) << 20;

// Says on standard error that the load of a large file has begun, so that a
// user does not take the wait for a hang.
inline void AnnounceLongLoad(const char* tool, const std::string& name, uint64_t size)
{
    if (size < kLongLoadBytes)
        return;
    fprintf(stderr, "%s: reading %s (%s)...\n", tool, name.c_str(), DescribeSize(size).c_str());
    fflush(stderr);
}

// Runs openDevice() with standard error sent nowhere unless showLog: the
// audio system prints a dozen lines of its search for a device, which say
// nothing the tool does not say itself in one. Returns what it returns.
template <class Open>
auto WithDeviceQuiet(bool showLog, Open openDevice) -> decltype(openDevice())
{
    if (showLog)
        return openDevice();
    SetEnvironmentDefault("ALSOFT_LOGLEVEL", "0");  // the user's own setting stays
    const int token = SilenceStandardError();
    auto result = openDevice();
    RestoreStandardError(token);
    return result;
}

#endif
