#pragma once
// Paged output of the laid-out tickets: how many tickets go on a sheet of
// paper, and which paragraph begins a ticket.

#include <QTextFormat>

namespace kv::output {

// bool, on the block format of the first paragraph of each ticket (set by the
// ticket layout): the program's own pagination keeps the paragraphs from one
// such mark to the next on one page, or puts them on a part of a sheet.
inline constexpr int kTicketStartProperty = QTextFormat::UserProperty + 0x110;

enum class TicketsPerSheet {
    Fit,  // as many whole tickets as fit on a page, one after another
    One,  // each ticket on a page of its own
    Two,  // the sheet cut into halves, top and bottom, a ticket in each
    Four, // the sheet cut into quarters, 2 x 2
};

} // namespace kv::output
