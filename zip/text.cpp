#include "zip/text.h"

#include "platform/platform.h"

std::int32_t Max(std::int32_t a, std::int32_t b) { return a > b ? a : b; }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void AddBackslash(std::string& s)
{
    if (!s.empty() && s.back() != '/') s += '/';
}

std::string CopyTail(const std::string& s, std::size_t from)
{
    if (from == 0 || from > s.size()) return from == 0 ? s : std::string();
    return s.substr(from - 1);
}

std::string FileNamePart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractExtension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::string();
    return path.substr(dot);
}

bool HasExtension(const std::string& path, const std::string& ext)
{
    return Platform::SameText(ExtractExtension(path), ext);
}
