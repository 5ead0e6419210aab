#include "platform/shared/file_uri.h"

#include "platform/platform.h"

#include <cstring>

namespace Platform::Uris {

namespace {

// The characters that stand for themselves in a URI's path: the unreserved
// ones and the delimiters that have no meaning inside a path.
bool StaysAsItIs(unsigned char c)
{
    // strchr also finds the string's closing zero, so a zero byte must be ruled out first.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("-_.!~*'()/&=:@+$,", c) != nullptr);
}

// Only `text` is lowered, so `start` must be given in lower case.
bool StartsWithIgnoringCase(const std::string& text, const std::string& start)
{
    if (text.size() < start.size())
        return false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != start[i])
            return false;
    }
    return true;
}

}  // namespace

std::string FileUriOfPath(const std::string& path)
{
    static const char digits[] = "0123456789ABCDEF";
    // The path must not be empty, as front() needs a character. "C:/a" brings no leading slash, so
    // the third one is added here.
    std::string uri = path.front() == '/' ? "file://" : "file:///";
    for (const char c : path) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (StaysAsItIs(byte)) {
            uri += c;
        } else {
            uri += '%';
            uri += digits[byte >> 4];
            uri += digits[byte & 0x0F];
        }
    }
    return uri;
}

bool PathOfFileUri(const std::string& uri, std::string& path)
{
    const std::string scheme = "file://";
    if (!StartsWithIgnoringCase(uri, scheme))
        return false;
    const std::size_t slash = uri.find('/', scheme.size());
    if (slash == std::string::npos)
        return false;
    const std::string host = uri.substr(scheme.size(), slash - scheme.size());
    // The size test turns the prefix test into a whole match, so "localhost.net" is refused.
    if (!host.empty() && !(host.size() == 9 && StartsWithIgnoringCase(host, "localhost")))
        return false;
    path.clear();
    for (std::size_t i = slash; i < uri.size(); ++i) {
        const char c = uri[i];
        if (c == '?' || c == '#')
            return false;
        if (c != '%') {
            path += c;
            continue;
        }
        const int byte = PercentEscapeAt(uri, i);
        // This covers a malformed escape (-1) and a zero byte. An encoded slash would otherwise
        // become a folder separator. On failure `path` may hold the part decoded so far.
        if (byte <= 0 || byte == '/')
            return false;
        path += static_cast<char>(byte);
        // Skips the two digits; the loop's own step passes the "%".
        i += 2;
    }
    return true;
}

}  // namespace Platform::Uris

namespace Platform {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

int PercentEscapeAt(const std::string& text, std::size_t at)
{
    // Both digits must lie inside the text: "%20" at 0 needs index 2, below size 3.
    if (at + 2 >= text.size() || text[at] != '%')
        return -1;
    const int high = HexValue(text[at + 1]);
    const int low = HexValue(text[at + 2]);
    // "%2F" gives 2 * 16 + 15 = 47; a result is -1 or 0 to 255.
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace Platform
