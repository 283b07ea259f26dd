/*
 * Builds .docx bytes on the page the template's settings describe. By TicketsPerSheet it chooses
 * between sheet tables and a copy of the document with kept tables, and it saves the bytes through
 * the safe-file writer.
 */
#include "TicketDocx.h"

#include "SheetTables.h"
#include "TicketPdf.h"

#include "platform/docx/DocxWriter.h"
#include "platform/text/SafeFile.h"

#include <QPageLayout>
#include <QTextDocument>

#include <memory>

namespace kv::output {

QByteArray ticketsDocx(const QTextDocument &document, const std::string &pageSettings,
                       TicketsPerSheet perSheet, QString *error, double unitsPerPoint)
{
    const QPageLayout page = ticketsPageLayout(pageSettings);
    if (perSheet == TicketsPerSheet::Two || perSheet == TicketsPerSheet::Four) {
        const std::unique_ptr<QTextDocument> sheets =
            ticketsOnSheets(document, page, perSheet, unitsPerPoint, error);
        // Null means a ticket overflowed its cell, and ticketsOnSheets has already put the reason
        // in error. The empty array passes that failure on.
        if (!sheets)
            return {};
        return kv::docx::writeDocx(*sheets, page, unitsPerPoint, error);
    }
    // One ticket a page and as many as fit come from the layout's page
    // breaks and keeps, which tables inside a ticket get here.
    const std::unique_ptr<QTextDocument> kept(document.clone());
    // These are set on the copy explicitly, so it measures text with the source's font and indent
    // width.
    kept->setDefaultFont(document.defaultFont());
    kept->setIndentWidth(document.indentWidth());
    keepTablesWithTheirTickets(*kept);
    return kv::docx::writeDocx(*kept, page, unitsPerPoint, error);
}

bool saveTicketsDocx(const QTextDocument &document, const std::string &pageSettings,
                     const QString &path, TicketsPerSheet perSheet, QString *error,
                     double unitsPerPoint)
{
    const QByteArray bytes = ticketsDocx(document, pageSettings, perSheet, error, unitsPerPoint);
    // An empty array is how ticketsDocx reports failure, so the file is not touched then.
    if (bytes.isEmpty())
        return false;
    return kv::text::saveFileSafely(path, bytes, error);
}

} // namespace kv::output
