#include "TicketPages.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>

#include <algorithm>
#include <memory>
#include <vector>

namespace kv::output {
namespace {

// Lines that overlap (the cells of a table row) and cannot be parted: a page
// breaks only between bands.
struct Band
{
    qreal top = 0;
    qreal bottom = 0;
    int ticket = 0;
    bool blank = true;        // no visible character: may be left out at a page top
    bool breakBefore = false; // a page break before its paragraph
};

// What is drawn, in document order: a paragraph of the top level line by
// line, or a frame (a table) through the document layout; with the top and
// bottom of its lines.
struct Item
{
    QTextBlock block;
    QTextFrame *frame = nullptr;
    QPointF origin; // of the paragraph's layout
    qreal top = 0;
    qreal bottom = 0;
};

// The tickets of a laid-out document as bands, in document order.
struct Bands
{
    std::vector<Band> bands;
    std::vector<Item> items;
    // The first paragraph of each ticket, for naming it.
    std::vector<QTextBlock> firstBlocks;
};

class BandCollector
{
public:
    explicit BandCollector(const QTextDocument &document) : m_layout(*document.documentLayout()) {}

    // Adds the lines of `block`; false when it has none.
    bool add(const QTextBlock &block, Item &item)
    {
        const QTextBlockFormat format = block.blockFormat();
        if (format.boolProperty(kTicketStartProperty)) {
            if (m_marked)
                ++m_ticket;
            m_marked = true;
        }
        if (m_result.firstBlocks.size() <= std::size_t(m_ticket))
            m_result.firstBlocks.push_back(block);
        const QTextLayout *lines = block.layout();
        if (!block.isVisible() || !lines || lines->lineCount() == 0)
            return false;
        const QPointF origin = m_layout.blockBoundingRect(block).topLeft();
        const bool blank = block.text().trimmed().isEmpty();
        bool breakBefore =
            m_breakNext || (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
        m_breakNext = format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter;
        const bool first = item.top >= item.bottom;
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            Band band{origin.y() + line.y(), origin.y() + line.y() + line.height(), m_ticket, blank,
                      breakBefore};
            breakBefore = false;
            if (first && i == 0) {
                item.top = band.top;
                item.bottom = band.bottom;
            }
            item.top = std::min(item.top, band.top);
            item.bottom = std::max(item.bottom, band.bottom);
            // Lines beside the ones before (table cells) join their band.
            constexpr qreal kTouch = 0.01;
            std::vector<Band> &bands = m_result.bands;
            while (!bands.empty() && band.top < bands.back().bottom - kTouch &&
                   band.bottom > bands.back().top + kTouch) {
                const Band &before = bands.back();
                band.top = std::min(band.top, before.top);
                band.bottom = std::max(band.bottom, before.bottom);
                band.ticket = std::min(band.ticket, before.ticket);
                band.blank = band.blank && before.blank;
                band.breakBefore = band.breakBefore || before.breakBefore;
                bands.pop_back();
            }
            bands.push_back(band);
        }
        item.origin = origin;
        return true;
    }

