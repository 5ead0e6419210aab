// A program that only records how it was started, for the tests: it appends
// to the log that "<its own path>.log-path" names one line with its argument
// count and one line per argument (UTF-8), in one write, so that starts at
// the same time do not mix their lines.
#include "support/win32/wide.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

using TestSupport::Utf8;
using TestSupport::Wide;

std::string ReadWhole(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string text;
    char buffer[4096];
    DWORD count = 0;
    while (file != INVALID_HANDLE_VALUE && ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0)
        text.append(buffer, count);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return text;
}

}  // namespace

int main()
{
    wchar_t self[32768];
    const DWORD length = GetModuleFileNameW(nullptr, self, 32768);
    if (length == 0 || length >= 32768)
        return 2;
    const std::wstring log = Wide(ReadWhole(std::wstring(self, length) + L".log-path"));

    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return 2;
    std::string record = std::to_string(count - 1) + "\n";
    for (int i = 1; i < count; ++i)
        record += Utf8(arguments[i]) + "\n";
    LocalFree(arguments);

    const HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 2;
    DWORD written = 0;
    const bool whole = WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr) &&
                       written == record.size();
    CloseHandle(file);
    return whole ? 0 : 2;
}
