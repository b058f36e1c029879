// What the tools need of the system they run on, in one face: files and
// their kinds, the terminal, the program files holding sounds, and the
// devices the tools judge and render on. tool_system_linux.cpp and
// tool_system_windows.cpp each hold one system's side.
#ifndef ORVANE_TOOL_SYSTEM_H
#define ORVANE_TOOL_SYSTEM_H

#include "engine/IOrvane.h"

#include <windows.h>

#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

// "" when path is a regular file (or a link to one); else why it is not a
// sound file the tools read: missing, a folder, a device or a FIFO.
std::string RegularFileProblem(const char* path);

// Whether anything stands at path (a file, a folder, a device).
bool PathExists(const char* path);

// An open file's size in bytes, and a seek to any offset of it, past 2 GiB
// too.
bool OpenFileSize(FILE* file, uint64_t& size);
bool SeekFile(FILE* file, uint64_t offset);

// The size of the file at path, or 0 when it has none (missing, not regular).
uint64_t FileSizeAt(const char* path);

// Whether two paths name the same file (one inode, whatever the names).
bool SameFile(const char* a, const char* b);

bool StandardErrorIsTerminal();
void SleepMilliseconds(int milliseconds);
// Sets the variable unless the user has set it already.
void SetEnvironmentDefault(const char* name, const char* value);

// Sends standard error to nowhere until the returned token is passed to
// RestoreStandardError (the audio system's own messages while a device
// opens).
int SilenceStandardError();
void RestoreStandardError(int token);

// The output of a render: a regular file beside which a temporary one is
// written and then renamed onto it. Where the path is a symbolic link its
// target is written and the link kept. "" on success with target the path
// to write; else why the path is refused (a device, a FIFO, a socket, a
// folder, a link whose target cannot be found).
std::string ResolveRenderTarget(const std::string& path, std::string& target);

// Creates a new file for writing beside target, named after it, with the
// mode of the regular file target if it exists (else a new file's mode);
// null when it cannot.
FILE* CreateTemporaryBeside(const std::string& target, std::string& temporary);
// Writes the file's bytes to the disk; false when they cannot be.
bool FlushToDisk(FILE* file);
// Renames temporary onto target; false, with target left as it was, when
// it cannot.
bool ReplaceWith(const std::string& temporary, const std::string& target);

// One resource of a program file as the tools list it.
struct CProgramResource {
    std::string m_type;  // as FindResourceA takes it: a string or "#n"
    std::string m_name;
    bool m_readable = false;  // whether its bytes lie in the file
    std::vector<uint8_t> m_head;  // its first bytes (up to 12)
};

// The program file's module, opened as data, shared by every resource of it
// named on the command line; null when path is no program file.
std::shared_ptr<void> OpenProgramModule(const char* path);

// The resources of the program file at path, in the file's order (those
// whose bytes lie past the end of a file cut short last); false when it is
// no program file.
bool ListProgramResources(const char* path, std::vector<CProgramResource>& resources);

// Makes the engine's next device the one that judges formats as the output
// device does, with no sound card needed where the system has one such.
void SelectJudgingDevice();

// Whether this build renders offline (--render); if so, the engine's next
// device is the offline renderer at rate, 16-bit stereo, after
// SelectRenderDevice, and RenderFrames fills out with frames of it.
bool RenderAvailable();
void SelectRenderDevice(DWORD rate);
bool RenderFrames(IOrvane* engine, int16_t* out, DWORD frames);

#endif
