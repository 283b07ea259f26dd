/*
 * Turns RTF page settings into a Qt page layout and renders the tickets as a PDF in memory before
 * anything reaches the disk. saveTicketsPdf builds the layout with ticketsPageLayout. It then has
 * writePdf open a QPdfWriter on a byte buffer and lets printTickets paint through the callback.
 * Only when the layout is accepted and the painting succeeds are the bytes handed to
 * saveFileSafely. The same error string is passed to every step, so the step that fails reports
 * its reason.
 */
#include "TicketPdf.h"

#include "TicketFile.h"
#include "core/app/ProjectInfo.h"
#include "platform/rtf/RtfPageSettings.h"
#include "platform/text/SafeFile.h"

#include <QBuffer>
#include <QPdfWriter>

namespace kv::output {

namespace {
// RTF measures lengths in twips, twenty to a point.
constexpr double kTwipsPerPoint = 20.0;
// 72 points per inch over 2.54 cm per inch, times 2, is about 56.7 points.
constexpr double kDefaultMarginPoints = 72.0 * 2.0 / 2.54; // 2 cm
} // namespace

QPageLayout ticketsPageLayout(const std::string &pageSettings)
{
    const kv::rtf::PageGeometry g = kv::rtf::pageGeometry(pageSettings);
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    // A twip value given by the settings becomes points, and a missing one takes the fallback;
    // e.g. 11906 twips gives about 595.3 points.
    const auto points = [](const std::optional<int> &twips, double fallback) {
        return twips ? *twips / kTwipsPerPoint : fallback;
    };
    // Each side of the paper falls back to A4 on its own, so settings that give only a width keep
    // A4's height.
    const QSizeF paper(points(g.paperWidth, a4.width()), points(g.paperHeight, a4.height()));
    // The check below falls back when either pair of margins leaves less than 36 points of text
    // width or height.
    QMarginsF margins(
        points(g.marginLeft, kDefaultMarginPoints), points(g.marginTop, kDefaultMarginPoints),
        points(g.marginRight, kDefaultMarginPoints), points(g.marginBottom, kDefaultMarginPoints));
    // Margins that leave no room for text are the default ones.
    if (margins.left() + margins.right() >= paper.width() - 36 ||
        margins.top() + margins.bottom() >= paper.height() - 36)
        margins = QMarginsF(kDefaultMarginPoints, kDefaultMarginPoints, kDefaultMarginPoints,
                            kDefaultMarginPoints);
    // The page size keeps its orientation in its width and height.
    return QPageLayout(QPageSize(paper, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, margins, QPageLayout::Point);
}

bool writePdf(const QString &title, const QPageLayout &page,
              const std::function<void(QPdfWriter &)> &paint, QByteArray &bytes, QString *error)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setCreator(QString::fromUtf8(kv::app::kApplicationTitle));
    writer.setTitle(title);
    // At 600 dpi the writer's device metrics, and so the painter's units, are in six-hundredths of
    // an inch.
    writer.setResolution(600);
    // When the layout is refused, `paint` is never called.
    if (!writer.setPageLayout(page)) {
        if (error)
            *error = QStringLiteral("неверный размер страницы");
        return false;
    }
    // The callback's own result is not seen here, so callers capture it themselves, as
    // saveTicketsPdf does with `printed`.
    paint(writer);
    return true;
}

bool saveTicketsPdf(const QTextDocument &document, const std::string &pageSettings,
                    const QString &path, TicketsPerSheet perSheet, QString *error)
{
    QByteArray bytes;
    // It is set only inside the callback, so it stays false when writePdf returns before painting.
    bool printed = false;
    if (!writePdf(
            QStringLiteral("Билеты"), ticketsPageLayout(pageSettings),
            [&](QPdfWriter &writer) { printed = printTickets(document, writer, perSheet, error); },
            bytes, error) ||
        !printed)
        return false;
    // Only a PDF whose layout was accepted and whose painting succeeded is written to `path`.
    return kv::text::saveFileSafely(path, bytes, error);
}

} // namespace kv::output
