// ParseXml on libexpat.
//
// Expat reads no external entity or DTD here: parameter entities are never
// parsed and no external entity handler is set, so a reference to an
// external entity is skipped. Its amplification bound refuses billion laughs.
// Namespaces are processed (as every XML reader of a book does) with the
// prefixes kept, so names reach the caller as written.
#include "platform/shared/xml_faults.h"

// The library is built with DTD support (Debian's is); the header declares
// the calls about parameter entities and amplification only under this name.
// A library without it fails the link rather than parse unbounded.
#define XML_DTD 1
#include <expat.h>

#include <climits>
#include <memory>
#include <optional>

namespace Platform {

namespace {

// Between a namespace, a local name and a prefix in the names expat gives;
// a character XML never holds.
constexpr XML_Char kNamespaceSeparator = '\x01';

// Expat's amplification bound: its defaults, stated here so that they are
// known: a document's entities may expand to 100 times its size once they
// give more than 8 MiB.
constexpr float kMostAmplification = 100.0f;
constexpr unsigned long long kAmplificationThreshold = 8ull * 1024 * 1024;

struct TParserFree {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

// "uri\1local\1prefix" as "prefix:local", "uri\1local" and "local" as "local".
std::string QualifiedName(const XML_Char* expatName)
{
    const std::string name(expatName);
    const std::size_t first = name.find(kNamespaceSeparator);
    if (first == std::string::npos)
        return name;
    const std::size_t last = name.rfind(kNamespaceSeparator);
    if (last == first)
        return name.substr(first + 1);
    return name.substr(last + 1) + ":" + name.substr(first + 1, last - first - 1);
}

// One parse of one document.
class TExpatParse {
public:
    TExpatParse(std::string_view document, const std::function<void(const TXmlElement&)>& onElement);
    TXmlResult Run();

private:
    static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL OnEnd(void* self, const XML_Char* name);
    static void XMLCALL OnNamespace(void* self, const XML_Char* prefix, const XML_Char* uri);
    static void XMLCALL OnDoctype(void* self, const XML_Char* name, const XML_Char* systemId, const XML_Char* publicId,
                                  int hasInternalSubset);
    static void XMLCALL OnSkippedEntity(void* self, const XML_Char* name, int isParameterEntity);

    void Start(const XML_Char* name, const XML_Char** attributes);
    // Stops the parse with a fault of this code's own, at the current place.
    void Stop(TXmlFault fault, const std::string& name = std::string());
    TXmlResult ExpatFault() const;

