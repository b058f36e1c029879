// The tools' system side on Linux (see tool_system.h): POSIX files, the
// program files read by the platform's PE reader, and OpenAL Soft's
// loopback device for judging and rendering.
#include "tools/tool_system.h"

#include "platform/pe_module.h"

#include <orvane_loopback.h>
#include <orvane_module.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// The words carry their article because the callers put them at the start of a message. Both
// callers pass a mode from stat, which follows links, so a symbolic link is not a case here.
const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

}  // namespace

std::string RegularFileProblem(const char* path)
{
    struct stat info;
    // stat follows links, so a link to a regular file passes and a dangling one is reported as
    // missing. Permission to read the file is not tested.
    if (stat(path, &info) != 0)
        return strerror(errno);
    if (S_ISREG(info.st_mode))
        return "";
    return std::string(KindOf(info.st_mode)) + ", not a sound file";
}

// False also for a dangling link, or when a folder on the way may not be searched.
bool PathExists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0;
}

// Asks the descriptor, so the stream's position does not move. size is written only on success.
bool OpenFileSize(FILE* file, uint64_t& size)
{
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || info.st_size < 0)
        return false;
    size = uint64_t(info.st_size);
    return true;
}

bool SeekFile(FILE* file, uint64_t offset)
{
    // The bound comes before the cast: an offset of 2^63 or more would turn negative as off_t.
    // Seeking past the end succeeds, and it is the next read that comes back short.
    return offset <= uint64_t(INT64_MAX) && fseeko(file, off_t(offset), SEEK_SET) == 0;
}

uint64_t FileSizeAt(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode) ? uint64_t(info.st_size) : 0;
}

// An inode number is unique only within its device, so both are compared. If either path is
// missing the answer is false, even for the same text twice.
bool SameFile(const char* a, const char* b)
{
    struct stat first, second;
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool StandardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}

void SleepMilliseconds(int milliseconds)
{
    // usleep counts microseconds: 250 becomes 250000.
    usleep(useconds_t(milliseconds) * 1000);
}

void SetEnvironmentDefault(const char* name, const char* value)
{
    // The final 0 forbids overwriting, so a variable the user set to an empty value stays as well.
    setenv(name, value, 0);
}

int SilenceStandardError()
{
    // Text already buffered must go out first, or it would end up in /dev/null.
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    // Redirects only when the saved copy exists; otherwise there would be no way back and standard
    // error would stay lost.
    if (saved >= 0 && null >= 0)
        dup2(null, STDERR_FILENO);
    // dup2 made a descriptor of its own, so this one is no longer needed.
    if (null >= 0)
        close(null);
    return saved;
}

// Closes the token, so each may be used once. A negative token means nothing was redirected.
void RestoreStandardError(int token)
{
    if (token < 0)
        return;
    dup2(token, STDERR_FILENO);
    close(token);
}

std::string ResolveRenderTarget(const std::string& path, std::string& target)
{
    target = path;
    struct stat link;
    // lstat looks at the link itself, not at what it points to. A missing folder gives ENOENT as
    // well and passes here; it then fails in CreateTemporaryBeside.
    if (lstat(path.c_str(), &link) != 0)
        return errno == ENOENT ? "" : strerror(errno);  // a new file
    if (S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        // realpath needs every part of the path to exist, so a dangling link is refused here.
        if (realpath(path.c_str(), resolved) == nullptr)
            return std::string("a symbolic link whose target cannot be found (") + strerror(errno) + ")";
        // Renaming onto the link's own path would replace the link with a file.
        target = resolved;
    }
    struct stat info;
    if (stat(target.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return "";
    return std::string(KindOf(info.st_mode)) + ", not a regular file: --render writes regular files only";
}

FILE* CreateTemporaryBeside(const std::string& target, std::string& temporary)
{
    // The temporary file goes in the target's folder because rename cannot cross file systems.
    // "out/a.wav" gives "out/.a.wav.XXXXXX", and "a.wav" gives "./.a.wav.XXXXXX".
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "./" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string name = folder + "." + base + ".XXXXXX";
    // mkstemp writes the chosen letters over the X's in name and creates the file in the same
    // step, so no existing file is opened.
    const int fd = mkstemp(&name[0]);
    if (fd < 0)
        return nullptr;
    // The mode a new file gets, or the mode of the file it replaces.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so it is put back at once; it belongs to the whole
    // process.
    umask(mask);
    struct stat existing;
    const bool replaces = stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    // mkstemp gives access to the owner alone. With a mask of 022 a new file gets 0666 & ~022,
    // which is 0644.
    fchmod(fd, replaces ? existing.st_mode & 07777 : 0666 & ~mask);
    FILE* file = fdopen(fd, "wb");
    // The stream takes over the descriptor only on success, so here it must be closed and the file
    // removed by hand.
    if (file == nullptr) {
        close(fd);
        unlink(name.c_str());
        return nullptr;
    }
    temporary = name;
    return file;
}

bool FlushToDisk(FILE* file)
{
    // The order matters: fflush hands the stream's buffer to the kernel, and fsync puts on disk
    // only what the kernel has.
    return fflush(file) == 0 && fsync(fileno(file)) == 0;
}

bool ReplaceWith(const std::string& temporary, const std::string& target)
{
    // What came to stand at the target meanwhile is checked again: a rename
    // would put a plain file in place of a device or a FIFO.
    struct stat info;
    // lstat also refuses a symbolic link, so the target has to be the path that
    // ResolveRenderTarget gave.
    if (lstat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        // No system call failed here, so errno is set by hand for a caller that reports it.
        errno = EEXIST;
        return false;
    }
    return rename(temporary.c_str(), target.c_str()) == 0;
}

std::shared_ptr<void> OpenProgramModule(const char* path)
{
    HMODULE module = OrvaneOpenFileModule(path);
    if (module == nullptr)
        return nullptr;
    // The deleter travels with the pointer, so the module is destroyed when its last holder lets
    // go.
    return std::shared_ptr<void>(module, [](void* opened) { OrvaneDestroyModule(static_cast<HMODULE>(opened)); });
}

bool ListProgramResources(const char* path, std::vector<CProgramResource>& resources)
{
    std::unique_ptr<CPeResources> module = CPeResources::Open(path);
    if (module == nullptr)
        return false;
    for (const CPeResource& resource : module->Resources()) {
        CProgramResource listed{resource.m_type, resource.m_name, true, {}};
        CPeResource head = resource;
        // Shortening the copy's size makes Read fetch only the head, however large the resource
        // is.
        head.m_size = resource.m_size < 12 ? resource.m_size : 12;
        listed.m_readable = module->Read(head, listed.m_head);
        resources.push_back(std::move(listed));
    }
    // These are listed unread with an empty head; ListSoundResources keeps them because m_readable
    // is false.
    for (const CPeResource& resource : module->Outside())
        resources.push_back({resource.m_type, resource.m_name, false, {}});
    return true;
}

void SelectJudgingDevice()
{
    OrvaneSelectLoopback(44100, ORVANE_SAMPLES_FLOAT32);
}

bool RenderAvailable()
{
    return true;
}

void SelectRenderDevice(DWORD rate)
{
    OrvaneSelectLoopback(rate, ORVANE_SAMPLES_INT16);
}

bool RenderFrames(IOrvane* engine, int16_t* out, DWORD frames)
{
    return OrvaneRenderEngine(engine, out, frames) != 0;
}
