// The indent slider keeps its 0..80 positions, but the indent used leaves a
// line of text room before the page's right margin, on every page and per
// sheet choice.
#include "core/output/IndentLimit.h"
#include "core/output/TicketLayout.h"

#include <gtest/gtest.h>

using namespace kv::output;

namespace {

// Where a question's wrapped lines begin once the slider has moved, in
// points, and the room a line keeps.
double textStart(int indent)
{
    return startIndentPoints(indent) + hangingIndentPoints(indent);
}
constexpr double kRoom = kIndentRoomCharacters * 6.0;

} // namespace

TEST(IndentLimit, LargestIndentLeavesALineOfTextAndNoMore)
{
    EXPECT_EQ(largestIndent(0), 0);
    EXPECT_EQ(largestIndent(textStart(1) + kRoom - 0.01), 0);
    EXPECT_EQ(largestIndent(textStart(1) + kRoom), 1);
    EXPECT_EQ(largestIndent(100000), kLargestSliderIndent);
    for (double width = 100; width < 2000; width += 37.5) {
        const int indent = largestIndent(width);
        if (indent > 0) {
            EXPECT_LE(textStart(indent) + kRoom, width) << width;
        }
        if (indent < kLargestSliderIndent) {
            EXPECT_GT(textStart(indent + 1) + kRoom, width) << width;
        }
    }
}

TEST(IndentLimit, ThePageAndThePerSheetChoiceGiveTheWidth)
{
    struct Case
    {
        const char *pageSettings;
        TicketsPerSheet perSheet;
        double width; // points
        int largest;
    };
    const Case cases[] = {
        // A4 (595 points wide) with 2 cm margins: the plain layout's page.
        {"", TicketsPerSheet::Fit, 481.61, 21},
        {"", TicketsPerSheet::Two, 481.61, 21},
        {"", TicketsPerSheet::One, 481.61, 21},
        // A quarter of it: half the width, less the gap at the cut line.
        {"", TicketsPerSheet::Four, 226.63, 5},
        // A landscape A4 template with 1 cm margins.
        {"\\paperw16838\\paperh11906\\margl567\\margr567", TicketsPerSheet::Fit, 785.2, 40},
        // A page too narrow for a line beside any indent.
        {"\\paperw3000\\paperh11906\\margl567\\margr567", TicketsPerSheet::Fit, 93.3, 0},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(ticketTextWidthPoints(c.pageSettings, c.perSheet), c.width, 0.05)
            << c.pageSettings;
        EXPECT_EQ(usableIndent(80, c.pageSettings, c.perSheet), c.largest) << c.pageSettings;
        EXPECT_EQ(usableIndent(3, c.pageSettings, c.perSheet), std::min(3, c.largest));
    }
    EXPECT_EQ(usableIndent(-4, "", TicketsPerSheet::Fit), 0);
}
