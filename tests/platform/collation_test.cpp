// The order of file names in the user's locale, whatever it is, and
// case-insensitive equality.
#include "platform/platform.h"
#include "platform/collation_order.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

using CollationOrder::Before;
using CollationOrder::ExpectOrder;
using CollationOrder::Sorted;

TEST(Collation, CaseIgnoredDigitsAsTextTiesByBytes)
{
    ExpectOrder({"apple.css", "Banana.css", "cherry.css"});
    ExpectOrder({"chapter10.xhtml", "chapter2.xhtml"});
    ExpectOrder({"README", "ReadMe", "readme"});
    EXPECT_EQ(Sorted({"same", "same"}), (std::vector<std::string>{"same", "same"}));
}

TEST(Collation, SortKeepsEveryTextOnceInSortOrdersOrder)
{
    const std::vector<std::string> texts{"b", "A", "a", "Cc"};
    EXPECT_EQ(SortOrder(texts), (std::vector<std::size_t>{1, 2, 0, 3}));
    EXPECT_EQ(Sorted(texts), (std::vector<std::string>{"A", "a", "b", "Cc"}));
    EXPECT_EQ(Sorted({"b", "A", "b", "a"}), (std::vector<std::string>{"A", "a", "b", "b"}));
    EXPECT_TRUE(Sorted({}).empty());
    EXPECT_TRUE(SortOrder({}).empty());
}

TEST(SameText, UnicodeCaseFoldingWithoutLocale)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {".XHTML", ".xhtml", true},
        {"\xC3\x89LAN", "\xC3\xA9lan", true},  // ÉLAN, élan
        {"\xCE\xA3", "\xCF\x83", true},        // Σ, σ
        {"I", "\xC4\xB1", false},              // dotless ı is no i, whatever the locale
        {"a-b", "ab", false},
        {"e", "\xC3\xA9", false},
        {"\xFF.CSS", "\xFF.css", true},  // bytes that are no UTF-8: ASCII case only
        {"\xFF.css", "\xFE.css", false},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameText(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

}  // namespace
