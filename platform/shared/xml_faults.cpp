// The words of ParseXml's faults, and the entity a fault points at.
#include "platform/shared/xml_faults.h"

#include <algorithm>
#include <cstdint>

namespace Platform {

namespace {

// `text` with the first "%s" replaced by "\"name\"", or by nothing (and the
// space before it) when the name is unknown.
std::string WithName(const std::string& text, const std::string& name)
{
    const std::size_t at = text.find("%s");
    if (at == std::string::npos)
        return text;
    if (name.empty())
        return text.substr(0, at - 1) + text.substr(at + 2);
    return text.substr(0, at) + "\"" + name + "\"" + text.substr(at + 2);
}

// Reads a document character by character in its encoding.
class TCharReader {
public:
    explicit TCharReader(std::string_view document) : Text(document)
    {
        if (Text.size() >= 2 && std::uint8_t(Text[0]) == 0xFF && std::uint8_t(Text[1]) == 0xFE)
            Width = 2, BigEndian = false, At = 2;
        else if (Text.size() >= 2 && std::uint8_t(Text[0]) == 0xFE && std::uint8_t(Text[1]) == 0xFF)
            Width = 2, BigEndian = true, At = 2;
        else if (Text.size() >= 3 && Text.substr(0, 3) == "\xEF\xBB\xBF")
            At = 3;
    }

    bool AtEnd() const { return At + Width > Text.size(); }

    // The next character's code (a UTF-16 unit, or a UTF-8 lead byte's
    // character with its continuation bytes skipped), and moves past it.
    std::uint32_t Next()
    {
        if (Width == 2) {
            const std::uint8_t a = std::uint8_t(Text[At]), b = std::uint8_t(Text[At + 1]);
            At += 2;
            return BigEndian ? (a << 8 | b) : (b << 8 | a);
        }
        const std::uint8_t lead = std::uint8_t(Text[At++]);
        while (At < Text.size() && (std::uint8_t(Text[At]) & 0xC0) == 0x80)
            ++At;
        return lead;
    }

private:
    std::string_view Text;
    std::size_t At = 0;
    std::size_t Width = 1;
    bool BigEndian = false;
};

// The characters of line `line` (1-based), each an ASCII code or a larger
// value for anything else; a line ends at LF, CR or CR LF.
std::u32string LineOf(std::string_view document, int line)
{
    TCharReader reader(document);
    std::u32string text;
    int current = 1;
    bool afterCr = false;
    while (!reader.AtEnd() && current <= line) {
        const std::uint32_t c = reader.Next();
        if (c == '\n' && afterCr) {
            afterCr = false;
            continue;
        }
        afterCr = c == '\r';
        if (c == '\n' || c == '\r')
            ++current;
        else if (current == line)
            text.push_back(c < 0x80 ? c : 0x100);
    }
    return text;
}

bool IsNameCharacter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':';
}

}  // namespace

std::string XmlFaultText(TXmlFault fault, const std::string& name)
{
    switch (fault) {
    case TXmlFault::NotWellFormed: return "the text is not well-formed XML";
    case TXmlFault::TagNotClosed: return WithName("the tag %s is not closed", name);
    case TXmlFault::NoElement: return "the document holds no element";
    case TXmlFault::TextAfterRoot: return "something follows the end of the root element";
    case TXmlFault::AttributeTwice: return "an attribute is given twice";
    case TXmlFault::UndeclaredEntity: return WithName("an undeclared entity %s", name);
    case TXmlFault::EntityRefersToItself: return "an entity refers to itself";
    case TXmlFault::EntityExpansionBound: return "the entities expand past the bound this tool allows";
    case TXmlFault::ExternalEntityInAttribute: return "an attribute refers to an external entity";
    case TXmlFault::BadCharacterReference: return "a character reference names a character XML does not allow";
    case TXmlFault::UndeclaredPrefix: return "a namespace prefix is used without being declared";
    case TXmlFault::EncodingContradicted: return "the encoding declaration names another encoding than the bytes hold";
    case TXmlFault::UnknownEncoding: return "the document's encoding is not one this tool reads";
    case TXmlFault::CutShort: return "the document ends inside a tag";
    case TXmlFault::TooDeep: return "the elements nest deeper than 1,000";
    case TXmlFault::ParserMissing: return "XmlLite cannot be loaded";
    }
    return "the text is not well-formed XML";
}

TXmlResult XmlFaultAt(TXmlFault fault, int line, int column, const std::string& name)
{
    TXmlResult result;
    result.Line = line;
    result.Column = column;
    result.Problem = XmlFaultText(fault, name);
    return result;
}

std::string EntityNameAt(std::string_view document, int line, int column)
{
    const std::u32string text = LineOf(document, line);
    if (column < 1 || text.empty())
        return std::string();
    std::size_t amp = std::min<std::size_t>(std::size_t(column) - 1, text.size() - 1);
    const auto inReference = [&](std::size_t i) { return IsNameCharacter(text[i]) || text[i] == ';'; };
    if (amp > 0 && text[amp] != '&' && !inReference(amp))
        --amp;  // the place just after the reference
    while (amp > 0 && text[amp] != '&' && inReference(amp))
        --amp;
    if (text[amp] != '&')
        return std::string();
    std::string name;
    for (std::size_t i = amp + 1; i < text.size() && IsNameCharacter(text[i]); ++i)
        name.push_back(char(text[i]));
    return name;
}

}  // namespace Platform
