// The tools' system side on Windows (see tool_system.h): the C runtime's
// files, program files opened as data by the system's loader, and the
// system's DirectSound for judging. The engine renders offline only on the
// Linux build's loopback device, so this build has no --render.
#include "tools/tool_system.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

namespace {

// The kind is one value within the _S_IFMT bits, so the permission bits are masked off and the
// rest compared for equality.
const char* KindOf(unsigned short mode)
{
    if ((mode & _S_IFMT) == _S_IFDIR)
        return "a directory";
    if ((mode & _S_IFMT) == _S_IFCHR)
        return "a device";
    if ((mode & _S_IFMT) == _S_IFIFO)
        return "a pipe";
    return "not a regular file";
}

// A numbered type or name is not an address but a small integer in the pointer's place, so it must
// be recognized before it is read as text. The number 10 becomes "#10", a form FindResourceA
// accepts.
std::string ResourceText(const char* value)
{
    if (IS_INTRESOURCE(value))
        return "#" + std::to_string(unsigned(reinterpret_cast<uintptr_t>(value)));
    return value;
}

// What the two callbacks work on, passed to them as a LONG_PTR. It lives on ListProgramResources'
// stack, which is enough because the enumerations finish before they return.
struct CListing {
    HMODULE m_module;
    std::vector<CProgramResource>* m_resources;
    std::vector<std::string> m_types;
};

// Keeps a copy of the text, since the type pointer is good only during the call. TRUE asks for the
// next type.
BOOL CALLBACK OnType(HMODULE, LPSTR type, LONG_PTR context)
{
    reinterpret_cast<CListing*>(context)->m_types.push_back(ResourceText(type));
    return TRUE;
}

BOOL CALLBACK OnName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR context)
{
    auto* listing = reinterpret_cast<CListing*>(context);
    CProgramResource resource{ResourceText(type), ResourceText(name), false, {}};
    // Looks the resource up with the system's own type and name values, not with the text made for
    // the list.
    HRSRC found = FindResourceA(module, name, type);
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const auto* bytes = loaded != nullptr ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
    // A resource that cannot be loaded is still listed, with m_readable false and an empty head.
    if (bytes != nullptr) {
        resource.m_readable = true;
        const DWORD size = SizeofResource(module, found);
        // Copies at most 12 bytes, so the list keeps nothing that points into the module.
        resource.m_head.assign(bytes, bytes + (size < 12 ? size : 12));
    }
    listing->m_resources->push_back(std::move(resource));
    return TRUE;
}

}  // namespace

std::string RegularFileProblem(const char* path)
{
    struct _stat64 info;
    // A path that cannot be examined is reported in the C runtime's words for errno.
    if (_stat64(path, &info) != 0)
        return strerror(errno);
    if ((info.st_mode & _S_IFMT) == _S_IFREG)
        return "";
    return std::string(KindOf(info.st_mode)) + ", not a sound file";
}

bool PathExists(const char* path)
{
    struct _stat64 info;
    return _stat64(path, &info) == 0;
}

bool OpenFileSize(FILE* file, uint64_t& size)
{
    const __int64 length = _filelengthi64(_fileno(file));
    // The runtime reports failure as -1; size is then left as it was.
    if (length < 0)
        return false;
    size = uint64_t(length);
    return true;
}

