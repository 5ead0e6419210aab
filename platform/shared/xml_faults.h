// The faults ParseXml reports, in words both systems share, so that one
// document gets the same sentence on Linux and on Windows.
#pragma once

#include "platform/platform.h"

#include <string>

namespace Platform {

// Elements may nest this deep; one more is a fault.
constexpr int kXmlDepthLimit = 1000;

// The kinds of fault the parsers' own codes are mapped to.
enum class TXmlFault {
    NotWellFormed,  // a character or token where none may stand
    TagNotClosed,   // with the innermost open element's name
    NoElement,      // no root element
    TextAfterRoot,  // a second root, or text after the root's end
    AttributeTwice,
    UndeclaredEntity,  // with the entity's name when known
    EntityRefersToItself,
    EntityExpansionBound,
    ExternalEntityInAttribute,
    BadCharacterReference,
    UndeclaredPrefix,
    EncodingContradicted,  // the declaration names another encoding than the bytes hold
    UnknownEncoding,
    CutShort,  // the document ends inside markup
    TooDeep,
    ParserMissing  // Windows: XmlLite cannot be loaded
};

// The sentence for a fault; `name` is put in where the fault names something
// and is not empty.
std::string XmlFaultText(TXmlFault fault, const std::string& name = std::string());

// A result saying the document is not well-formed at this place.
TXmlResult XmlFaultAt(TXmlFault fault, int line, int column, const std::string& name = std::string());

// The name of the entity whose reference holds the place `line`, `column`
// (1-based, columns counted in characters) of `document`, or ends just before
// it: "&nbsp;" gives "nbsp". The document is read in its encoding (UTF-16 when
// it begins with a UTF-16 BOM, else UTF-8). Empty when no reference is there.
std::string EntityNameAt(std::string_view document, int line, int column);

}  // namespace Platform
