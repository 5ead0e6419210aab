// The program's arguments, which Windows gives as UTF-16, and its console.
#include "platform/win32/internal.h"

#include <shellapi.h>

namespace Platform {

std::vector<std::string> ProgramArguments(int, char**)
{
    // argv holds the command line in the ANSI code page, which loses every
    // character outside it: the wide command line is taken instead.
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(Win32::Utf8(wide[i], wcslen(wide[i])));
    LocalFree(wide);
    return arguments;
}

void UseUtf8Console()
{
    SetConsoleOutputCP(CP_UTF8);
}

}  // namespace Platform
