// How the file system tells names apart, and which names it keeps.
#include "platform/win32/internal.h"

#include <cctype>
#include <cstring>

namespace Platform {

namespace {

// The characters that no name may hold besides the control characters; "/"
// never reaches here, being the separator.
constexpr char kForbidden[] = ":<>\"|?*\\";

// The devices whose names every folder holds, whatever follows a dot.
bool IsDeviceName(const std::string& part)
{
    // The base name is what comes before the first dot, spaces at its end
    // aside ("CON .txt" is CON too).
    std::string base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '1' &&
           base[3] <= '9';
}

}  // namespace

std::string CollisionKey(const std::string& name)
{
    // The file system compares names by their upper case, code unit by code
    // unit, the same in every locale.
    const std::wstring wide = Win32::Wide(name);
    if (wide.empty())
        return name;
    const int size = static_cast<int>(wide.size());
    std::wstring upper(wide.size(), L'\0');
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), size, upper.data(), size, nullptr, nullptr,
                      0) != size)
        return name;
    return Win32::Utf8(upper);
}

std::string NameProblem(const std::string& part)
{
    for (char c : part) {
        if (c > 0 && c < 32)
            return "holds a control character";
        if (c != '\0' && std::strchr(kForbidden, c))
            return std::string("holds the character \"") + c + "\"";
    }
    if (IsDeviceName(part))
        return "is the name of a device";
    if (!part.empty() && (part.back() == '.' || part.back() == ' '))
        return "ends with a dot or a space";
    return "";
}

}  // namespace Platform
