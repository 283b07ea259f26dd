/*
 * Saves laid-out tickets as RTF, gives their plain text, tests them for visible text and prints
 * them. Two and Four per sheet go through ticketsOnSheets and then the plain save. The stream
 * overload joins the writer's head, body and tail. Every save goes through the safe-file writer.
 */
#include "TicketFile.h"

#include "SheetTables.h"
#include "TicketPdf.h"

#include "platform/rtf/RtfPageSettings.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/text/SafeFile.h"

#include <QPageLayout>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace kv::output {

QString ticketsText(const QTextDocument &document)
{
    // The raw text keeps every character; plain text would turn non-breaking
    // spaces into ordinary ones. A table's cells begin and end with frame
    // marks: each cell's text is on lines of its own.
    QString text = document.toRawText();
    // The replacement is in place and one for one, so the length stays the same and an empty
    // paragraph still gives an empty line.
    for (QChar &c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QChar(u'\xfdd0') ||
            c == QChar(u'\xfdd1'))
            c = u'\n';
    return text;
}

bool hasVisibleText(const QTextDocument &document)
{
    const QString text = document.toRawText();
    // A character is visible unless it is white space, a control character or a format character.
    // White space here includes the paragraph and line separators, so blanks and paragraph ends
    // alone give false.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const QChar::Category category = c.category();
        return !c.isSpace() && category != QChar::Other_Control && category != QChar::Other_Format;
    });
}

QByteArray ticketsRtf(const QTextDocument &document, const std::string &pageSettings,
                      double unitsPerPoint)
{
    return kv::rtf::insertPageSettings(kv::rtf::writeRtf(document, unitsPerPoint), pageSettings);
}

bool saveTicketsRtf(const QTextDocument &document, const std::string &pageSettings,
                    const QString &path, QString *error, double unitsPerPoint)
{
    const QByteArray bytes = ticketsRtf(document, pageSettings, unitsPerPoint);
    return kv::text::saveFileSafely(path, bytes, error);
}

namespace {

// The RTF page-setup keywords of `page`.
std::string pageSettingsOf(const QPageLayout &page)
{
    const QRectF paper = page.fullRect(QPageLayout::Point);
    const QMarginsF margins = page.margins(QPageLayout::Point);
    // Points become twips at twenty to a point, rounded to the nearest: an A4 width of 595.28
    // points gives 11905.6, which rounds to 11906.
    const auto twips = [](double points) { return int(std::lround(points * 20)); };
    return kv::rtf::pageSettingsText({twips(paper.width()), twips(paper.height()),
                                      twips(margins.left()), twips(margins.right()),
                                      twips(margins.top()), twips(margins.bottom())}) +
           ' ';
}

} // namespace

bool saveTicketsRtf(const QTextDocument &document, const std::string &pageSettings,
                    const QString &path, TicketsPerSheet perSheet, QString *error,
                    double unitsPerPoint)
{
    // Fit and One need no tables, so the document goes out unchanged with the caller's settings.
    if (perSheet != TicketsPerSheet::Two && perSheet != TicketsPerSheet::Four)
        return saveTicketsRtf(document, pageSettings, path, error, unitsPerPoint);
    const QPageLayout page = ticketsPageLayout(pageSettings);
    const std::unique_ptr<QTextDocument> sheets =
        ticketsOnSheets(document, page, perSheet, unitsPerPoint, error);
    if (!sheets)
        return false;
    // The settings are rebuilt from the layout actually used. So when pageSettings was empty, the
    // file still names the A4 page the cells were sized for.
    return saveTicketsRtf(*sheets, pageSettingsOf(page), path, error, unitsPerPoint);
}

bool saveTicketsRtf(kv::rtf::RtfStreamWriter &writer, const std::string &pageSettings,
                    const QString &path, QString *error)
{
    const kv::rtf::RtfStreamWriter::Parts rtf = writer.finish();
    // The page settings go into the header, as for a whole document.
    const QByteArray head = kv::rtf::insertPageSettings(rtf.head, pageSettings);
    // The three pieces go to the writer in order, as views, without first being copied into one
    // array.
    const std::array<QByteArrayView, 3> pieces = {head, rtf.body, rtf.tail};
    return kv::text::saveFileSafely(path, pieces, error);
}

bool printTickets(const QTextDocument &document, QPagedPaintDevice &device,
                  TicketsPerSheet perSheet, QString *error)
{
    return paintTicketPages(document, device, perSheet, error);
}

} // namespace kv::output
