// The state of an open file, and the loader's plain read of it.
#include "file_state.h"

#include <io.h>

// On failure *state is left untouched, since it is assigned only after both calls have succeeded.
bool ReadFileState(FILE* file, CFileState* state)
{
    BY_HANDLE_FILE_INFORMATION info;
    const intptr_t handle = _get_osfhandle(_fileno(file));
    if (handle == -1 || !GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle), &info))
        return false;
    *state = {info.dwVolumeSerialNumber,
              {info.nFileIndexHigh, info.nFileIndexLow},
              {info.nFileSizeHigh, info.nFileSizeLow},
              info.ftLastWriteTime};
    return true;
}

// Size alone would miss a file overwritten at equal length; the last write time is compared for
// that. ReadHeldRest asks this after each piece and stops at the first difference.
bool SameState(const CFileState& a, const CFileState& b)
{
    return a.m_volume == b.m_volume && a.m_index[0] == b.m_index[0] && a.m_index[1] == b.m_index[1] &&
           a.m_size[0] == b.m_size[0] && a.m_size[1] == b.m_size[1] &&
           a.m_written.dwLowDateTime == b.m_written.dwLowDateTime &&
           a.m_written.dwHighDateTime == b.m_written.dwHighDateTime;
}

size_t ReadFromFile(FILE* file, BYTE* bytes, size_t count)
{
    // A file, not memory, with size 0: no cut is set, as ReadShownBytes also takes it. Items of
    // one byte make the returned count bytes.
    SoundSource view = {file, 0, 0, 0};
    return SourceRead(bytes, 1, count, &view);
}
