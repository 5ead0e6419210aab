// Text between this program's UTF-8 and the UTF-16 that the Windows "W"
// functions take and give: for the Windows face, which talks to the system
// in UTF-16 itself. Defined by platform/win32/; Linux has no use for it.
#pragma once

#include <cstddef>
#include <string>

namespace Platform {

// UTF-8 to UTF-16. Invalid UTF-8 becomes U+FFFD.
std::wstring Wide(const std::string& text);
// UTF-16 (`length` units from `text`) to UTF-8.
std::string Utf8(const wchar_t* text, std::size_t length);
inline std::string Utf8(const std::wstring& text)
{
    return Utf8(text.data(), text.size());
}

}  // namespace Platform
