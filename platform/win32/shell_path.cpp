/*
 * Strips the long-path prefix by text comparison, once SystemPath has resolved a UTF-8 path.
 */
#include "platform/win32/shell_path.h"

#include "platform/win32/internal.h"

namespace Platform::Win32 {

std::wstring ShellPath(const std::wstring& systemPath)
{
    static const std::wstring prefix = L"\\\\?\\", uncPrefix = L"\\\\?\\UNC\\";
    // Counted with the prefix on: 257 characters plus its 4 make 261, so it stays.
    if (systemPath.size() >= MAX_PATH)
        return systemPath;
    // Tested before the shorter prefix, which matches too and would leave "UNC\server\share".
    if (systemPath.compare(0, uncPrefix.size(), uncPrefix) == 0)
        return L"\\\\" + systemPath.substr(uncPrefix.size());
    if (systemPath.compare(0, prefix.size(), prefix) == 0)
        return systemPath.substr(prefix.size());
    return systemPath;
}

std::wstring ShellPath(const std::string& path)
{
    return ShellPath(SystemPath(path));
}

}  // namespace Platform::Win32
