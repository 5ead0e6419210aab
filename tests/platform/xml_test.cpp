// ParseXml's verdicts on a table of documents, the same on both systems, and
// what reaches onElement.
#include "platform/platform.h"
#include "support/tempdir.h"
#include "support/wine.h"

#include <gtest/gtest.h>

using namespace Platform;
using TestSupport::TTempDir;

namespace {

// `text` (ASCII, or UTF-8 that is read by code point) as UTF-16 LE with a BOM.
std::string Utf16Le(const std::u16string& text)
{
    // FF FE is the byte order mark for little-endian UTF-16.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        // The low byte goes first: U+00E9 becomes E9 00. Surrogates are written unit by unit,
        // which keeps a pair intact.
        bytes.push_back(char(c & 0xFF));
        bytes.push_back(char(c >> 8));
    }
    return bytes;
}

// `depth` elements, each inside the one before, on one line.
std::string Nested(int depth)
{
    std::string document;
    for (int i = 0; i < depth; ++i)
        document += "<d>";
    for (int i = 0; i < depth; ++i)
        document += "</d>";
    return document;
}

// Ten entities of ten times the one before: 10^9 "lol"s.
std::string BillionLaughs()
{
    std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol0 \"lol\">\n";
    // Each entity refers ten times to the one before: lol1 stands for 10 "lol"s, lol2 for 100, and
    // lol9 for 10^9, about 3 GB of text from a document of less than a kilobyte. The parser must
    // refuse it instead of expanding it.
    for (int i = 1; i <= 9; ++i) {
        document += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            document += "&lol" + std::to_string(i - 1) + ";";
        document += "\">\n";
    }
    return document + "]>\n<lolz>&lol9;</lolz>\n";
}

// The elements ParseXml reports, and its result.
struct TParsed {
    TXmlResult Result;
    std::vector<TXmlElement> Elements;
};

// Gathers what the callback receives into a list beside the verdict. The elements are copied, so
// they can be looked at after ParseXml has returned, also when the document was refused.
TParsed Parse(const std::string& document)
{
    TParsed parsed;
    parsed.Result = ParseXml(document, [&](const TXmlElement& element) { parsed.Elements.push_back(element); });
    return parsed;
}

// It names an external DTD and has no internal subset. It ends with a line break, so whatever
// follows it starts on the next line.
const char* const kXhtmlDoctype =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n";

// Where Wine's XmlLite is not Windows' (it reads no internal subset, checks
// no entity declaration and no encoding declaration against the bytes).
const char* const kWineNoInternalSubset = "Wine's XmlLite refuses every DOCTYPE with an internal subset";
const char* const kWineNoEntityCheck = "Wine's XmlLite accepts an undeclared entity";
const char* const kWineNoEncodingCheck = "Wine's XmlLite reads past an encoding declaration the bytes contradict";

struct TXmlCase {
    // Becomes the name of the test, so it must be unique and made of letters and digits only.
    const char* Title;
    // A std::string rather than a char pointer, because the UTF-16 documents contain zero bytes.
    std::string Document;
    bool WellFormed;
    int Line;                 // a fault's line, where both parsers agree on it; 0: not checked
    const char* WineDiffers;  // why Wine's XmlLite answers otherwise than Windows'; nullptr: it does not
};

