// The Windows C runtime functions Orvane uses, over the C library.
#include <io.h>
#include <windows.h>

#include <errno.h>

extern "C" errno_t fopen_s(FILE** stream, const char* path, const char* mode)
{
    if (stream == nullptr)
        return EINVAL;
    *stream = nullptr;
    if (path == nullptr || mode == nullptr)
        return EINVAL;
    *stream = fopen(path, mode);
    return *stream != nullptr ? 0 : errno;
}

// Writes at most min(count, bufferSize - 1) characters and always terminates
// the buffer. Returns the number of characters written, or -1 when the text
// was cut (as the runtime does for _TRUNCATE) or the arguments are invalid.
extern "C" int _vsnprintf_s(char* buffer, size_t bufferSize, size_t count, const char* format, va_list args)
{
    if (buffer == nullptr || bufferSize == 0 || format == nullptr)
        return -1;
    size_t limit = count < bufferSize - 1 ? count + 1 : bufferSize;
    int wanted = vsnprintf(buffer, limit, format, args);
    if (wanted < 0) {
        buffer[0] = '\0';
        return -1;
    }
    if (static_cast<size_t>(wanted) >= limit)
        return -1;
    return wanted;
}

extern "C" int _fileno(FILE* stream)
{
    return stream != nullptr ? fileno(stream) : -1;
}

extern "C" intptr_t _get_osfhandle(int descriptor)
{
    return descriptor >= 0 ? intptr_t(descriptor) : -1;
}