bool SeekFile(FILE* file, uint64_t offset)
{
    // The bound comes before the cast, because a larger offset would turn negative as __int64.
    return offset <= uint64_t(INT64_MAX) && _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

// An empty file gives 0 as well, so 0 does not prove that the file is missing.
uint64_t FileSizeAt(const char* path)
{
    struct _stat64 info;
    return _stat64(path, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG ? uint64_t(info.st_size) : 0;
}

bool SameFile(const char* a, const char* b)
{
    BY_HANDLE_FILE_INFORMATION info[2];
    const char* paths[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        // Asking for no access is enough to read a file's identity and avoids a clash with
        // programs that have it open. Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be
        // opened.
        HANDLE file = CreateFileA(paths[i], 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        const BOOL known = GetFileInformationByHandle(file, &info[i]);
        // Closed before the result is tested, so the early return leaks no handle.
        CloseHandle(file);
        if (!known)
            return false;
    }
    // A file index is unique only within its volume, and it comes in two halves, so all three
    // numbers must agree.
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

bool StandardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

void SleepMilliseconds(int milliseconds)
{
    Sleep(DWORD(milliseconds));
}

// The runtime's setter always overwrites, so the test for an existing value has to come first.
void SetEnvironmentDefault(const char* name, const char* value)
{
    if (getenv(name) == nullptr)
        _putenv_s(name, value);
}

// DirectSound prints nothing while it opens: there is nothing to silence.
int SilenceStandardError()
{
    // The same token that the Linux side returns when nothing was saved; RestoreStandardError here
    // ignores it.
    return -1;
}

void RestoreStandardError(int)
{
}

std::string ResolveRenderTarget(const std::string& path, std::string& target)
{
    target = path;
    struct _stat64 info;
    // A path that cannot be examined passes as a new file; if it cannot be created,
    // CreateTemporaryBeside fails instead.
    if (_stat64(path.c_str(), &info) != 0 || (info.st_mode & _S_IFMT) == _S_IFREG)
        return "";
    return std::string(KindOf(info.st_mode)) + ", not a regular file: --render writes regular files only";
}

FILE* CreateTemporaryBeside(const std::string& target, std::string& temporary)
{
    // Staying in the target's folder keeps both names on one volume, which ReplaceWith's move
    // needs because it does not allow a copy. "a.wav" gives "a.wav.XXXXXX" before the letters are
    // chosen.
    std::string name = target + ".XXXXXX";
    // The size passed includes the terminating null, hence the + 1. This call only picks a free
    // name and creates no file.
    if (_mktemp_s(&name[0], name.size() + 1) != 0)
        return nullptr;
    // _O_EXCL makes the open fail if another program took the name in the meantime. _O_BINARY
    // keeps line-feed bytes in the samples from being expanded.
    const int fd = _open(name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return nullptr;
    FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        // The descriptor is closed first because Windows does not remove a file that the runtime
        // still holds open.
        _close(fd);
        remove(name.c_str());
        return nullptr;
    }
    temporary = name;
    return file;
}

bool FlushToDisk(FILE* file)
{
    // _commit writes out only what the system has already received, so the stream's buffer is
    // flushed first.
    return fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

bool ReplaceWith(const std::string& temporary, const std::string& target)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when target exists; MOVEFILE_WRITE_THROUGH
    // waits until it is on the disk. The temporary file's stream must be closed before this call.
    return MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::shared_ptr<void> OpenProgramModule(const char* path)
{
    // As a data file the module is mapped without running its code or loading its imports, so a
    // program built for another processor opens too.
    HMODULE module = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr)
        return nullptr;
    return std::shared_ptr<void>(module, [](void* opened) { FreeLibrary(static_cast<HMODULE>(opened)); });
}

bool ListProgramResources(const char* path, std::vector<CProgramResource>& resources)
{
    // Held only until the return, so everything put in resources must be a copy.
    std::shared_ptr<void> module = OpenProgramModule(path);
    if (module == nullptr)
        return false;
    CListing listing{static_cast<HMODULE>(module.get()), &resources, {}};
    // The result is not tested: a program file without resources yields an empty list and still
    // returns true.
    EnumResourceTypesA(listing.m_module, OnType, reinterpret_cast<LONG_PTR>(&listing));
    // The types are gathered first and their names asked for afterwards, one type at a time, which
    // groups the list by type.
    for (const std::string& type : listing.m_types) {
        // For "#10", atoi starts after the '#' and gives 10.
        const char* name = type.c_str();
        // A numeric type is passed as the system made it, not as "#n" text.
        const char* asked = type[0] == '#' ? MAKEINTRESOURCEA(atoi(name + 1)) : name;
        EnumResourceNamesA(listing.m_module, asked, OnName, reinterpret_cast<LONG_PTR>(&listing));
    }
    return true;
}

void SelectJudgingDevice()
{
}

bool RenderAvailable()
{
    // Agrees with RenderFrames below, which fails without touching out.
    return false;
}

void SelectRenderDevice(DWORD)
{
}

bool RenderFrames(IOrvane*, int16_t*, DWORD)
{
    return false;
}
