// ParseXml on XmlLite, which ships with Windows; mingw-w64 has no import
// library for it, so CreateXmlReader is loaded from xmllite.dll at run time.
//
// No resolver is set, so no external entity or DTD is ever read; entity
// expansion and depth are bounded. XmlLite refuses an undeclared entity even
// where the DOCTYPE names an external DTD that was not read; there the rule
// of both systems accepts it and leaves it out (as expat does), so the
// document is read again without that entity's references.
#include "platform/win32/internal.h"
#include "platform/shared/xml_faults.h"

#include <objidl.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <algorithm>
#include <climits>

namespace Platform {

namespace {

// The characters all entities of a document may expand to.
constexpr LONG_PTR kMostEntityExpansion = 8 * 1024 * 1024;

using TCreateXmlReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

// XmlLite's CreateXmlReader, loaded once from the system folder; null when
// it cannot be loaded.
TCreateXmlReader CreateXmlReaderFunction()
{
    static const TCreateXmlReader create = [] {
        const HMODULE module = LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return module ? reinterpret_cast<TCreateXmlReader>(
                            reinterpret_cast<void*>(GetProcAddress(module, "CreateXmlReader")))
                      : nullptr;
    }();
    return create;
}

// Releases a COM interface when it goes.
template <typename T> struct TComPtr {
    T* p = nullptr;
    ~TComPtr()
    {
        if (p)
            p->Release();
    }
    T* operator->() const { return p; }
};

// The fault an XmlLite error code stands for.
TXmlFault FaultOf(HRESULT code)
{
    switch (static_cast<std::uint32_t>(code)) {  // XmlError's values are unsigned
    case MX_E_INPUTEND: return TXmlFault::CutShort;
    case MX_E_ENCODING:
    case WC_E_ENCNAME: return TXmlFault::UnknownEncoding;
    case MX_E_ENCODINGSWITCH:
    case MX_E_ENCODINGSIGNATURE: return TXmlFault::EncodingContradicted;
    case WC_E_ELEMENTMATCH: return TXmlFault::TagNotClosed;
    case WC_E_UNIQUEATTRIBUTE: return TXmlFault::AttributeTwice;
    case WC_E_UNDECLAREDENTITY: return TXmlFault::UndeclaredEntity;
    case WC_E_NORECURSION: return TXmlFault::EntityRefersToItself;
    case SC_E_MAXENTITYEXPANSION: return TXmlFault::EntityExpansionBound;
    case SC_E_MAXELEMENTDEPTH: return TXmlFault::TooDeep;
    case WC_E_NOEXTERNALENTITYREF: return TXmlFault::ExternalEntityInAttribute;
    case XML_E_INVALID_DECIMAL:
    case XML_E_INVALID_HEXIDECIMAL:
    case XML_E_INVALID_UNICODE: return TXmlFault::BadCharacterReference;
    case NC_E_UNDECLAREDPREFIX: return TXmlFault::UndeclaredPrefix;
    default: return TXmlFault::NotWellFormed;
    }
}

// `document` without any "&name;", found in its encoding (UTF-16 LE or BE
// after a BOM, else 8-bit); the lines stay where they were.
std::string WithoutReferences(std::string_view document, const std::string& name)
{
    std::string reference = "&" + name + ";";
    std::size_t width = 1;
    if (document.size() >= 2 && (document.substr(0, 2) == "\xFF\xFE" || document.substr(0, 2) == "\xFE\xFF")) {
        const bool bigEndian = document[0] == '\xFE';
        std::string wide;
        for (char c : reference)
            wide += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        reference = wide;
        width = 2;
    }
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = document.find(reference); at != std::string_view::npos;
         at = document.find(reference, at + 1)) {
        if (at % width != 0 || at < from)
            continue;
        result.append(document.substr(from, at - from));
        from = at + reference.size();
    }
    result.append(document.substr(from));
    return result;
}

// The text XmlLite gives for the current node or attribute, as UTF-8.
std::string Text(HRESULT (STDMETHODCALLTYPE IXmlReader::*get)(LPCWSTR*, UINT*), IXmlReader& reader)
{
    LPCWSTR text = nullptr;
    UINT length = 0;
    if (FAILED((reader.*get)(&text, &length)) || !text)
        return std::string();
    return Win32::Utf8(text, length);
}

// One read of a document by XmlLite.
class TXmlLiteParse {
public:
    TXmlLiteParse(std::string_view document, std::size_t elementsToPass,
                  const std::function<void(const TXmlElement&)>& onElement);
    // The verdict; the number of elements passed to onElement so far comes
    // from Reported().
    TXmlResult Run();
    std::size_t Reported() const { return Seen; }
    // The name of the undeclared entity the read stopped at, when the rule
    // accepts it (the DOCTYPE names an external DTD); empty otherwise.
    const std::string& AcceptedEntity() const { return AcceptedEntityName; }

private:
    HRESULT Read(IXmlReader& reader);
    void Element(IXmlReader& reader);
    void Doctype(IXmlReader& reader);
    TXmlResult Fault(IXmlReader& reader, HRESULT code);

