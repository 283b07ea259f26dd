#pragma once
// How far the indent slider may push the tickets' text: the slider keeps its
// 0..80 positions, but the indent used always leaves a line of text room
// before the page's right margin.

#include "TicketPages.h"

#include <string>

namespace kv::output {

// Characters of the output font a line keeps beside the largest indent.
inline constexpr int kIndentRoomCharacters = 20;
// The last slider position.
inline constexpr int kLargestSliderIndent = 80;

// The width, in points, that one ticket's lines have on the page of
// `pageSettings` (RTF page-setup keywords, possibly empty: A4 with 2 cm
// margins, see ticketsPageLayout) when the tickets go `perSheet` on a sheet:
// the page's text width, or half of it less the gap at the cut line for four
// on a sheet.
double ticketTextWidthPoints(const std::string &pageSettings, TicketsPerSheet perSheet);

// The largest slider position (0..80) whose start indent and hanging indent
// together (where the wrapped lines of a question begin once the slider has
// moved) leave kIndentRoomCharacters characters of the output font on a line
// `textWidthPoints` wide; 0 when even that line is narrower.
int largestIndent(double textWidthPoints);

// The slider position to use for `indent` on the page of `pageSettings`
// with `perSheet`: `indent`, or the largest one the page leaves room for.
int usableIndent(int indent, const std::string &pageSettings, TicketsPerSheet perSheet);

} // namespace kv::output
