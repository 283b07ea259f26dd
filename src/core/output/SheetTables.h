#pragma once
// The laid-out tickets for word processors, when several go on a sheet: a
// document of tables, one per sheet, whose cells of exact height hold one
// ticket each, with dashed cut lines between them. Word and LibreOffice keep
// such cells where they are, which frames drawn by the program could not
// promise in a document the user goes on editing.

#include "TicketPages.h"

#include <QString>

#include <memory>

class QPageLayout;
class QTextDocument;

namespace kv::output {

// The tickets of `document`: each from a paragraph marked with
// kTicketStartProperty up to the next mark (paragraphs before the first
// mark go with the first ticket), as a document of the same default font
// holding one table per sheet: Two stacks two cells of half the page's text
// height, Four puts four cells of a quarter in 2 x 2. A page break comes
// between sheets; the cells stay a little short of the page so that the
// paragraphs a word processor needs around tables never push a sheet over.
// Lengths are `unitsPerPoint` layout units to a point, as in `document`.
// With Fit or One, or a document without text, the result is a copy. A
// ticket whose text, laid out at its cell's width, is higher than the cell
// gives null and `error` names it.
std::unique_ptr<QTextDocument> ticketsOnSheets(const QTextDocument &document,
                                               const QPageLayout &page, TicketsPerSheet perSheet,
                                               double unitsPerPoint, QString *error = nullptr);

// Gives every paragraph of each table inside a ticket (one that the
// ticket's text goes on after, as a header table does) keep-with-next and
// keep-lines-together, so that a word processor keeps the table on the page
// of the rest of its ticket; a table that ends its ticket is left as it is.
void keepTablesWithTheirTickets(QTextDocument &document);

} // namespace kv::output
