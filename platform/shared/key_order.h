// Sorting texts by comparison keys made once per text; shared by the
// systems' collation files of the platform layer, not for callers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <vector>

namespace Platform::KeyOrder {

// The order of `texts` (indexes, first to last) by keys made once per text
// with `makeKey` and compared by `compareKeys` (negative, zero, positive);
// texts whose keys are equal are ordered by their bytes, so the order is
// total.
template <typename TKey, typename TMakeKey, typename TCompareKeys>
std::vector<std::size_t> OrderByKeys(const std::vector<std::string>& texts, TMakeKey makeKey, TCompareKeys compareKeys)
{
    std::vector<TKey> keys;
    keys.reserve(texts.size());
    for (const std::string& text : texts)
        keys.push_back(makeKey(text));
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const int byKey = compareKeys(keys[x], keys[y]);
        return byKey != 0 ? byKey < 0 : texts[x] < texts[y];
    });
    return order;
}

// Puts `texts` in `order` (as OrderByKeys gives it).
inline void Reorder(std::vector<std::string>& texts, const std::vector<std::size_t>& order)
{
    std::vector<std::string> sorted;
    sorted.reserve(texts.size());
    for (std::size_t index : order)
        sorted.push_back(std::move(texts[index]));
    texts = std::move(sorted);
}

}  // namespace Platform::KeyOrder
