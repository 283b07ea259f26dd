#include "IndentLimit.h"

#include "TicketLayout.h"
#include "TicketPdf.h"

#include <algorithm>

namespace kv::output {

namespace {
// Courier New, 10 points: every character 0.6 em wide.
constexpr double kOutputCharacterPoints = 6.0;
// Each quarter of a sheet keeps half a centimetre from the cut line between
// them, as the pages are painted.
constexpr double kCutGapPoints = 72.0 / 2.54 / 2;
} // namespace

double ticketTextWidthPoints(const std::string &pageSettings, TicketsPerSheet perSheet)
{
    const double width = ticketsPageLayout(pageSettings).paintRect(QPageLayout::Point).width();
    return perSheet == TicketsPerSheet::Four ? width / 2 - kCutGapPoints : width;
}

int largestIndent(double textWidthPoints)
{
    const double room = kIndentRoomCharacters * kOutputCharacterPoints;
    for (int indent = kLargestSliderIndent; indent > 0; --indent)
        if (startIndentPoints(indent) + hangingIndentPoints(indent) + room <= textWidthPoints)
            return indent;
    return 0;
}

int usableIndent(int indent, const std::string &pageSettings, TicketsPerSheet perSheet)
{
    return std::clamp(indent, 0, largestIndent(ticketTextWidthPoints(pageSettings, perSheet)));
}

} // namespace kv::output
