/*
 * Stateless helpers that treat strings as bytes; Utf8SequenceLength does the decoding for
 * IsWellFormedUtf8 and QuotedName, which step through a text by the lengths it returns and take 0
 * as a malformed byte.
 */
#include "zip/text.h"

#include <cstdio>

#include "platform/platform.h"

std::int32_t Max(std::int32_t a, std::int32_t b)
{
    return a > b ? a : b;
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string CopyTail(const std::string& s, std::size_t from)
{
    // Position 0 counts as the start, so 0 and 1 both give the whole string; from 3, "abcde" gives
    // "cde".
    if (from == 0 || from > s.size())
        return from == 0 ? s : std::string();
    return s.substr(from - 1);
}

std::string ExtractExtension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    // In "a.b/c" the last dot belongs to a folder, so there is no extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return std::string();
    return path.substr(dot);
}

bool HasExtension(const std::string& path, const std::string& ext)
{
    return Platform::SameText(ExtractExtension(path), ext);
}

std::string GroupedNumber(std::uint64_t number)
{
    std::string digits = std::to_string(number);
    // Works from the right, so an insertion never shifts the positions still to come: 1234567
    // becomes "1234,567", then "1,234,567". Stopping at 3 avoids a leading comma.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

// `at` must lie inside `text`, as the lead byte is read without a check.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t more;
    std::uint32_t code;
    // The lowest code that needs this many bytes; anything below it was written longer than
    // necessary.
    std::uint32_t smallest;
    if ((lead & 0xE0) == 0xC0) {
        more = 1, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3, code = lead & 0x07, smallest = 0x10000;
    } else {
        // A continuation byte (80 to BF) or F8 and above cannot start a sequence.
        return 0;
    }
    if (text.size() - at - 1 < more)
        return 0;
    for (std::size_t i = 1; i <= more; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // C0 80, for instance, decodes to 0, which is below 0x80 and so refused.
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return more + 1;
}

bool IsWellFormedUtf8(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string QuotedName(const std::string& name)
{
    std::string quoted = "\"";
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = Utf8SequenceLength(name, at);
        const auto lead = static_cast<unsigned char>(name[at]);
        // A C1 control is the two bytes C2 80 to C2 9F.
        const bool control = lead < 0x20 || lead == 0x7F ||
                             (length == 2 && lead == 0xC2 && static_cast<unsigned char>(name[at + 1]) < 0xA0);
        if (length != 0 && !control) {
            quoted.append(name, at, length);
            at += length;
            continue;
        }
        // A malformed byte is escaped alone and decoding resumes at the next one; a control is
        // escaped whole, so C2 85 becomes "\xC2\x85".
        for (std::size_t i = 0; i < (length == 0 ? 1 : length); ++i, ++at) {
            // Room for the backslash, the x, two digits and the closing NUL.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(name[at]));
            quoted += escaped;
        }
    }
    return quoted + "\"";
}
