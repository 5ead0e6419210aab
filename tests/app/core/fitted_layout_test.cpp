// The layout's fit to measured captions: widened buttons keep their left and
// top, what stands right of them on their row moves, the client area widens.
#include "app/core/fitted_layout.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stand in the namespace
// of TBox; inside the unnamed namespace below, a failed comparison would not print the boxes this
// way.
void PrintTo(const TBox& box, std::ostream* out)
{
    *out << "{" << box.left << ", " << box.top << ", " << box.width << ", " << box.height << "}";
}

namespace {

// The vectors boxes, needed and fitted run in parallel: the same index means the same box in each.
// A needed width of 0 asks for nothing, and one below the present width leaves the box as wide as
// it is.
struct TFitCase {
    std::string name;
    std::vector<TBox> boxes;
    std::vector<int> needed;
    std::vector<TBox> fitted;
    // The growth is the largest push, not the move of the rightmost edge: in the case of a box on
    // another row the furthest edge stays at 50, yet a button grown from 20 to 30 takes the client
    // area to 110.
    int clientWidth;  // from 100
};

// A row of three buttons 10 apart, with a label above them and a list left
// of a column of two buttons, as the window has them.
const std::vector<TBox> Row = {{0, 50, 20, 10}, {30, 50, 20, 10}, {60, 50, 30, 10}};

// Pushes add up along one row but not across rows. With two widened buttons, growths of 7 and 5
// move the third box from 60 to 72 and the client width to 112. A box reaching into two rows that
// grow by 4 and 9 moves by 9, from 30 to 39, not by 13.
const TFitCase FitCases[] = {
    {"captions that fit change nothing", Row, {20, 15, 0}, Row, 100},
    {"the first of a row pushes the two right of it",
     Row,
     {27, 0, 0},
     {{0, 50, 27, 10}, {37, 50, 20, 10}, {67, 50, 30, 10}},
     107},
    {"two widened buttons on a row push the last by both",
     Row,
     {27, 25, 0},
     {{0, 50, 27, 10}, {37, 50, 25, 10}, {72, 50, 30, 10}},
     112},
    {"the last of a row only widens the client area",
     Row,
     {0, 0, 36},
     {{0, 50, 20, 10}, {30, 50, 20, 10}, {60, 50, 36, 10}},
     106},
    {"a list left of a column stays; the other button of the column stays",
     {{0, 0, 40, 60}, {50, 0, 40, 10}, {50, 30, 40, 10}},
     {0, 0, 55},
     {{0, 0, 40, 60}, {50, 0, 40, 10}, {50, 30, 55, 10}},
     115},
    {"a box on another row, or one whose top is the button's bottom, stays",
     {{0, 0, 20, 10}, {30, 10, 20, 10}, {30, 40, 20, 10}},
     {30, 0, 0},
     {{0, 0, 30, 10}, {30, 10, 20, 10}, {30, 40, 20, 10}},
     110},
    {"a label on the row moves; one just below the row stays",
     {{0, 0, 20, 10}, {25, 9, 0, 0}, {25, 10, 0, 0}},
     {26, 0, 0},
     {{0, 0, 26, 10}, {31, 9, 0, 0}, {25, 10, 0, 0}},
     106},
    {"a box overlapping two rows moves by the larger push",
     {{0, 0, 20, 10}, {0, 20, 20, 10}, {30, 5, 20, 20}},
     {24, 29, 0},
     {{0, 0, 24, 10}, {0, 20, 29, 10}, {39, 5, 20, 20}},
     109},
    {"a box touching the button's right edge moves with it",
     {{0, 0, 20, 10}, {20, 0, 20, 10}},
     {22, 0},
     {{0, 0, 22, 10}, {22, 0, 20, 10}},
     102},
    {"boxes in any order; a push through a box that itself fits",
     {{60, 50, 30, 10}, {30, 50, 20, 10}, {0, 50, 20, 10}},
     {0, 0, 24},
     {{64, 50, 30, 10}, {34, 50, 20, 10}, {0, 50, 24, 10}},
     104},
    {"no boxes", {}, {}, {}, 100},
};

class TFitToNeededWidthsTest : public testing::TestWithParam<TFitCase> {};

TEST_P(TFitToNeededWidthsTest, PlacesAndClientWidth)
{
    const TFitCase& c = GetParam();
    const TFittedLayout fitted = FitToNeededWidths(c.boxes, c.needed, 100);
    EXPECT_EQ(fitted.boxes, c.fitted);
    EXPECT_EQ(fitted.clientWidth, c.clientWidth);
}

INSTANTIATE_TEST_SUITE_P(Cases, TFitToNeededWidthsTest, testing::ValuesIn(FitCases),
                         [](const testing::TestParamInfo<TFitCase>& info) {
                             // GoogleTest takes only letters, digits and underscores here and
                             // wants each name once, so case names must still differ after the
                             // replacement. The cast matters because isalnum is undefined for a
                             // negative char.
                             std::string name;
                             for (const char ch : info.param.name)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

std::size_t IndexOf(TControl control)
{
    for (std::size_t i = 0; i < std::size(FormControls); ++i)
        if (FormControls[i].control == control)
            return i;
    // One past the last index, so a caller that subscripts with the result must ask for a control
    // the table holds.
    return std::size(FormControls);
}

// The window's own table with the two captions that a wider font cuts: the
// bottom row is pushed by PreviewBtn, the right column widens in place, the
// window by the larger of the two.
TEST(TFormFitTest, TheWindowsCutCaptionsWidenTheirButtonsAndTheWindow)
{
    std::vector<int> needed(std::size(FormControls), 0);
    needed[IndexOf(TControl::PreviewBtn)] = 170;
    needed[IndexOf(TControl::ViewAllBtn)] = 165;
    // Less than the button's 90, so it is moved by the push but not narrowed.
    needed[IndexOf(TControl::SaveBtn)] = 60;
    // At 96 dpi the scale is one to one, so the expected places below are in the table's own
    // pixels.
    const TFittedLayout fitted = FitToNeededWidths(FormBoxesAt(96), needed, FormClientWidth);
    const auto at = [&fitted](TControl control) { return fitted.boxes[IndexOf(control)]; };
    EXPECT_EQ(at(TControl::PreviewBtn), (TBox{12, 230, 170, 22}));
    EXPECT_EQ(at(TControl::SaveBtn), (TBox{236, 230, 90, 22}));
    EXPECT_EQ(at(TControl::CancelBtn), (TBox{334, 230, 90, 22}));
    EXPECT_EQ(at(TControl::ViewAllBtn), (TBox{254, 182, 165, 22}));
    EXPECT_EQ(at(TControl::EditBtn), (TBox{254, 30, 148, 22}));
    // The list spans 30 to 203 and so overlaps the row of ViewAllBtn, which starts at 182, but it
    // ends at 245, left of that button's 254, and stays.
    EXPECT_EQ(at(TControl::LstBx), (TBox{12, 30, 233, 173}));
    EXPECT_EQ(at(TControl::EditorLabel), (TBox{254, 70, 0, 0}));
    EXPECT_EQ(fitted.clientWidth, 434);
}

TEST(TFormFitTest, TheTableScalesByDpiAsMulDivRounds)
{
    struct TScaleCase {
        int pixels, dpi, scaled;
    };
    // Halves round up: 261 at 144 dpi is 391.5 and gives 392, and 10 at 168 dpi is 17.5 and gives
    // 18.
    for (const TScaleCase& c : {TScaleCase{254, 96, 254}, TScaleCase{254, 144, 381}, TScaleCase{261, 144, 392},
                                TScaleCase{148, 120, 185}, TScaleCase{10, 168, 18}, TScaleCase{0, 192, 0}}) {
        SCOPED_TRACE(std::to_string(c.pixels) + " at " + std::to_string(c.dpi));
        EXPECT_EQ(ScaleToDpi(c.pixels, c.dpi), c.scaled);
    }
    const std::vector<TBox> boxes = FormBoxesAt(144);
    // Boxes are looked up by table index, so the sizes must agree before any subscript.
    ASSERT_EQ(boxes.size(), std::size(FormControls));
    EXPECT_EQ(boxes[IndexOf(TControl::EditBtn)], (TBox{381, 45, 222, 33}));
}

TEST(TFormFitTest, CancelBtnIsMeasuredUnderBothItsCaptions)
{
    for (const TControlPlace& place : FormControls) {
        SCOPED_TRACE(place.caption);
        const std::vector<std::string> captions = CaptionsOf(place);
        // The caption of this button changes while the window is open, so its width has to suit
        // the longer text as well.
        if (place.control == TControl::CancelBtn) {
            EXPECT_EQ(captions, (std::vector<std::string>{"Close", "Cancel Changes"}));
        } else {
            EXPECT_EQ(captions, std::vector<std::string>{place.caption});
        }
    }
}

}  // namespace
