#pragma once
// Saving the laid-out tickets as a Word document (.docx): the page size and
// margins of the template last used (A4 with 2 cm margins when it gives
// none), the paragraphs kept together as the layout marks them, and for two
// or four tickets a sheet, tables of cells of exact height.

#include "TicketPages.h"

#include <QByteArray>
#include <QString>

#include <string>

class QTextDocument;

namespace kv::output {

// The document's .docx bytes on the page of `pageSettings` (RTF page-setup
// keywords, possibly empty); its lengths are `unitsPerPoint` layout units to
// a point (see LayoutOptions). Empty with the reason in `error` when a
// ticket does not fit its part of a sheet or the archive cannot be made.
QByteArray ticketsDocx(const QTextDocument &document, const std::string &pageSettings,
                       TicketsPerSheet perSheet = TicketsPerSheet::Fit, QString *error = nullptr,
                       double unitsPerPoint = 1.0);

// Writes ticketsDocx to `path` through a temporary file, so a failure
// leaves any previous file whole; nothing is written when it gives no bytes.
bool saveTicketsDocx(const QTextDocument &document, const std::string &pageSettings,
                     const QString &path, TicketsPerSheet perSheet = TicketsPerSheet::Fit,
                     QString *error = nullptr, double unitsPerPoint = 1.0);

} // namespace kv::output
