// Starting programs, detached and without a shell.
//
// A Windows program gets one command line and splits it itself; every
// argument is written so that the splitting rules of CommandLineToArgvW (and
// of the C runtime) give it back unchanged.
#include "platform/win32/internal.h"
#include "platform/win32/shell_path.h"

namespace Platform {

namespace {

// The executable that `program` names: itself when it holds a "/", else
// the one the system's search finds (the program's folder, the system
// folders, the current folder, then PATH; ".exe" added when it has no
// extension); empty when there is none.
std::wstring ExecutableFor(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return Win32::SystemPath(program);
    const std::wstring name = Win32::Wide(program);
    std::wstring found(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            SearchPathW(nullptr, name.c_str(), L".exe", static_cast<DWORD>(found.size()), found.data(), nullptr);
        if (length == 0)
            return {};
        if (length < found.size()) {
            found.resize(length);
            return found;
        }
        found.resize(length);
    }
}

}  // namespace

// `argument` quoted for a command line: in double quotes, a quote inside
// escaped with a backslash, and the backslashes just before a quote (one
// inside or the closing one) doubled; other backslashes stay single.
std::wstring Win32::QuotedArgument(const std::wstring& argument)
{
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            backslashes = backslashes * 2 + 1;
        quoted.append(backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    const std::wstring executable = Win32::ShellPath(ExecutableFor(program));
    if (executable.empty()) {
        if (GetLastError() == ERROR_SUCCESS)
            SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::wstring commandLine = Win32::QuotedArgument(executable);
    for (const std::string& argument : arguments)
        commandLine += L" " + Win32::QuotedArgument(Win32::Wide(argument));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    // No console of ours (a graphical editor needs none, and closing our
    // console must not end it), a process group of its own (our Ctrl+C never
    // reaches it), no handle of ours inherited.
    const DWORD flags = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT;
    if (!CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                        &startup, &started))
        return false;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

}  // namespace Platform
