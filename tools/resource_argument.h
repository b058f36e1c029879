// The tools' way of naming one resource of a Windows program's file on the
// command line: FILE:TYPE/NAME, e.g. game.exe:WAVE/CLICK or
// sounds.dll:#10/#300 (a numeric type or name written "#n").
#ifndef ORVANE_RESOURCE_ARGUMENT_H
#define ORVANE_RESOURCE_ARGUMENT_H

#include <string>

struct CResourceArgument {
    std::string m_file;
    std::string m_type;
    std::string m_name;
};

// Splits at the last ':' and then at the first '/' after it; false unless
// FILE, TYPE and NAME are all non-empty. A tool tries the argument as a
// plain file first, so an existing file whose path reads this way is still
// played as a file.
inline bool ParseResourceArgument(const std::string& argument, CResourceArgument& parsed)
{
    const size_t colon = argument.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    const size_t slash = argument.find('/', colon + 1);
    if (slash == std::string::npos || slash == colon + 1 || slash + 1 == argument.size())
        return false;
    parsed.m_file = argument.substr(0, colon);
    parsed.m_type = argument.substr(colon + 1, slash - colon - 1);
    parsed.m_name = argument.substr(slash + 1);
    return true;
}

#endif
