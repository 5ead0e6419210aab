// Checks of the one order of file names, for the collation tests of both
// systems.
#pragma once

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace CollationOrder {

inline std::vector<std::string> Sorted(std::vector<std::string> texts)
{
    Platform::SortTexts(texts);
    return texts;
}

// True when `a` sorts before `b`, whichever comes first in the list.
inline bool Before(const std::string& a, const std::string& b)
{
    return Platform::SortOrder({a, b}) == std::vector<std::size_t>{0, 1} &&
           Platform::SortOrder({b, a}) == std::vector<std::size_t>{1, 0};
}

// Every pair of the expected order sorts as it stands.
inline void ExpectOrder(const std::vector<std::string>& order)
{
    for (std::size_t i = 0; i < order.size(); ++i)
        for (std::size_t j = i + 1; j < order.size(); ++j)
            EXPECT_TRUE(Before(order[i], order[j])) << order[i] << " before " << order[j];
    std::vector<std::string> reversed(order.rbegin(), order.rend());
    EXPECT_EQ(Sorted(reversed), order);
}

}  // namespace CollationOrder
