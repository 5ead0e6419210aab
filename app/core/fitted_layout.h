// The form's layout fitted to the captions a face measured: a button too
// narrow for its caption widens to the right, what stands to its right on
// its row moves with it, and the client area widens as much, so that no
// caption is cut whatever the font and the DPI.
#pragma once

#include "app/core/form_layout.h"

#include <string>
#include <vector>

// A control's place in pixels of the client area.
struct TBox {
    int left, top, width, height;

    int Right() const { return left + width; }
    bool operator==(const TBox& other) const
    {
        return left == other.left && top == other.top && width == other.width && height == other.height;
    }
};

// Places after fitting, and the client area's width that holds them.
struct TFittedLayout {
    std::vector<TBox> boxes;
    int clientWidth;
};

// Widens each of `boxes` to its `needed` width (one per box; 0 or less where
// nothing was measured) when that is larger, keeping its left and top. A box
// whose left is at or past another's right edge, and whose rows overlap the
// other's (a box of height 0, a label sized later, counts as its top row),
// moves right by as much as the other's right edge moved, so the gaps along a
// row stay as they were. The client width grows by the most any right edge
// moved; it never shrinks. Heights and tops are left as they are.
TFittedLayout FitToNeededWidths(const std::vector<TBox>& boxes, const std::vector<int>& needed, int clientWidth);

// `pixels` (0 or more) of the layout at `dpi` (96: as the layout gives
// them), rounded to the nearest pixel as the system's MulDiv does.
int ScaleToDpi(int pixels, int dpi);

// The places of FormControls at `dpi`, in the table's order (a label's width
// and height stay 0: the face sizes it to its text).
std::vector<TBox> FormBoxesAt(int dpi);

// Every caption the button of `place` shows in its life: its own, and
// CancelBtn's caption after a change was seen.
std::vector<std::string> CaptionsOf(const TControlPlace& place);
