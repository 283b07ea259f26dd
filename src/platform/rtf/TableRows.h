#pragma once
// Table properties that word processors know and QTextTableCellFormat has no
// name for, kept as user properties: the writers of RTF and DOCX write them
// (\trrhN with a negative N, w:trHeight with w:hRule="exact"; \trkeep,
// w:cantSplit).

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

// bool, on the table's format: none of its rows is broken across pages, a
// row that does not fit on the rest of a page goes to the next one.
inline constexpr int kUnbrokenRowsProperty = QTextFormat::UserProperty + 0x128;

inline bool rowsUnbroken(const QTextTableFormat &format)
{
    return format.boolProperty(kUnbrokenRowsProperty);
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