std::vector<TXmlCase> Cases()
{
    // Shared by two rows, so that the byte order mark is the only difference between them.
    const std::string page =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">\n"
        "<head><title>One</title></head>\n<body><p epub:type=\"x\">A &amp; B &#233;</p></body>\n</html>\n";
    return {
        {"PlainXhtmlPage", page, true, 0, nullptr},
        {"PackageWithPrefixes",
         "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" "
         "unique-identifier=\"id\">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
         "xmlns:opf=\"http://www.idpf.org/2007/opf\">\n<dc:title>T</dc:title>\n"
         "<dc:identifier id=\"id\" opf:scheme=\"UUID\">x</dc:identifier>\n</metadata>\n"
         "<manifest><item id=\"a\" href=\"a.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>\n"
         "<spine><itemref idref=\"a\"/></spine>\n</package>\n",
         true, 0, nullptr},
        {"Utf8Bom", "\xEF\xBB\xBF" + page, true, 0, nullptr},
        {"Utf16LeWithBom", Utf16Le(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r a=\"\u00e9\u4e2d\">t</r>\n"), true,
         0, nullptr},
        {"InternalSubsetEntity", "<!DOCTYPE r [\n<!ENTITY who \"world\">\n]>\n<r a=\"&who;\">hello &who;</r>\n", true,
         0, kWineNoInternalSubset},
        {"UndeclaredEntityWithExternalDtd",
         std::string("<?xml version=\"1.0\"?>\n") + kXhtmlDoctype +
             "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>a&nbsp;b</p></body></html>\n",
         true, 0, nullptr},
        {"ThousandNested", Nested(1000), true, 0, nullptr},
        {"TagLeftOpen", "<html>\n<body>\n<p>text\n</body>\n</html>\n", false, 4, nullptr},
        {"DocumentEndsWithTagsOpen", "<html>\n<body>\n<p>text\n", false, 0, nullptr},
        {"EmptyReference", "<r>\na &; b\n</r>\n", false, 2, "Wine's XmlLite accepts the empty reference \"&;\""},
        {"TwoRoots", "<a/>\n<b/>\n", false, 2, nullptr},
        {"AttributeWithoutQuotes", "<r>\n<p class=x>t</p>\n</r>\n", false, 2, nullptr},
        {"AttributeTwice", "<r>\n<p id=\"a\" id=\"b\">t</p>\n</r>\n", false, 2,
         "Wine's XmlLite accepts an attribute given twice"},
        {"UndeclaredPrefix", "<r>\n<dc:title>t</dc:title>\n</r>\n", false, 2,
         "Wine's XmlLite accepts an undeclared namespace prefix"},
        {"UndeclaredEntityWithoutDoctype", "<r>\na&nbsp;b\n</r>\n", false, 2, kWineNoEntityCheck},
        {"UndeclaredEntityWithDoctypeWithoutDtd", "<!DOCTYPE r>\n<r>\na&nbsp;b\n</r>\n", false, 3, kWineNoEntityCheck},
        {"UndeclaredEntityAfterParameterEntityReference",
         "<!DOCTYPE r [\n<!ENTITY % p \"\">\n%p;\n]>\n<r>\na&nbsp;b\n</r>\n", false, 6, kWineNoInternalSubset},
        {"BillionLaughs", BillionLaughs(), false, 0, kWineNoInternalSubset},
        {"EntityRefersToItself", "<!DOCTYPE r [\n<!ENTITY a \"x&a;\">\n]>\n<r>&a;</r>\n", false, 0,
         kWineNoInternalSubset},
        {"TwoThousandNested", Nested(2000), false, 1, nullptr},
        {"Utf16DeclaredOverUtf8Bytes", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r/>\n", false, 1,
         kWineNoEncodingCheck},
        {"Utf8DeclaredOverUtf16Bytes", Utf16Le(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r/>\n"), false, 1,
         kWineNoEncodingCheck},
        {"NoElement", "<?xml version=\"1.0\"?>\n", false, 0, "Wine's XmlLite accepts a document without an element"},
    };
}

class XmlVerdicts : public testing::TestWithParam<TXmlCase> {};

TEST_P(XmlVerdicts, AsTheTableSays)
{
    const TXmlCase& row = GetParam();
    // The same field decides the skip and gives its reason, so a row without one is checked under
    // Wine as well.
    if (row.WineDiffers && TestSupport::RunningUnderWine())
        GTEST_SKIP() << row.WineDiffers;
    const TXmlResult result = Parse(row.Document).Result;
    EXPECT_EQ(result.WellFormed, row.WellFormed) << result.Problem;
    // A well-formed document has no message and no position to check, so the test ends here for
    // it.
    if (row.WellFormed) {
        EXPECT_EQ(result.Problem, "");
        return;
    }
    EXPECT_NE(result.Problem, "");
    EXPECT_EQ(result.Problem.find("RSC-"), std::string::npos) << "the checker adds the code";
    // A row with 0 still needs a message, but its line may differ between the parsers.
    if (row.Line) {
        EXPECT_EQ(result.Line, row.Line) << result.Problem;
    }
    // Printed, not compared: columns and wording may differ between the systems, and the log lets
    // them be set side by side.
    std::cout << "  " << row.Title << ": line " << result.Line << ", column " << result.Column << ": " << result.Problem
              << "\n";
}

// The title names each test, as in "Documents/XmlVerdicts.AsTheTableSays/TwoRoots", so a single
// row can be run by a filter.
INSTANTIATE_TEST_SUITE_P(Documents, XmlVerdicts, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TXmlCase>& info) { return info.param.Title; });

