#pragma once
// Paged output of the laid-out tickets: how many tickets go on a sheet of
// paper, which paragraph begins a ticket, and the program's own pagination
// that keeps a ticket on one page.

#include <QTextFormat>

class QPagedPaintDevice;
class QString;
class QTextDocument;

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

// Paints the document on the pages of `device` (its paint rectangle, in the
// document's screen units scaled to the device), the tickets put on the
// sheets as `perSheet` says. The document is laid out once at the width of a
// page or part; a ticket runs from one kTicketStartProperty paragraph to the
// next (what comes before the first mark goes with the first ticket). Fit: a
// ticket that does not fit the rest of a page begins the next one, and a
// ticket longer than a page breaks between lines; One: every ticket begins a
// page; Two and Four: one ticket in each half or quarter of the sheet, with
// dashed cut lines between them. A page break before a paragraph starts a
// new page. Each line is drawn once, whole. False with the reason in `error`
// (nothing painted, the device not even begun) when a ticket does not fit
// its part or the device cannot be painted on.
bool paintTicketPages(const QTextDocument &document, QPagedPaintDevice &device,
                      TicketsPerSheet perSheet, QString *error = nullptr);

} // namespace kv::output
