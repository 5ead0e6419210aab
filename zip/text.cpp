#include "zip/text.h"

#include "platform/platform.h"

std::int32_t Min(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
std::int32_t Max(std::int32_t a, std::int32_t b) { return a > b ? a : b; }

char LastChar(const std::string& s) { return s.back(); }

void RemoveLastChar(std::string& s) { s.pop_back(); }

void AddBackslash(std::string& s)
{
    if (!s.empty() && s.back() != '/') s += '/';
}

std::string ReplaceAll(const std::string& source, const std::string& find, const std::string& replace)
{
    if (find.empty()) return source;
    std::string result;
    result.reserve(source.size());
    std::size_t from = 0;
    for (std::size_t at = source.find(find); at != std::string::npos; at = source.find(find, from)) {
        result.append(source, from, at - from);
        result += replace;
        from = at + find.size();
    }
    result.append(source, from, std::string::npos);
    return result;
}

std::string CopyTail(const std::string& s, std::size_t from)
{
    if (from == 0 || from > s.size()) return from == 0 ? s : std::string();
    return s.substr(from - 1);
}

bool SamePath(const std::string& a, const std::string& b) { return Platform::SameText(a, b); }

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
