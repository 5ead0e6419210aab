// Text and paths between this program's form (UTF-8, "/") and the system's
// (UTF-16, "\", the "\\?\" prefix).
#include "platform/win32/internal.h"

#include <vector>

namespace Platform {

std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8(const wchar_t* text, std::size_t length)
{
    if (length == 0)
        return {};
    const int size = static_cast<int>(length);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, size, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

}  // namespace Platform

namespace Platform::Win32 {

namespace {

const std::wstring kLongPrefix = L"\\\\?\\";
const std::wstring kLongUncPrefix = L"\\\\?\\UNC\\";

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool StartsWith(const std::wstring& text, const std::wstring& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// The absolute form that the system gives `path` (the current folder, the
// current folder of a drive, the current drive's root).
std::wstring FullPathOf(const std::wstring& path)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return {};
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    full.resize(length < size ? length : 0);
    return full;
}

// `rest`'s parts below `root` (which ends with "\"), with "." and empty parts
// dropped and ".." taking one part back but never past the root. Done here
// rather than by GetFullPathNameW, which would also cut trailing dots and
// spaces off the names.
std::wstring Joined(std::wstring root, const std::wstring& rest)
{
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = start;
        while (end < rest.size() && !IsSeparator(rest[end]))
            ++end;
        const std::wstring part = rest.substr(start, end - start);
        if (part == L"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != L".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            root += L'\\';
        root += parts[i];
    }
    if (!parts.empty() && IsSeparator(rest.back()))
        root += L'\\';
    return root;
}

// Splits an absolute path ("C:\x" or "\\server\share\x") into the prefixed
// root that ".." cannot leave and the rest; false for any other form.
bool SplitAbsolute(const std::wstring& path, std::wstring& root, std::wstring& rest)
{
    if (path.size() >= 3 && path[1] == L':' && IsSeparator(path[2])) {
        root = kLongPrefix + path.substr(0, 2) + L'\\';
        rest = path.substr(3);
        return true;
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // Server and share form the root.
        std::size_t end = 2;
        for (int part = 0; part < 2; ++part) {
            while (end < path.size() && !IsSeparator(path[end]))
                ++end;
            if (part == 0 && end < path.size())
                ++end;
        }
        std::wstring share = path.substr(2, end - 2);
        for (wchar_t& c : share)
            if (c == L'/')
                c = L'\\';
        root = kLongUncPrefix + share + L'\\';
        rest = end < path.size() ? path.substr(end + 1) : std::wstring();
        return true;
    }
    return false;
}

// The part of a relative path that names where it starts ("C:" of "C:x",
// "\" of "\x", "." of "x"), and its length in `path`.
std::wstring StartOfRelative(const std::wstring& path, std::size_t& length)
{
    if (path.size() >= 2 && path[1] == L':') {
        length = 2;
        return path.substr(0, 2);
    }
    if (!path.empty() && IsSeparator(path[0])) {
        length = 1;
        return L"\\";
    }
    length = 0;
    return L".";
}

}  // namespace

std::wstring SystemPath(const std::string& path)
{
    std::wstring wide = Wide(path);
    if (wide.empty())
        return wide;
    // Already in the system's own form (the long prefix, a device): as it is.
    if (StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\") || StartsWith(wide, L"\\??\\"))
        return wide;
    std::wstring root;
    std::wstring rest;
    if (SplitAbsolute(wide, root, rest))
        return Joined(root, rest);
    std::size_t startLength = 0;
    const std::wstring base = FullPathOf(StartOfRelative(wide, startLength));
    if (base.empty() || !SplitAbsolute(base, root, rest))
        return {};
    if (!rest.empty() && !IsSeparator(rest.back()))
        rest += L'\\';
    return Joined(root, rest + wide.substr(startLength));
}

std::string ProgramPath(const std::wstring& path)
{
    std::wstring plain;
    if (StartsWith(path, kLongUncPrefix))
        plain = L"\\\\" + path.substr(kLongUncPrefix.size());
    else if (StartsWith(path, kLongPrefix))
        plain = path.substr(kLongPrefix.size());
    else
        plain = path;
    return PathFromOutside(Utf8(plain));
}

std::string FolderPartOf(const std::string& path)
{
    const std::string folder = Platform::FolderPartOf(path);
    return folder.size() == 2 && folder[1] == ':' ? folder + "/" : folder;
}

std::string WithoutSlash(std::string path)
{
    while (path.size() > 1 && path.size() > RootLength(path) && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace Platform::Win32