    Bands take() { return std::move(m_result); }
    Bands &result() { return m_result; }

private:
    QAbstractTextDocumentLayout &m_layout;
    Bands m_result;
    int m_ticket = 0;
    bool m_marked = false;
    bool m_breakNext = false;
};

Bands collectBands(const QTextDocument &document)
{
    BandCollector collector(document);
    for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
        Item item;
        if (QTextFrame *frame = it.currentFrame()) {
            item.frame = frame;
            bool any = false;
            const int end = frame->lastPosition();
            for (QTextBlock block = document.findBlock(frame->firstPosition());
                 block.isValid() && block.position() <= end; block = block.next())
                any = collector.add(block, item) || any;
            if (any)
                collector.result().items.push_back(item);
        } else {
            item.block = it.currentBlock();
            if (collector.add(item.block, item))
                collector.result().items.push_back(item);
        }
    }
    return collector.take();
}

// A stretch of the document, from `top` to `bottom`, on part `part` of a
// sheet.
struct Slice
{
    int part = 0;
    qreal top = 0;
    qreal bottom = 0;
};
using Page = std::vector<Slice>;

// The name of ticket `ticket` in messages: the text of its first paragraph
// that has any.
QString ticketName(const Bands &bands, int ticket)
{
    QTextBlock block = bands.firstBlocks[std::size_t(ticket)];
    const QTextBlock end = std::size_t(ticket) + 1 < bands.firstBlocks.size()
                               ? bands.firstBlocks[std::size_t(ticket) + 1]
                               : QTextBlock();
    for (; block.isValid() && block != end; block = block.next()) {
        const QString text = block.text().simplified();
        if (!text.isEmpty())
            return QStringLiteral("«%1»").arg(text.left(80));
    }
    return QStringLiteral("№%1 по порядку").arg(ticket + 1);
}

// Full pages of height `height`: tickets one after another (Fit) or each on
// a page of its own (One).
std::vector<Page> placeOnPages(const std::vector<Band> &bands, qreal height, bool ticketPerPage)
{
    std::vector<Page> pages;
    std::size_t first = 0;
    while (first < bands.size()) {
        std::size_t end = first;
        while (end < bands.size() && bands[end].ticket == bands[first].ticket)
            ++end;
        // Empty lines at a ticket's end need not fit: they are left out at
        // the top of the next page.
        std::size_t last = end - 1;
        while (last > first && bands[last].blank)
            --last;
        bool open = pages.empty() || (ticketPerPage && first > 0) || bands[first].breakBefore ||
                    bands[last].bottom - pages.back().back().top > height;
        for (std::size_t i = first; i < end; ++i) {
            const Band &band = bands[i];
            if (!open && i > first && band.breakBefore)
                open = true;
            // A ticket longer than a page runs on between lines.
            if (!open && band.bottom - pages.back().back().top > height)
                open = true;
            if (open) {
                if (band.blank)
                    continue; // no empty lines at the top of a page
                pages.push_back({Slice{0, band.top, band.bottom}});
                open = false;
                continue;
            }
            pages.back().back().bottom = band.bottom;
        }
        first = end;
    }
    return pages;
}

// One ticket in each of the `parts` parts of a sheet, each `height` high.
bool placeInParts(const Bands &bands, qreal height, int parts, std::vector<Page> &pages,
                  QString *error)
{
    const std::vector<Band> &all = bands.bands;
    int part = 0;
    for (std::size_t first = 0; first < all.size();) {
        std::size_t end = first;
        while (end < all.size() && all[end].ticket == all[first].ticket)
            ++end;
        // Empty lines at either end are left out.
        std::size_t from = first;
        while (from < end && all[from].blank)
            ++from;
        std::size_t to = end;
        while (to > from && all[to - 1].blank)
            --to;
        if (from < to) {
            if (all[to - 1].bottom - all[from].top > height) {
                if (error)
                    *error = QStringLiteral("Билет %1 не помещается на %2 листа: выберите меньше "
                                            "билетов на листе или сократите его текст.")
                                 .arg(ticketName(bands, all[first].ticket),
                                      parts == 2 ? QStringLiteral("половину")
                                                 : QStringLiteral("четверть"));
                return false;
            }
            if (part == 0)
                pages.emplace_back();
            pages.back().push_back(Slice{part, all[from].top, all[to - 1].bottom});
            part = (part + 1) % parts;
        }
        first = end;
    }
    return true;
}

// Draws what lies between the slice's top and bottom; `from` moves on past
// the items above it (slices come in document order).
void drawSlice(QPainter &painter, const QTextDocument &document, const std::vector<Item> &items,
               std::size_t &from, const Slice &slice)
{
    constexpr qreal kInside = 0.25;
    while (from < items.size() && items[from].bottom <= slice.top + kInside)
        ++from;
    for (std::size_t i = from; i < items.size() && items[i].top < slice.bottom - kInside; ++i) {
        const Item &item = items[i];
        // A paragraph with more than text (a list mark, a background, a
        // rule) is drawn whole by the document layout when it lies inside.
        const QTextBlockFormat format = item.frame ? QTextBlockFormat() : item.block.blockFormat();
        const bool decorated =
            !item.frame &&
            (item.block.textList() || format.hasProperty(QTextFormat::BackgroundBrush) ||
             format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth));
        const bool inside =
            item.top >= slice.top - kInside && item.bottom <= slice.bottom + kInside;
        if (item.frame || (decorated && inside)) {
            // Rows never straddle a slice: the document layout draws the
            // cells whose lines lie inside.
            // The clip stays clear of the paragraphs beside, whose bounds
            // the layout rounds up: it would draw their nearest line.
            constexpr qreal kClear = 1.5;
            QAbstractTextDocumentLayout::PaintContext context;
            const qreal top = std::max(slice.top, item.top) + kClear;
            const qreal bottom = std::min(slice.bottom, item.bottom) - kClear;
            context.clip = QRectF(-1e6, top, 2e6, std::max<qreal>(0, bottom - top));
            document.documentLayout()->draw(&painter, context);
            continue;
        }
        // Line by line: QTextLayout's own clipping draws the line above the
        // clip as well.
        const QTextLayout *layout = item.block.layout();
        for (int l = 0; l < layout->lineCount(); ++l) {
            const QTextLine line = layout->lineAt(l);
            const qreal top = item.origin.y() + line.y();
            if (top >= slice.top - kInside && top + line.height() <= slice.bottom + kInside)
                line.draw(&painter, item.origin);
        }
    }
}

} // namespace