// The sentences that name what is wrong.
TEST(ParseXml, NamesTheOpenTag)
{
    // The innermost open tag is named, whether a wrong end tag or the end of the document reveals
    // it. In the second document "html" and "body" are open as well, but "p" is reported.
    EXPECT_EQ(Parse("<html>\n<body>\n<p>text\n</body>\n</html>\n").Result.Problem, "the tag \"p\" is not closed");
    EXPECT_EQ(Parse("<html>\n<body>\n<p>text\n").Result.Problem, "the tag \"p\" is not closed");
    EXPECT_EQ(Parse(Nested(2000)).Result.Problem, "the elements nest deeper than 1,000");
}

TEST(ParseXml, NamesTheUndeclaredEntity)
{
    if (TestSupport::RunningUnderWine())
        GTEST_SKIP() << kWineNoEntityCheck;
    EXPECT_EQ(Parse("<r>\na&nbsp;b\n</r>\n").Result.Problem, "an undeclared entity \"nbsp\"");
    // With an external DTD that is not read, even "&bogus;" might be declared there, so neither
    // entity is a fault. "&#160;" is a character reference and needs no declaration.
    const std::string page = std::string(kXhtmlDoctype) + "<html>\n<p>&nbsp;&bogus;</p>\n<p>&#160;</p>\n</html>\n";
    EXPECT_EQ(Parse(page).Result.Problem, "");
}

// Elements and attributes in document order, names as written, entities
// replaced; the same from UTF-16.
TEST(ParseXml, ElementsReachTheCallerInOrder)
{
    if (TestSupport::RunningUnderWine())
        GTEST_SKIP() << kWineNoInternalSubset;
    // The declared entity stands once in an attribute and once in the content. In the attribute
    // its text must appear in the value; in the content it is plain text and adds no element.
    const std::u16string text = u"<!DOCTYPE p:r [\n<!ENTITY who \"W\u00e9\">\n]>\n"
                                u"<p:r xmlns:p=\"urn:p\" xmlns=\"urn:d\" a=\"&who; &amp; &#x4E2D;\">"
                                u"<item id=\"1\" p:kind=\"x&lt;y\"/>&who;<p:sub><deep b='&quot;'/></p:sub></p:r>\n";
    // Elements come in the order of their start tags, so "deep" follows the "p:sub" around it.
    // Namespace declarations are listed like other attributes, and prefixes are not resolved. The
    // value of "a" joins three replacements: "&who;", "&amp;" and the character U+4E2D, which is
    // E4 B8 AD in UTF-8.
    const std::vector<TXmlElement> expected = {
        {"p:r", {{"xmlns:p", "urn:p"}, {"xmlns", "urn:d"}, {"a", "W\xC3\xA9 & \xE4\xB8\xAD"}}},
        {"item", {{"id", "1"}, {"p:kind", "x<y"}}},
        {"p:sub", {}},
        {"deep", {{"b", "\""}}},
    };
    std::string utf8;
    // Encodes each unit by itself, so the text above must stay free of surrogate pairs. U+00E9
    // takes the two-byte form: C0 | 3 gives C3, and 80 | 29 (hex) gives A9.
    for (char16_t c : text) {
        if (c < 0x80)
            utf8.push_back(char(c));
        else if (c < 0x800)
            utf8 += {char(0xC0 | c >> 6), char(0x80 | (c & 0x3F))};
        else
            utf8 += {char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F))};
    }
    // Neither form declares an encoding: UTF-8 is the default of XML, and the byte order mark
    // announces UTF-16.
    for (const std::string& document : {utf8, Utf16Le(text)}) {
        const TParsed parsed = Parse(document);
        ASSERT_TRUE(parsed.Result.WellFormed) << parsed.Result.Problem;
        // Has to stop the test on a difference, as the loop reads both lists by the same index.
        ASSERT_EQ(parsed.Elements.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(parsed.Elements[i].Name, expected[i].Name);
            EXPECT_EQ(parsed.Elements[i].Attributes, expected[i].Attributes) << expected[i].Name;
        }
    }
}

