// The name checks: which names of a book or folder draw which problem, on which path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/names.h"
#include "check/unicode.h"

namespace {

// What a test expects of one problem: its code (the sentence's last
// brackets), its level and its file.
struct TExpected {
    std::string Code;
    TProblemLevel Level;
    std::string File;
};

// The length problem has no code of its own: its sentence ends with these words in brackets, and
// CodeOf hands them back like a code.
const char kLengthLimit[] = "the container rules' 255-byte limit";

// Returns whatever the last brackets hold, code or not. A sentence that does not end in a bracket
// comes back whole after "no code in: ", so the failed comparison shows it. An empty text stops at
// the npos test, before back() is called on it.
std::string CodeOf(const std::string& text)
{
    const std::size_t open = text.rfind('(');
    if (open == std::string::npos || text.back() != ')')
        return "no code in: " + text;
    return text.substr(open + 1, text.size() - open - 2);
}

void ExpectProblems(const std::vector<std::string>& paths, const std::vector<TExpected>& expected)
{
    const TProblems problems = CheckNames(paths);
    // A wrong count ends this helper before the loop can index past the problems; the caller goes
    // on with its next case. The first problem is printed to help, but front() may not be called
    // on an empty list.
    ASSERT_EQ(problems.size(), expected.size()) << (problems.empty() ? "" : ProblemLine(problems.front()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(ProblemLine(problems[i]));
        EXPECT_EQ(CodeOf(problems[i].Text), expected[i].Code);
        EXPECT_EQ(problems[i].Level, expected[i].Level);
        EXPECT_EQ(problems[i].File, expected[i].File);
        // A name has no place inside a file, so the line stays 0.
        EXPECT_EQ(problems[i].Line, 0);
    }
}

// A UTF-8 name "a" + the character + "b.css".
std::string NameWith(char32_t c)
{
    // The character is added by count, not from a literal, so that U+0000 is kept as well and does
    // not end the string.
    return Utf8(U"a" + std::u32string(1, c) + U"b.css");
}

constexpr TProblemLevel kError = TProblemLevel::Error;
constexpr TProblemLevel kWarning = TProblemLevel::Warning;

}  // namespace

TEST(Names, EachNameDrawsItsProblemsOnItsPath)
{
    // With ".jpg" added these make 255 and 256 bytes, the longest name allowed and the first one
    // refused; the folder has 256 by itself.
    const std::string part255(251, 'x');
    const std::string part256(252, 'x');
    const std::string folder256(256, 'f');
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        // In the order CheckNames gives them: by path, a folder before the file in it, and not
        // sorted by level. A folder's own fault is told once, however many files it holds. Of
        // clashing names the later is reported, and whole paths are compared: "TEXT/A.xhtml"
        // clashes with "Text/a.xhtml", while "text/b.xhtml" clashes with neither.
        std::vector<TExpected> expected;
    };
    const Case cases[] = {
        {"a clean book",
         {"mimetype", "META-INF/container.xml", "OEBPS/content.opf", "OEBPS/Text/ch1.xhtml",
          "OEBPS/Images/caf\xC3\xA9.jpg", "OEBPS/Images/" + part255 + ".jpg", "OEBPS/.hidden", "OEBPS/a.b.c"},
         {}},
        {"not UTF-8", {"OEBPS/caf\xE9.xhtml"}, {{"PKG-027", kError, "OEBPS/caf\xE9.xhtml"}}},
        {"a folder not UTF-8, once", {"OEBPS/\xFF/a.css", "OEBPS/\xFF/b.css"}, {{"PKG-027", kError, "OEBPS/\xFF"}}},
        {"a colon", {"OEBPS/a:b.xhtml"}, {{"PKG-009", kError, "OEBPS/a:b.xhtml"}}},
        {"a name ending in a dot", {"OEBPS/img."}, {{"PKG-011", kError, "OEBPS/img."}}},
        {"a folder ending in a dot, once",
         {"OEBPS/Text./a.xhtml", "OEBPS/Text./b.xhtml"},
         {{"PKG-011", kError, "OEBPS/Text."}}},
        {"names differing in case",
         {"OEBPS/A.css", "OEBPS/b.css", "OEBPS/a.css"},
         {{"OPF-060", kError, "OEBPS/a.css"}}},
        {"precomposed and decomposed",
         {"OEBPS/caf\xC3\xA9.xhtml", "OEBPS/cafe\xCC\x81.xhtml"},
         {{"OPF-060", kError, "OEBPS/cafe\xCC\x81.xhtml"}}},
        {"full folding of sharp s, each clash once",
         {"Stra\xC3\x9F"
          "e.css",
          "STRASSE.css", "strasse.css"},
         {{"OPF-060", kError, "STRASSE.css"}, {"OPF-060", kError, "strasse.css"}}},
        {"folders differing in case",
         {"Text/a.xhtml", "TEXT/A.xhtml", "text/b.xhtml"},
         {{"OPF-060", kError, "TEXT/A.xhtml"}}},
        {"a 256-byte name", {"OEBPS/" + part256 + ".jpg"}, {{kLengthLimit, kError, "OEBPS/" + part256 + ".jpg"}}},
        {"a 256-byte folder, once", {folder256 + "/a", folder256 + "/b"}, {{kLengthLimit, kError, folder256}}},
        {"a space", {"OEBPS/my chapter.xhtml"}, {{"PKG-010", kWarning, "OEBPS/my chapter.xhtml"}}},
        {"a space in a folder, once", {"My Book/a.xhtml", "My Book/b.xhtml"}, {{"PKG-010", kWarning, "My Book"}}},
        {"several faults of one name, folder first",
         {"a b/c d:."},
         {{"PKG-010", kWarning, "a b"},
          {"PKG-009", kError, "a b/c d:."},
          {"PKG-011", kError, "a b/c d:."},
          {"PKG-010", kWarning, "a b/c d:."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectProblems(c.paths, c.expected);
    }
}

TEST(Names, EveryForbiddenCharacterIsAnErrorAndItsNeighboursAreNot)
{
    // Ranges are tested at their ends, such as 0xFDD0 and 0xFDEF. The slash is absent because it
    // parts the names of a path.
    const char32_t forbidden[] = {
        '"',     '*',     ':',      '<',      '>',    '?',    '\\',   '|',    0x0000, 0x0001, 0x001F,  // C0 controls
        0x007F,                                                                                        // DEL
        0x0080,  0x009F,                                                                               // C1 controls
        0xE000,  0xF8FF,                                                                               // private use
        0xF0000, 0xFFFFD, 0x100000, 0x10FFFD,                                  // planes 15 and 16
        0xFDD0,  0xFDEF,                                                       // noncharacters
        0x1FFFE, 0x1FFFF, 0xEFFFF,  0x10FFFF, 0xFFF0, 0xFFFD, 0xFFFE, 0xFFFF,  // the specials
        0xE0001,                                                               // the language tag
    };
    for (const char32_t c : forbidden) {
        const std::string name = NameWith(c);
        SCOPED_TRACE(name);
        ExpectProblems({name}, {{"PKG-009", kError, name}});
    }
    // Many of these lie just outside a forbidden range: 0xFDCF and 0xFDF0 around the
    // noncharacters, 0xE0000 and 0xE0002 around the language tag. A range widened by one would
    // fail here.
    const char32_t allowed[] = {
        '!', '#', '%', '&',    '\'',   '+',    ',',    ';',    '=',    '@',    '[',     ']',     '^',     '`',
        '{', '}', '~', 0x00A0, 0x00FF, 0xD7FF, 0xF900, 0xFDCF, 0xFDF0, 0xFFEF, 0x1FFFD, 0xE0000, 0xE0002, 0xEFFFD,
    };
    for (const char32_t c : allowed) {
        const std::string name = NameWith(c);
        SCOPED_TRACE(name);
        ExpectProblems({name}, {});
    }
}

TEST(Names, TheSentencesNameTheCharactersAndTheEarlierPath)
{
    // Four paths give three problems, because "OEBPS/A.css" is at fault only through the later
    // "OEBPS/a.css". The colon stands twice in its name but is listed once, and the control
    // character is written as U+0007.
    const TProblems problems =
        CheckNames({"OEBPS/A.css", "OEBPS/a:b|c:\x07.xhtml", "OEBPS/a.css", "OEBPS/" + std::string(300, 'n')});
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(ProblemLine(problems[0]),
              "OEBPS/a:b|c:\x07.xhtml: the name holds the characters \":\", \"|\" and U+0007, "
              "which readers do not allow (PKG-009)");
    EXPECT_EQ(ProblemLine(problems[1]),
              "OEBPS/a.css: the name is the same as \"OEBPS/A.css\" to a reader that ignores case and "
              "Unicode normalisation (OPF-060)");
    // The 300 bytes are those of the last name alone, without "OEBPS/". Text is compared here, not
    // ProblemLine, which would put the long path in front.
    EXPECT_EQ(problems[2].Text,
              "the name is 300 bytes long, over the 255 a name may have (the container rules' 255-byte limit)");
}
