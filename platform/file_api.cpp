// Windows file calls over POSIX descriptors. A HANDLE holds the descriptor.
#include <windows.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int DescriptorOf(HANDLE file)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(file));
}

bool IsOpenHandle(HANDLE file)
{
    return file != INVALID_HANDLE_VALUE && DescriptorOf(file) >= 0;
}

}  // namespace

extern "C" HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation,
                              DWORD, HANDLE)
{
    if (path == nullptr || access != GENERIC_READ || creation != OPEN_EXISTING)
        return INVALID_HANDLE_VALUE;
    int fd;
    do {
        fd = open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    // Windows refuses to open a directory this way; so do we.
    struct stat info;
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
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

extern "C" BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD countRead, LPOVERLAPPED)
{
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
    if (countRead != nullptr)
        *countRead = static_cast<DWORD>(got);
    return TRUE;
}

extern "C" BOOL CloseHandle(HANDLE file)
{
    if (!IsOpenHandle(file))
        return FALSE;
    return close(DescriptorOf(file)) == 0 ? TRUE : FALSE;
}
