#include "TicketFile.h"

#include "platform/rtf/RtfPageSettings.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/text/SafeFile.h"

#include <QTextDocument>

#include <algorithm>
#include <array>

namespace kv::output {

QString ticketsText(const QTextDocument &document)
{
    // The raw text keeps every character; plain text would turn non-breaking
    // spaces into ordinary ones. A table's cells begin and end with frame
    // marks: each cell's text is on lines of its own.
    QString text = document.toRawText();
    for (QChar &c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QChar(u'\xfdd0') ||
            c == QChar(u'\xfdd1'))
            c = u'\n';
    return text;
}

bool hasVisibleText(const QTextDocument &document)
{
    const QString text = document.toRawText();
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

bool saveTicketsRtf(kv::rtf::RtfStreamWriter &writer, const std::string &pageSettings,
                    const QString &path, QString *error)
{
    const kv::rtf::RtfStreamWriter::Parts rtf = writer.finish();
    // The page settings go into the header, as for a whole document.
    const QByteArray head = kv::rtf::insertPageSettings(rtf.head, pageSettings);
    const std::array<QByteArrayView, 3> pieces = {head, rtf.body, rtf.tail};
    return kv::text::saveFileSafely(path, pieces, error);
}

bool printTickets(const QTextDocument &document, QPagedPaintDevice &device,
                  TicketsPerSheet perSheet, QString *error)
{
    return paintTicketPages(document, device, perSheet, error);
}

} // namespace kv::output
