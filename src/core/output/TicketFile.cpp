#include "TicketFile.h"

#include "platform/rtf/RtfPageSettings.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/text/SafeFile.h"

#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QScreen>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <memory>

namespace kv::output {

QString ticketsText(const QTextDocument &document)
{
    // The raw text keeps every character; plain text would turn non-breaking
    // spaces into ordinary ones.
    QString text = document.toRawText();
    for (QChar &c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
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
    (void)perSheet;
    (void)error;
    // A document with a page size prints page by page as it stands; the
    // page size is the printable area in the document's (screen) units, so
    // that sizes come out true on paper.
    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->setDefaultFont(document.defaultFont());
    copy->setDocumentMargin(0);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal screenDpiX = screen ? screen->logicalDotsPerInchX() : 96.0;
    const qreal screenDpiY = screen ? screen->logicalDotsPerInchY() : 96.0;
    copy->setPageSize(QSizeF(device.width() * screenDpiX / device.logicalDpiX(),
                             device.height() * screenDpiY / device.logicalDpiY()));
    copy->print(&device);
    return true;
}

} // namespace kv::output
