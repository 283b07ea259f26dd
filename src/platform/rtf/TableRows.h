#pragma once
// Table properties that word processors know and QTextTableCellFormat has no
// name for, kept as user properties: the writers of RTF and DOCX write them
// (\trrhN with a negative N, w:trHeight with w:hRule="exact").

#include <QTextTableCellFormat>

namespace kv::rtf {

// qreal, layout units: the exact height of the cell's row (the largest of
// the row's cells counts); absent or 0, the row grows with its text.
inline constexpr int kFixedRowHeightProperty = QTextFormat::UserProperty + 0x120;

inline double fixedRowHeight(const QTextTableCellFormat &format)
{
    return format.doubleProperty(kFixedRowHeightProperty);
}

} // namespace kv::rtf
