// The order of file names in a pinned locale and in the C locale (Linux,
// where the environment names the collation locale), and equality ignoring
// case whatever the locale.
#include "platform/platform.h"
#include "platform/collation_order.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Platform;

namespace {

// Pins the collation locale for one test; the order follows it at each call.
class TCollationLocale {
public:
    explicit TCollationLocale(const char* name)
    {
        unsetenv("LC_COLLATE");
        unsetenv("LANG");
        setenv("LC_ALL", name, 1);
    }
    ~TCollationLocale() { setenv("LC_ALL", "C.UTF-8", 1); }
};

using CollationOrder::Before;
using CollationOrder::ExpectOrder;
using CollationOrder::Sorted;

TEST(Collation, UserLocaleIgnoresCaseCountsPunctuationAndKeepsDigitsAsText)
{
    // ICU's collation data comes with Qt: no system locale needs to be installed.
    const TCollationLocale locale("en_US.UTF-8");
    ExpectOrder({
        "OEBPS/_notes.txt",       // punctuation before letters, and counted
        "OEBPS/chapter10.xhtml",  // digits as text: 10 before 2
        "OEBPS/chapter2.xhtml",
        "OEBPS/\xC3\xA9lan.xhtml",  // élan: an accented letter sorts with its base letter
        "OEBPS/Images/a.png",       // case ignored: Images between élan and Style
        "OEBPS/images/b.png",
        "OEBPS/Style.css",
        "OEBPS/zebra.css",
    });
}

TEST(Collation, NamesThatCollateAlikeAreOrderedByBytes)
{
    for (const char* name : {"en_US.UTF-8", "de_DE", "C.UTF-8", "C", "POSIX"}) {
        const TCollationLocale locale(name);
        SCOPED_TRACE(name);
        ExpectOrder({"README", "ReadMe", "readme"});
        ExpectOrder({"a-b", "ab"});
        EXPECT_EQ(Sorted({"same", "same"}), (std::vector<std::string>{"same", "same"}));
    }
}

TEST(Collation, CLocaleComparesCaseFoldedCodePoints)
{
    const TCollationLocale locale("C.UTF-8");
    ExpectOrder({
        "_notes.txt",  // '_' lies between the upper and the lower case letters: before them once folded
        "Chapter10.xhtml", "chapter2.xhtml", "Images/a.png", "images/b.png", "Style.css", "zebra.css",
        "\xC3\x84rger.css",      // Ä (U+00C4)
        "\xC3\xA9lan.css",       // é (U+00E9)
        "\xEF\xBC\xA1.css",      // fullwidth A (U+FF21)
        "\xF0\x9F\x93\x96.css",  // 📖 (U+1F4D6): after U+FF21 by code point, not by UTF-16 unit
    });
}

TEST(Collation, UnknownLocaleFallsBackToCodePoints)
{
    const TCollationLocale locale("xx_YY.UTF-8");
    ExpectOrder({"Apple", "banana", "zebra", "\xC3\xA9lan"});
}

TEST(Collation, LcCollateAndLangCountWhenLcAllIsUnset)
{
    const TCollationLocale pinned("C");
    unsetenv("LC_ALL");
    setenv("LANG", "C", 1);
    setenv("LC_COLLATE", "en_US.UTF-8", 1);
    EXPECT_TRUE(Before("\xC3\xA9lan", "zebra"));
    unsetenv("LC_COLLATE");
    setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_TRUE(Before("\xC3\xA9lan", "zebra"));
    setenv("LANG", "C", 1);
    EXPECT_TRUE(Before("zebra", "\xC3\xA9lan"));
}

TEST(Collation, SortKeepsEveryTextOnce)
{
    const TCollationLocale locale("en_US.UTF-8");
    // Bytes that are no UTF-8 count as replacement characters, after the letters.
    EXPECT_EQ(Sorted({"b", "A", "a", "b", "\xFF\xFE", "\xFE"}),
              (std::vector<std::string>{"A", "a", "b", "b", "\xFE", "\xFF\xFE"}));
    EXPECT_TRUE(Sorted({}).empty());
}

TEST(Collation, SortOrderIsSortTextsOrderAndFollowsTheLocaleOfEachCall)
{
    const std::vector<std::string> texts{"zebra", "\xC3\xA9lan", "Apple", "apple"};
    const std::vector<std::size_t> userOrder{2, 3, 1, 0};
    const std::vector<std::size_t> cOrder{2, 3, 0, 1};
    for (int pass = 0; pass < 2; ++pass) {  // the second pass meets the kept order
        {
            const TCollationLocale locale("en_US.UTF-8");
            EXPECT_EQ(SortOrder(texts), userOrder);
            EXPECT_EQ(SortOrder(texts), userOrder);
            EXPECT_EQ(Sorted(texts), (std::vector<std::string>{"Apple", "apple", "\xC3\xA9lan", "zebra"}));
        }
        const TCollationLocale locale("C");
        EXPECT_EQ(SortOrder(texts), cOrder);
        EXPECT_EQ(SortOrder({"b", "a"}), (std::vector<std::size_t>{1, 0}));
    }
}

TEST(SameText, NoLocaleCountsAndFinalSigmaFolds)
{
    for (const char* name : {"C", "tr_TR.UTF-8"}) {
        const TCollationLocale locale(name);
        EXPECT_TRUE(SameText("i.css", "I.CSS")) << name;
        EXPECT_FALSE(SameText("I", "\xC4\xB1")) << name;        // dotless ı is no i, whatever the locale
        EXPECT_TRUE(SameText("\xCE\xA3", "\xCF\x82")) << name;  // Σ, final ς fold alike
    }
}

}  // namespace
