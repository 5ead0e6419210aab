// The layout's fit to measured captions, for both faces.
#include "app/core/fitted_layout.h"

#include <algorithm>
#include <numeric>

namespace {

// True when the rows of `a` and `b` overlap; a box of height 0 takes its top row.
bool RowsOverlap(const TBox& a, const TBox& b)
{
    const auto bottom = [](const TBox& box) { return box.top + std::max(box.height, 1); };
    return a.top < bottom(b) && b.top < bottom(a);
}

// True when `box` stands right of `other` on its row: it moves when `other` grows.
bool StandsRightOf(const TBox& box, const TBox& other)
{
    return box.left >= other.Right() && box.left > other.left && RowsOverlap(box, other);
}

}  // namespace

TFittedLayout FitToNeededWidths(const std::vector<TBox>& boxes, const std::vector<int>& needed, int clientWidth)
{
    const std::size_t count = boxes.size();
    std::vector<int> growth(count, 0);
    for (std::size_t i = 0; i < count && i < needed.size(); ++i)
        growth[i] = std::max(0, needed[i] - boxes[i].width);
    // From left to right, so that a box's own shift is known before it
    // pushes the boxes right of it.
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&boxes](std::size_t a, std::size_t b) { return boxes[a].left < boxes[b].left; });
    std::vector<int> shift(count, 0);
    int widening = 0;
    for (std::size_t j : order) {
        for (std::size_t i : order) {
            if (boxes[i].left >= boxes[j].left)
                break;
            if (StandsRightOf(boxes[j], boxes[i]))
                shift[j] = std::max(shift[j], shift[i] + growth[i]);
        }
        widening = std::max(widening, shift[j] + growth[j]);
    }
    TFittedLayout fitted{boxes, clientWidth + widening};
    for (std::size_t i = 0; i < count; ++i) {
        fitted.boxes[i].left += shift[i];
        fitted.boxes[i].width += growth[i];
    }
    return fitted;
}

int ScaleToDpi(int pixels, int dpi)
{
    // MulDiv's rounding: a half pixel up.
    return static_cast<int>((static_cast<long long>(pixels) * dpi + 48) / 96);
}

std::vector<TBox> FormBoxesAt(int dpi)
{
    std::vector<TBox> boxes;
    for (const TControlPlace& place : FormControls)
        boxes.push_back({ScaleToDpi(place.left, dpi), ScaleToDpi(place.top, dpi), ScaleToDpi(place.width, dpi),
                         ScaleToDpi(place.height, dpi)});
    return boxes;
}

std::vector<std::string> CaptionsOf(const TControlPlace& place)
{
    if (place.control == TControl::CancelBtn)
        return {CloseCaption, CancelChangesCaption};
    return {place.caption};
}