bool paintTicketPages(const QTextDocument &document, QPagedPaintDevice &device,
                      TicketsPerSheet perSheet, QString *error)
{
    // The document's lengths are screen units; the device's are its dots.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal scaleX = device.logicalDpiX() / (screen ? screen->logicalDotsPerInchX() : 96.0);
    const qreal scaleY = device.logicalDpiY() / (screen ? screen->logicalDotsPerInchY() : 96.0);
    const QSizeF page(device.width() / scaleX, device.height() / scaleY);
    // Parts of a sheet keep a gap of 1 cm with the cut line in its middle.
    const qreal gap = (screen ? screen->logicalDotsPerInchY() : 96.0) / 2.54;
    const int parts = perSheet == TicketsPerSheet::Two    ? 2
                      : perSheet == TicketsPerSheet::Four ? 4
                                                          : 1;
    const QSizeF part(parts == 4 ? (page.width() - gap) / 2 : page.width(),
                      parts == 1 ? page.height() : (page.height() - gap) / 2);
    if (part.width() < 1 || part.height() < 1) {
        if (error)
            *error = QStringLiteral("на странице нет места для текста");
        return false;
    }
    const auto partOrigin = [&](int index) {
        const qreal x = parts == 4 && index % 2 == 1 ? part.width() + gap : 0;
        const qreal y = parts > 1 && index >= parts / 2 ? part.height() + gap : 0;
        return QPointF(x, y);
    };

    std::unique_ptr<QTextDocument> copy(document.clone());
    copy->setDefaultFont(document.defaultFont());
    // A clone leaves out the format of the first paragraph, which may be the
    // mark of the first ticket.
    QTextCursor(copy->begin()).setBlockFormat(document.begin().blockFormat());
    copy->setDocumentMargin(0);
    copy->setTextWidth(part.width());
    copy->documentLayout()->documentSize(); // lays the whole document out
    const Bands bands = collectBands(*copy);

    std::vector<Page> pages;
    if (parts == 1)
        pages = placeOnPages(bands.bands, part.height(), perSheet == TicketsPerSheet::One);
    else if (!placeInParts(bands, part.height(), parts, pages, error))
        return false;

    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = QStringLiteral("устройство печати не готово");
        return false;
    }
    painter.scale(scaleX, scaleY);
    QPen cut(Qt::gray, 0.75, Qt::DashLine);
    std::size_t nextItem = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p > 0 && !device.newPage()) {
            if (error)
                *error = QStringLiteral("не удалось начать новую страницу");
            return false;
        }
        if (parts > 1) {
            painter.save();
            painter.setPen(cut);
            painter.drawLine(QPointF(0, page.height() / 2),
                             QPointF(page.width(), page.height() / 2));
            if (parts == 4)
                painter.drawLine(QPointF(page.width() / 2, 0),
                                 QPointF(page.width() / 2, page.height()));
            painter.restore();
        }
        for (const Slice &slice : pages[p]) {
            painter.save();
            const QPointF origin = partOrigin(slice.part);
            painter.translate(origin.x(), origin.y() - slice.top);
            // Borders of a table are cut at the part; text never: the slice
            // ends between lines and only its whole lines are drawn.
            painter.setClipRect(QRectF(-gap / 2, slice.top - gap / 2, part.width() + gap,
                                       slice.bottom - slice.top + gap));
            drawSlice(painter, *copy, bands.items, nextItem, slice);
            painter.restore();
        }
    }
    painter.end();
    return true;
}

} // namespace kv::output
