#pragma once
// Paged output of the laid-out tickets: how many tickets go on a sheet of
// paper.

namespace kv::output {

enum class TicketsPerSheet {
    Fit,  // as many whole tickets as fit on a page, one after another
    One,  // each ticket on a page of its own
    Two,  // the sheet cut into halves, top and bottom, a ticket in each
    Four, // the sheet cut into quarters, 2 x 2
};

} // namespace kv::output
