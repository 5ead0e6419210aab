/*
 * Converts test paths to UTF-16 with backslashes, for the Windows W functions.
 */
#include "support/win32/wide.h"

#include <windows.h>

#include <algorithm>

namespace TestSupport {

std::wstring WidePath(const std::string& path)
{
    std::wstring wide = Wide(path);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    return wide;
}

}  // namespace TestSupport
