#pragma once
// Saving the laid-out tickets as PDF: the page size and margins of the
// template last used (A4 with 2 cm margins when it gives none), the fonts
// embedded, the text selectable. Pages break as the RTF of the same layout
// breaks in a word processor with the same page settings.

#include "TicketPages.h"

#include <QByteArray>
#include <QPageLayout>
#include <QString>

#include <functional>
#include <string>

class QPdfWriter;
class QTextDocument;

namespace kv::output {

// The page of `pageSettings` (RTF page-setup keywords, possibly empty): its
// paper size and margins where it gives them, A4 and 2 cm otherwise.
QPageLayout ticketsPageLayout(const std::string &pageSettings);

// A PDF of the program's own, titled `title`, on `page`: `paint` draws its
// pages on the writer. False when the page cannot be used.
bool writePdf(const QString &title, const QPageLayout &page,
              const std::function<void(QPdfWriter &)> &paint, QByteArray &bytes,
              QString *error = nullptr);

// Writes the document as PDF to `path` through a temporary file, so a failure
// leaves any previous file whole. On failure returns false with the reason in
// `error`.
// The tickets go on the sheets as `perSheet` says.
bool saveTicketsPdf(const QTextDocument &document, const std::string &pageSettings,
                    const QString &path, TicketsPerSheet perSheet = TicketsPerSheet::Fit,
                    QString *error = nullptr);

} // namespace kv::output