// A file URI of a local path ("/tmp/x" or "C:/x").
std::string FileUri(const std::string& path)
{
    // The authority part stays empty, so three slashes are needed in all. "/tmp/x" brings the
    // third itself, while "C:/x" has to be given it. The path must not be empty.
    return path[0] == '/' ? "file://" + path : "file:///" + path;
}

// External entities and DTDs that name a file that exists: nothing of it
// reaches the caller. An external entity in content is skipped; in an
// attribute it is a fault; the external DTD's declarations stay unknown, so
// its entity is an undeclared one, left out. Under Wine nothing may leak
// either, but the verdicts on an internal subset are not Windows'.
TEST(ParseXml, NeverReadsALocalFile)
{
    const bool wine = TestSupport::RunningUnderWine();
    TTempDir dir;
    const std::string secret = "SECRET-7d1f";
    // Well-formed by itself, so if a parser did include it, it would show up as an element "leak"
    // or as the secret in a value.
    TestSupport::WriteFile(dir / "leak.xml", "<leak value=\"" + secret + "\"/>");
    TestSupport::WriteFile(dir / "leak.dtd", "<!ENTITY s \"" + secret + "\">");
    // The two ways to a local file: an external entity declared in the internal subset, and an
    // external DTD that would declare "s".
    const std::string entity = "<!DOCTYPE r [\n<!ENTITY x SYSTEM \"" + FileUri(dir / "leak.xml") + "\">\n]>\n";
    const std::string dtd = "<!DOCTYPE r SYSTEM \"" + FileUri(dir / "leak.dtd") + "\">\n";
    struct TRow {
        std::string Document;
        bool WellFormed;
    } rows[] = {
        {entity + "<r>&x;</r>\n", true},
        {entity + "<r a=\"&x;\"/>\n", false},
        {dtd + "<r a=\"[&s;]\">&s;</r>\n", true},
    };
    for (const TRow& row : rows) {
        const TParsed parsed = Parse(row.Document);
        // Only the verdict depends on the parser; the search for leaks below runs on every system
        // and also on refused documents.
        if (!wine) {
            EXPECT_EQ(parsed.Result.WellFormed, row.WellFormed) << row.Document << parsed.Result.Problem;
        }
        for (const TXmlElement& element : parsed.Elements) {
            EXPECT_NE(element.Name, "leak");
            for (const auto& [name, value] : element.Attributes)
                EXPECT_EQ(value.find(secret), std::string::npos) << row.Document;
        }
    }
    // The third document has no internal subset, so its result is checked under Wine too. The "[]"
    // shows that the attribute arrived with only the reference left out of it, and not that it was
    // lost altogether.
    const TParsed viaDtd = Parse(rows[2].Document);
    ASSERT_EQ(viaDtd.Elements.size(), 1u);
    EXPECT_EQ(viaDtd.Elements[0].Attributes, (std::vector<std::pair<std::string, std::string>>{{"a", "[]"}}));
    // Comes last, so that the skip reports the unchecked verdicts only after the leak checks have
    // run.
    if (wine)
        GTEST_SKIP() << "nothing leaked; " << kWineNoInternalSubset;
}

}  // namespace
