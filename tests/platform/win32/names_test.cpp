// The names Windows cannot keep, and names that are one file ignoring case.
#include "platform/platform.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

// NameProblem answers with a sentence, and an empty one means that Windows can keep the name. Each
// row compares the whole sentence, so a reworded message fails here just as a wrong verdict does.
TEST(NameProblem, WhatWindowsCannotKeep)
{
    struct Case {
        std::string part;
        std::string problem;  // empty: kept
    };
    // Kept names stand beside near misses. "CONSOLE.txt" only begins like CON, and COM0 and LPT10
    // lie outside COM1 to COM9 and LPT1 to LPT9. A device name counts in any case and up to the
    // first dot, so "Prn.tar.gz" is refused for its "Prn", and "CON .txt" although a space follows
    // the name.
    const std::vector<Case> cases = {
        {"chapter1.xhtml", ""},
        {".hidden", ""},
        {"a b", ""},
        {"\xC3\xA9t\xC3\xA9", ""},
        {"CONSOLE.txt", ""},
        {"COM0", ""},
        {"LPT10", ""},
        {"a:b", "holds the character \":\""},
        {"a<b", "holds the character \"<\""},
        {"a>b", "holds the character \">\""},
        {"a\"b", "holds the character \"\"\""},
        {"a|b", "holds the character \"|\""},
        {"a?b", "holds the character \"?\""},
        {"a*b", "holds the character \"*\""},
        {"a\\b", "holds the character \"\\\""},
        {"a\tb", "holds a control character"},
        {"\x1F", "holds a control character"},
        {"CON", "is the name of a device"},
        {"con.xhtml", "is the name of a device"},
        {"Prn.tar.gz", "is the name of a device"},
        {"AUX", "is the name of a device"},
        {"nul.txt", "is the name of a device"},
        {"COM1.txt", "is the name of a device"},
        {"com9", "is the name of a device"},
        {"LPT1", "is the name of a device"},
        {"CON .txt", "is the name of a device"},
        {"name.", "ends with a dot or a space"},
        {"name ", "ends with a dot or a space"},
        {"..", "ends with a dot or a space"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameProblem(c.part), c.problem) << c.part;
}

TEST(CollisionKey, NamesEqualIgnoringCaseCollide)
{
    struct Case {
        const char* a;
        const char* b;
        bool collide;
    };
    // The last row guards against a comparison by language rules, which may pass over a hyphen:
    // "a-b" and "ab" are two files on the disk and need two keys.
    const Case cases[] = {
        {"OEBPS/Text.xhtml", "oebps/TEXT.XHTML", true},
        {"\xC3\x89t\xC3\xA9.css", "\xC3\xA9T\xC3\x89.css", true},  // Été, éTÉ
        {"\xCE\xA3.css", "\xCF\x83.css", true},                    // Σ, σ
        {"a.css", "b.css", false},
        {"e.css", "\xC3\xA9.css", false},  // no accent folding
        {"a-b", "ab", false},
    };
    // Keys are compared only with each other, so their form may change freely as long as the same
    // names still meet.
    for (const Case& c : cases)
        EXPECT_EQ(CollisionKey(c.a) == CollisionKey(c.b), c.collide) << c.a << " vs " << c.b;
}

}  // namespace
