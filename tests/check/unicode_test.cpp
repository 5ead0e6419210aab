// UTF-8, canonical normalisation and full case folding against known answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check/unicode.h"
#include "zip/text.h"
#include "support/tempdir.h"

namespace {

// A code point sequence as "U+0041 U+030A", for readable failures.
std::string Shown(const std::u32string& text)
{
    std::string shown;
    for (const char32_t c : text) {
        char one[16];
        std::snprintf(one, sizeof one, "%sU+%04X", shown.empty() ? "" : " ", static_cast<unsigned>(c));
        shown += one;
    }
    return shown;
}

// The bytes of a text as "E2 82", for readable failures.
std::string Bytes(const std::string& text)
{
    std::string shown;
    for (const char c : text) {
        char one[8];
        std::snprintf(one, sizeof one, "%s%02X", shown.empty() ? "" : " ", static_cast<unsigned char>(c));
        shown += one;
    }
    return shown;
}

// The code points of a field of NormalizationTest.txt ("1E0A 0323").
std::u32string CodePoints(const std::string& field)
{
    std::u32string text;
    std::istringstream in(field);
    std::string hex;
    while (in >> hex)
        text += static_cast<char32_t>(std::stoul(hex, nullptr, 16));
    return text;
}

}  // namespace

TEST(Unicode, WellFormedUtf8RefusesOverlongFormsSurrogatesAndWhatLiesPastTheLastCodePoint)
{
    const char* const valid[] = {
        "",
        "plain.xhtml",
        "caf\xC3\xA9",
        "\xE2\x82\xAC",
        "\xEF\xBF\xBF",
        "\xF0\x9F\x98\x80",
        "\xF4\x8F\xBF\xBF",  // U+10FFFF
        "\xED\x9F\xBF",      // U+D7FF, just before the surrogates
    };
    for (const char* text : valid)
        EXPECT_TRUE(IsWellFormedUtf8(text)) << text;
    const char* const invalid[] = {
        "\x80",
        "a\xBF",
        "\xC0\xAF",
        "\xC1\xBF",  // stray continuation, overlong two-byte forms
        "\xE0\x80\xAF",
        "\xF0\x80\x80\xAF",  // overlong three- and four-byte forms
        "\xED\xA0\x80",
        "\xED\xBF\xBF",  // surrogates
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xFF",  // past U+10FFFF
        "\xC3",
        "caf\xE9",
        "\xE2\x82",
        "\xF0\x9F\x98",  // cut short
        "\xE2\x28\xA1",
        "\xF0\x9F\x28\x80",  // a continuation byte missing inside
    };
    for (const char* text : invalid)
        EXPECT_FALSE(IsWellFormedUtf8(text)) << Bytes(text);
}

TEST(Unicode, Utf8AndUtf32RoundTrip)
{
    const std::u32string text = U"a\u00E9\u20AC\U0001F600\U0010FFFF";
    const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
    EXPECT_EQ(Utf8(text), utf8);
    EXPECT_EQ(Utf32(utf8), text);
}