    std::string_view Document;
    std::size_t ElementsToPass;
    const std::function<void(const TXmlElement&)>& OnElement;
    std::vector<std::string> Open;
    std::size_t Seen = 0;
    bool ExternalDtd = false;
    bool DepthExceeded = false;
    std::string AcceptedEntityName;
};

TXmlLiteParse::TXmlLiteParse(std::string_view document, std::size_t elementsToPass,
                             const std::function<void(const TXmlElement&)>& onElement)
    : Document(document), ElementsToPass(elementsToPass), OnElement(onElement)
{
}

TXmlResult TXmlLiteParse::Run()
{
    const TCreateXmlReader create = CreateXmlReaderFunction();
    if (!create)
        return XmlFaultAt(TXmlFault::ParserMissing, 0, 0);
    if (Document.size() > UINT_MAX)
        throw EOutOfMemory();
    TComPtr<IStream> stream;
    stream.p = SHCreateMemStream(reinterpret_cast<const BYTE*>(Document.data()), UINT(Document.size()));
    TComPtr<IXmlReader> reader;
    if (!stream.p || FAILED(create(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader.p), nullptr)))
        throw EOutOfMemory();
    reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Parse);
    reader->SetProperty(XmlReaderProperty_XmlResolver, 0);
    reader->SetProperty(XmlReaderProperty_MaxElementDepth, kXmlDepthLimit + 1);
    reader->SetProperty(XmlReaderProperty_MaxEntityExpansion, kMostEntityExpansion);
    HRESULT code = reader->SetInput(stream.p);
    while (SUCCEEDED(code) && code != S_FALSE)
        code = Read(*reader.p);
    if (DepthExceeded)
        return Fault(*reader.p, HRESULT(SC_E_MAXELEMENTDEPTH));
    if (FAILED(code))
        return Fault(*reader.p, code);
    TXmlResult result;
    result.WellFormed = true;
    return result;
}

// Reads one node and passes on what it is; S_FALSE at the end.
HRESULT TXmlLiteParse::Read(IXmlReader& reader)
{
    XmlNodeType type = XmlNodeType_None;
    const HRESULT code = reader.Read(&type);
    if (code != S_OK)
        return code;
    if (type == XmlNodeType_None || (type == XmlNodeType_Text && Text(&IXmlReader::GetValue, reader).empty()))
        return MX_E_INPUTEND;  // no node, yet not the end: Wine's reader at a cut-short end, again and again
    if (type == XmlNodeType_DocumentType)
        Doctype(reader);
    else if (type == XmlNodeType_Element)
        Element(reader);
    else if (type == XmlNodeType_EndElement && !Open.empty())
        Open.pop_back();
    return DepthExceeded ? E_ABORT : S_OK;
}

void TXmlLiteParse::Doctype(IXmlReader& reader)
{
    for (HRESULT code = reader.MoveToFirstAttribute(); code == S_OK; code = reader.MoveToNextAttribute()) {
        const std::string name = Text(&IXmlReader::GetLocalName, reader);
        ExternalDtd = ExternalDtd || name == "SYSTEM" || name == "PUBLIC";
    }
}

void TXmlLiteParse::Element(IXmlReader& reader)
{
    TXmlElement element;
    element.Name = Text(&IXmlReader::GetQualifiedName, reader);
    const bool empty = reader.IsEmptyElement();
    if (Open.size() + 1 > std::size_t(kXmlDepthLimit)) {
        DepthExceeded = true;
        return;
    }
    if (!empty)
        Open.push_back(element.Name);
    std::vector<std::pair<std::string, std::string>> others;
    for (HRESULT code = reader.MoveToFirstAttribute(); code == S_OK; code = reader.MoveToNextAttribute()) {
        std::pair<std::string, std::string> attribute(Text(&IXmlReader::GetQualifiedName, reader),
                                                      Text(&IXmlReader::GetValue, reader));
        const bool declaration = attribute.first == "xmlns" || attribute.first.compare(0, 6, "xmlns:") == 0;
        (declaration ? element.Attributes : others).push_back(std::move(attribute));
    }
    element.Attributes.insert(element.Attributes.end(), others.begin(), others.end());
    if (Seen++ >= ElementsToPass)
        OnElement(element);
}

TXmlResult TXmlLiteParse::Fault(IXmlReader& reader, HRESULT code)
{
    UINT line = 0, column = 0;
    reader.GetLineNumber(&line);
    reader.GetLinePosition(&column);
    const TXmlFault fault = FaultOf(code);
    std::string name;
    if (fault == TXmlFault::TagNotClosed && !Open.empty())
        name = Open.back();
    if (fault == TXmlFault::CutShort && !Open.empty())
        return XmlFaultAt(TXmlFault::TagNotClosed, int(line), int(column), Open.back());
    if (fault == TXmlFault::UndeclaredEntity) {
        name = EntityNameAt(Document, int(line), int(column));
        if (ExternalDtd)
            AcceptedEntityName = name;
    }
    return XmlFaultAt(fault, int(line), int(column), name);
}

}  // namespace

TXmlResult ParseXml(std::string_view document, const std::function<void(const TXmlElement&)>& onElement)
{
    std::string withoutSkipped;  // the document less the references to undeclared entities found so far
    std::size_t reported = 0;
    for (;;) {
        TXmlLiteParse parse(document, reported, onElement);
        TXmlResult result = parse.Run();
        reported = std::max(reported, parse.Reported());
        if (parse.AcceptedEntity().empty())
            return result;
        std::string shorter = WithoutReferences(document, parse.AcceptedEntity());
        if (shorter.size() == document.size())
            return result;
        withoutSkipped = std::move(shorter);
        document = withoutSkipped;
    }
}

}  // namespace Platform
