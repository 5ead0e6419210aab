/*
 * An href becomes a path in fixed steps: the fragment is cut, a scheme refused, the escapes
 * decoded, the result joined to the document's folder and its parts walked. The scheme is tested
 * before decoding, so an escaped colon does not make one.
 */
#include "check/hrefs.h"

#include "platform/platform.h"

#include <algorithm>
#include <vector>

namespace {

// `text` with each %XX replaced by its byte; none for a bad escape.
std::optional<std::string> PercentDecoded(const std::string& text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        const int byte = Platform::PercentEscapeAt(text, i);
        if (byte < 0)
            return std::nullopt;
        decoded += static_cast<char>(byte);
        // Skips the two hex digits; the loop's own step passes the "%".
        i += 2;
    }
    return decoded;
}

// True when the href begins with a URI scheme ("http:", "mailto:").
bool HasScheme(const std::string& href)
{
    const std::size_t colon = href.find(':');
    // A slash before the colon makes it part of a path, as in "a/b:c".
    if (colon == std::string::npos || colon == 0 || href.find('/') < colon)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = href[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // Digits and "+-." may not come first: "a1:" is a scheme, "1a:" is not.
        if (!letter && !(i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> ResolveHref(const std::string& documentPath, const std::string& href)
{
    const std::string reference = href.substr(0, href.find('#'));
    if (reference.empty() || HasScheme(reference))
        return std::nullopt;
    const std::optional<std::string> decoded = PercentDecoded(reference);
    if (!decoded)
        return std::nullopt;
    const std::size_t slash = documentPath.rfind('/');
    // decoded is not empty here, so front() is valid. A leading slash means the top of the book.
    const std::string joined = decoded->front() == '/'
                                   ? decoded->substr(1)
                                   : (slash == std::string::npos ? "" : documentPath.substr(0, slash + 1)) + *decoded;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // "OEBPS/../Images/a.png" pushes "OEBPS", drops it at "..", and ends as "Images/a.png". Empty
    // parts from doubled slashes vanish.
    while (start <= joined.size()) {
        const std::size_t end = std::min(joined.find('/', start), joined.size());
        const std::string part = joined.substr(start, end - start);
        if (part == "..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string path;
    for (const std::string& part : parts)
        path += (path.empty() ? "" : "/") + part;
    // Reached when no part is left, as for ".." read from "OEBPS/content.opf".
    if (path.empty())
        return std::nullopt;
    return path;
}
