/*
 * Turns a UTF-8 path into UTF-16 with backslashes for slashes.
 */
#include "app/win32/wide_text.h"

#include <algorithm>

std::wstring ShownPath(const std::string& path)
{
    std::wstring shown = Wide(path);
    std::replace(shown.begin(), shown.end(), L'/', L'\\');
    return shown;
}