TEST(Unicode, NormalisationGivesTheKnownForms)
{
    struct Case {
        const char* what;
        std::u32string source, nfd, nfc;
    };
    const Case cases[] = {
        {"singleton: ANGSTROM SIGN", U"\u212B", U"A\u030A", U"\u00C5"},
        {"singleton: OHM SIGN", U"\u2126", U"\u03A9", U"\u03A9"},
        {"precomposed", U"\u00E9", U"e\u0301", U"\u00E9"},
        {"decomposed", U"e\u0301", U"e\u0301", U"\u00E9"},
        {"composition exclusion", U"\u0958", U"\u0915\u093C", U"\u0915\u093C"},
        {"excluded pair stays apart", U"\u0915\u093C", U"\u0915\u093C", U"\u0915\u093C"},
        {"non-starter decomposition", U"\u0344", U"\u0308\u0301", U"\u0308\u0301"},
        {"Hangul LVT", U"\uD4DB", U"\u1111\u1171\u11B6", U"\uD4DB"},
        {"Hangul jamo compose", U"\u1100\u1161\u11A8", U"\u1100\u1161\u11A8", U"\uAC01"},
        {"Hangul LV then a trailing jamo", U"\uAC00\u11A8", U"\u1100\u1161\u11A8", U"\uAC01"},
        {"Hangul LV with a non-trailing jamo", U"\uAC00\u11A7", U"\u1100\u1161\u11A7", U"\uAC00\u11A7"},
        {"canonical order", U"a\u0307\u0323", U"a\u0323\u0307", U"\u1EA1\u0307"},
        {"same-class mark blocked", U"a\u0301\u0301", U"a\u0301\u0301", U"\u00E1\u0301"},
        {"mark skipping a lower class", U"\u1E9B\u0323", U"\u017F\u0323\u0307", U"\u1E9B\u0323"},
        {"two starters compose", U"\u0B47\u0B3E", U"\u0B47\u0B3E", U"\u0B4B"},
        {"recursive decomposition", U"\u01D5", U"U\u0308\u0304", U"\u01D5"},
        {"leading mark", U"\u0301a", U"\u0301a", U"\u0301a"},
        {"past the tables", U"\U0002F800\U0010FFFD", U"\u4E3D\U0010FFFD", U"\u4E3D\U0010FFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Shown(Nfd(c.source)), Shown(c.nfd));
        EXPECT_EQ(Shown(Nfc(c.source)), Shown(c.nfc));
    }
}

TEST(Unicode, FullCaseFoldingTakesTheCommonAndFullMappings)
{
    struct Case {
        std::u32string source, folded;
    };
    const Case cases[] = {
        {U"ABC xyz", U"abc xyz"},
        {U"Stra\u00DFe", U"strasse"},
        {U"\u1E9E", U"ss"},                  // capital sharp s
        {U"\u0130", U"i\u0307"},             // capital I with dot above, not the Turkic mapping
        {U"\u0131", U"\u0131"},              // dotless i has no mapping of its own
        {U"\u212A", U"k"},                   // KELVIN SIGN
        {U"\u03A3\u03C2", U"\u03C3\u03C3"},  // both sigmas
        {U"\uFB03", U"ffi"},
        {U"\u1F88", U"\u1F00\u03B9"},
        {U"\U00010400", U"\U00010428"},  // Deseret, beyond the first plane
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(FullCaseFolding(c.source)), Shown(c.folded)) << Shown(c.source);
}

TEST(Unicode, FoldedNameKeysAreEqualExactlyForNamesEqualAfterNormalisationAndFolding)
{
    const std::pair<std::u32string, std::u32string> same[] = {
        {U"A.css", U"a.css"},
        {U"caf\u00E9.xhtml", U"cafe\u0301.xhtml"},
        {U"CAF\u00C9.xhtml", U"cafe\u0301.xhtml"},
        {U"Stra\u00DFe", U"STRASSE"},
        {U"\u212A.css", U"k.css"},  // one key made the long way, the other the ASCII way
        {U"\u212B", U"\u00E5"},
        {U"\uD4DB", U"\u1111\u1171\u11B6"},
        // Canonically equivalent, but folding the marks in their written order
        // would put U+03B9 (a starter) on different sides of U+0301.
        {U"\u03B1\u0345\u0301", U"\u03B1\u0301\u0345"},
        {U"\u1F80", U"\u1F00\u03B9"},
    };
    for (const auto& [a, b] : same)
        EXPECT_EQ(FoldedNameKey(Utf8(a)), FoldedNameKey(Utf8(b))) << Shown(a) << " / " << Shown(b);
    const std::pair<std::u32string, std::u32string> different[] = {
        {U"a.css", U"b.css"}, {U"e.css", U"\u00E9.css"},    {U"i", U"\u0131"},
        {U"i", U"\u0130"},    {U"\u0915\u093C", U"\u0915"},
    };
    for (const auto& [a, b] : different)
        EXPECT_NE(FoldedNameKey(Utf8(a)), FoldedNameKey(Utf8(b))) << Shown(a) << " / " << Shown(b);
}

TEST(Unicode, TheAsciiKeyIsTheKeyOfTheFullWay)
{
    for (char32_t c = 1; c < 0x80; ++c) {
        const std::u32string text = U"x" + std::u32string(1, c);
        EXPECT_EQ(FoldedNameKey(Utf8(text)), Utf8(Nfc(FullCaseFolding(Nfd(text))))) << Shown(text);
    }
}

// The conformance test of the Unicode Character Database: for each line's
// five columns, c2 = NFC(c1) = NFC(c2) = NFC(c3), c4 = NFC(c4) = NFC(c5),
// c3 = NFD(c1) = NFD(c2) = NFD(c3), c5 = NFD(c4) = NFD(c5); and every code
// point that part 1 does not list is its own NFC and NFD.
TEST(Unicode, NormalisationPassesTheConformanceTest)
{
    std::istringstream lines(TestSupport::ReadFile(QUORL_NORMALIZATION_TEST));
    std::set<char32_t> listed;
    bool inPart1 = false;
    std::size_t cases = 0;
    std::vector<std::string> failed;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '@') {
            inPart1 = line.rfind("@Part1", 0) == 0;
            continue;
        }
        std::vector<std::u32string> c;
        std::istringstream fields(line);
        for (std::string field; c.size() < 5 && std::getline(fields, field, ';');)
            c.push_back(CodePoints(field));
        ASSERT_EQ(c.size(), 5u) << line;
        if (inPart1)
            listed.insert(c[0][0]);
        ++cases;
        const bool good = Nfc(c[0]) == c[1] && Nfc(c[1]) == c[1] && Nfc(c[2]) == c[1] && Nfc(c[3]) == c[3] &&
                          Nfc(c[4]) == c[3] && Nfd(c[0]) == c[2] && Nfd(c[1]) == c[2] && Nfd(c[2]) == c[2] &&
                          Nfd(c[3]) == c[4] && Nfd(c[4]) == c[4];
        if (!good)
            failed.push_back(line);
    }
    EXPECT_GT(cases, 10000u);
    EXPECT_TRUE(failed.empty()) << failed.size() << " lines fail, the first: " << failed.front();
    std::size_t changed = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || listed.count(c) != 0)
            continue;
        const std::u32string one(1, c);
        if (Nfc(one) != one || Nfd(one) != one)
            ++changed;
    }
    EXPECT_EQ(changed, 0u);
}