    std::string_view Document;
    const std::function<void(const TXmlElement&)>& OnElement;
    std::unique_ptr<XML_ParserStruct, TParserFree> Parser;
    std::vector<std::string> Open;                                // the open elements' names, outermost first
    std::vector<std::pair<std::string, std::string>> Namespaces;  // declared for the next element
    bool ExternalDtd = false;
    std::optional<TXmlResult> OwnFault;
};

TExpatParse::TExpatParse(std::string_view document, const std::function<void(const TXmlElement&)>& onElement)
    : Document(document), OnElement(onElement), Parser(XML_ParserCreateNS(nullptr, kNamespaceSeparator))
{
    if (!Parser)
        throw EOutOfMemory();
    XML_Parser parser = Parser.get();
    XML_SetUserData(parser, this);
    XML_SetReturnNSTriplet(parser, XML_TRUE);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, kMostAmplification);
    XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, kAmplificationThreshold);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetStartNamespaceDeclHandler(parser, OnNamespace);
    XML_SetStartDoctypeDeclHandler(parser, OnDoctype);
    XML_SetSkippedEntityHandler(parser, OnSkippedEntity);
}

TXmlResult TExpatParse::Run()
{
    // Expat takes an int length: a larger document goes in pieces.
    std::string_view rest = Document;
    XML_Status status = XML_STATUS_OK;
    do {
        const std::size_t piece = std::min<std::size_t>(rest.size(), INT_MAX);
        const bool last = piece == rest.size();
        status = XML_Parse(Parser.get(), rest.data(), int(piece), last);
        rest.remove_prefix(piece);
        if (last)
            break;
    } while (status == XML_STATUS_OK);
    if (OwnFault)
        return *OwnFault;
    if (status != XML_STATUS_OK)
        return ExpatFault();
    TXmlResult result;
    result.WellFormed = true;
    return result;
}

void XMLCALL TExpatParse::OnStart(void* self, const XML_Char* name, const XML_Char** attributes)
{
    static_cast<TExpatParse*>(self)->Start(name, attributes);
}

void XMLCALL TExpatParse::OnEnd(void* self, const XML_Char*)
{
    static_cast<TExpatParse*>(self)->Open.pop_back();
}

void XMLCALL TExpatParse::OnNamespace(void* self, const XML_Char* prefix, const XML_Char* uri)
{
    static_cast<TExpatParse*>(self)->Namespaces.emplace_back(prefix ? "xmlns:" + std::string(prefix)
                                                                    : std::string("xmlns"),
                                                             uri ? uri : "");
}

void XMLCALL TExpatParse::OnDoctype(void* self, const XML_Char*, const XML_Char* systemId, const XML_Char* publicId,
                                    int)
{
    static_cast<TExpatParse*>(self)->ExternalDtd = systemId || publicId;
}

// Expat skips an undeclared entity when the document has parameter entities
// it did not read: an external DTD, or a reference in the internal subset.
// Only the first counts.
void XMLCALL TExpatParse::OnSkippedEntity(void* self, const XML_Char* name, int isParameterEntity)
{
    auto* parse = static_cast<TExpatParse*>(self);
    if (!parse->ExternalDtd && !isParameterEntity)
        parse->Stop(TXmlFault::UndeclaredEntity, name);
}

void TExpatParse::Start(const XML_Char* name, const XML_Char** attributes)
{
    if (OwnFault)
        return;
    Open.push_back(QualifiedName(name));
    if (Open.size() > std::size_t(kXmlDepthLimit)) {
        Stop(TXmlFault::TooDeep);
        return;
    }
    TXmlElement element;
    element.Name = Open.back();
    element.Attributes.swap(Namespaces);
    for (const XML_Char** at = attributes; *at; at += 2)
        element.Attributes.emplace_back(QualifiedName(at[0]), at[1]);
    OnElement(element);
}

void TExpatParse::Stop(TXmlFault fault, const std::string& name)
{
    XML_Parser parser = Parser.get();
    OwnFault =
        XmlFaultAt(fault, int(XML_GetCurrentLineNumber(parser)), int(XML_GetCurrentColumnNumber(parser)) + 1, name);
    XML_StopParser(parser, XML_FALSE);
}

TXmlResult TExpatParse::ExpatFault() const
{
    XML_Parser parser = Parser.get();
    const int line = int(XML_GetCurrentLineNumber(parser));
    const int column = int(XML_GetCurrentColumnNumber(parser)) + 1;
    switch (XML_GetErrorCode(parser)) {
    case XML_ERROR_NO_MEMORY: throw EOutOfMemory();
    case XML_ERROR_TAG_MISMATCH: return XmlFaultAt(TXmlFault::TagNotClosed, line, column, Open.back());
    case XML_ERROR_NO_ELEMENTS:
        if (!Open.empty())
            return XmlFaultAt(TXmlFault::TagNotClosed, line, column, Open.back());
        return XmlFaultAt(TXmlFault::NoElement, line, column);
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR: return XmlFaultAt(TXmlFault::CutShort, line, column);
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT: return XmlFaultAt(TXmlFault::TextAfterRoot, line, column);
    case XML_ERROR_DUPLICATE_ATTRIBUTE: return XmlFaultAt(TXmlFault::AttributeTwice, line, column);
    case XML_ERROR_UNDEFINED_ENTITY:
        return XmlFaultAt(TXmlFault::UndeclaredEntity, line, column, EntityNameAt(Document, line, column));
    case XML_ERROR_RECURSIVE_ENTITY_REF: return XmlFaultAt(TXmlFault::EntityRefersToItself, line, column);
    case XML_ERROR_AMPLIFICATION_LIMIT_BREACH: return XmlFaultAt(TXmlFault::EntityExpansionBound, line, column);
    case XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF: return XmlFaultAt(TXmlFault::ExternalEntityInAttribute, line, column);
    case XML_ERROR_BAD_CHAR_REF: return XmlFaultAt(TXmlFault::BadCharacterReference, line, column);
    case XML_ERROR_UNBOUND_PREFIX: return XmlFaultAt(TXmlFault::UndeclaredPrefix, line, column);
    case XML_ERROR_INCORRECT_ENCODING: return XmlFaultAt(TXmlFault::EncodingContradicted, line, column);
    case XML_ERROR_UNKNOWN_ENCODING: return XmlFaultAt(TXmlFault::UnknownEncoding, line, column);
    default: return XmlFaultAt(TXmlFault::NotWellFormed, line, column);
    }
}

}  // namespace

TXmlResult ParseXml(std::string_view document, const std::function<void(const TXmlElement&)>& onElement)
{
    return TExpatParse(document, onElement).Run();
}

}  // namespace Platform
