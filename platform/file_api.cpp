// Windows file calls over POSIX descriptors. A HANDLE holds the descriptor.
#include "thread_handles.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int DescriptorOf(HANDLE file)
{
    // Goes through intptr_t because a pointer may be wider than int. INVALID_HANDLE_VALUE comes
    // out as -1.
    return static_cast<int>(reinterpret_cast<intptr_t>(file));
}

// Looks at the value alone: a descriptor closed earlier still passes here and fails in the system
// call that follows.
bool IsOpenHandle(HANDLE file)
{
    return file != INVALID_HANDLE_VALUE && DescriptorOf(file) >= 0;
}

// Windows refuses to open a directory this way; a FIFO without a writer or a
// terminal would block the host's thread inside a play. Opened without
// blocking, anything but a regular file is refused.
int OpenRegularFile(const char* path)
{
    int fd;
    do {
        // O_NOCTTY keeps a terminal from becoming the process's controlling one, and O_CLOEXEC
        // keeps the descriptor out of programs the host executes.
        fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat info;
    const int flags = fcntl(fd, F_GETFL);
    // Judges the descriptor, not the path, so the file tested is the one opened even if the path
    // is replaced meanwhile. Only O_NONBLOCK is then cleared; the other status flags stay.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

extern "C" HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation,
                              DWORD, HANDLE)
{
    if (path == nullptr || access != GENERIC_READ || creation != OPEN_EXISTING)
        return INVALID_HANDLE_VALUE;
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    // The caller owns the descriptor from here until CloseHandle.
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
}

extern "C" BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size)
{
    struct stat info;
    if (size == nullptr || !IsOpenHandle(file) || fstat(DescriptorOf(file), &info) != 0)
        return FALSE;
    size->QuadPart = static_cast<int64_t>(info.st_size);
    return TRUE;
}

extern "C" BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information)
{
    struct stat info;
    if (information == nullptr || !IsOpenHandle(file) || fstat(DescriptorOf(file), &info) != 0)
        return FALSE;
    *information = {};
    const uint64_t size = uint64_t(info.st_size);
    const uint64_t inode = uint64_t(info.st_ino);
    // 100 ns steps since 1601, as Windows counts them.
    const uint64_t written = (uint64_t(info.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
                             uint64_t(info.st_mtim.tv_nsec) / 100;
    information->dwFileAttributes = 0x80;  // FILE_ATTRIBUTE_NORMAL
    information->ftLastWriteTime = {DWORD(written), DWORD(written >> 32)};
    information->dwVolumeSerialNumber = DWORD(info.st_dev);
    // A size of 5368709120 bytes (0x140000000) gives 1 here and 0x40000000 in the low half.
    information->nFileSizeHigh = DWORD(size >> 32);
    information->nFileSizeLow = DWORD(size);
    information->nNumberOfLinks = DWORD(info.st_nlink);
    information->nFileIndexHigh = DWORD(inode >> 32);
    information->nFileIndexLow = DWORD(inode);
    return TRUE;
}

extern "C" BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD countRead, LPOVERLAPPED)
{
    // Cleared before any check, so a failed read reports 0 bytes.
    if (countRead != nullptr)
        *countRead = 0;
    if (!IsOpenHandle(file) || (buffer == nullptr && count > 0))
        return FALSE;
    ssize_t got;
    do {
        got = read(DescriptorOf(file), buffer, count);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        return FALSE;
    // May be less than count; at the end of the file it is 0 and the call still succeeds.
    if (countRead != nullptr)
        *countRead = static_cast<DWORD>(got);
    return TRUE;
}

extern "C" BOOL CloseHandle(HANDLE file)
{
    // Must come first: the descriptor test below sees only the value cut to an int, so a thread's
    // handle could pass it and close an unrelated descriptor.
    if (CloseThreadHandle(file))
        return TRUE;
    if (!IsOpenHandle(file))
        return FALSE;
    // Not retried on EINTR, unlike open and read: Linux has freed the descriptor by then, and a
    // second close could hit one another thread just opened.
    return close(DescriptorOf(file)) == 0 ? TRUE : FALSE;
}
