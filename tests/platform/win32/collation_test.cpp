// The order of names is CompareStringEx's in the user's locale, ignoring
// case, with ties by UTF-16 code units; equality ignoring case folds the
// final sigma too.
#include "platform/win32/internal.h"
#include "support/wine.h"

#include <gtest/gtest.h>

using namespace Platform;
using TestSupport::RunningUnderWine;

namespace {

// CompareStringEx's answer for two names: negative, zero or positive.
int Compare(const std::string& a, const std::string& b)
{
    const std::wstring x = Win32::Wide(a);
    const std::wstring y = Win32::Wide(b);
    return CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE, x.data(), static_cast<int>(x.size()), y.data(),
                           static_cast<int>(y.size()), nullptr, nullptr, 0) -
           CSTR_EQUAL;
}

TEST(WindowsCollation, EveryPairInCompareStringExsOrder)
{
    const std::vector<std::string> names = {
        "OEBPS/_notes.txt",
        "OEBPS/chapter10.xhtml",
        "OEBPS/chapter2.xhtml",
        "OEBPS/\xC3\xA9lan.xhtml",
        "OEBPS/Images/a.png",
        "OEBPS/images/b.png",
        "OEBPS/Style.css",
        "OEBPS/zebra.css",
        "README",
        "ReadMe",
        "readme",
        "a-b",
        "ab",
        "\xEF\xBC\xA1.css",
        "\xF0\x9F\x93\x96.css",
    };
    const std::vector<std::size_t> order = SortOrder(names);
    ASSERT_EQ(order.size(), names.size());
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        const std::string& a = names[order[i]];
        const std::string& b = names[order[i + 1]];
        const int byLocale = Compare(a, b);
        // Ties by UTF-16 code units.
        EXPECT_TRUE(byLocale < 0 || (byLocale == 0 && Win32::Wide(a) < Win32::Wide(b))) << a << " before " << b;
    }
}

TEST(WindowsSameText, TheFinalSigmaFoldsWithSigma)
{
    if (RunningUnderWine())
        GTEST_SKIP() << "Wine's ordinal case table leaves the final sigma apart from the capital sigma";
    EXPECT_TRUE(SameText("\xCE\xA3", "\xCF\x82"));  // Σ, final ς
}

}  // namespace
