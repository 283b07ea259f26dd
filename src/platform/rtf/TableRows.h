#pragma once
// Table properties that word processors know and QTextTableCellFormat has no
// name for, kept as user properties: the writers of RTF and DOCX write them
// (\trrhN with a negative N, w:trHeight with w:hRule="exact").

#include <QTextTableCellFormat>
#include <QTextTableFormat>

namespace kv::rtf {

// qreal, layout units: the exact height of the cell's row (the largest of
// the row's cells counts); absent or 0, the row grows with its text.
inline constexpr int kFixedRowHeightProperty = QTextFormat::UserProperty + 0x120;

inline double fixedRowHeight(const QTextTableCellFormat &format)
{
    return format.doubleProperty(kFixedRowHeightProperty);
}

// Word processors make no more columns than this; the readers put the cells
// past it into the last one.
inline constexpr int kMaxTableColumns = 63;

// A table as word processors draw one: each cell with its own borders (a
// cell's edge without a border property has none), no space between cells.
inline QTextTableFormat wordProcessorTableFormat()
{
    QTextTableFormat format;
    format.setBorderCollapse(true);
    format.setBorder(0);
    format.setCellSpacing(0);
    format.setCellPadding(0);
    return format;
}

} // namespace kv::rtf
