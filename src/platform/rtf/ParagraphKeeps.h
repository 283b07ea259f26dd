#pragma once
// Paragraph properties that word processors know and QTextBlockFormat has no
// name for, kept as user properties of the block format: the ticket layout
// sets them, the RTF and DOCX writers write them (\keepn, \keep; keepNext,
// keepLines) and the program's own pagination keeps such paragraphs on one
// page. A page break before a paragraph is Qt's own pageBreakPolicy.

#include <QTextBlockFormat>

namespace kv::rtf {

// bool: the paragraph stays on the page of the next one.
inline constexpr int kKeepWithNextProperty = QTextFormat::UserProperty + 0x100;
// bool: the lines of the paragraph are not split across pages.
inline constexpr int kKeepLinesTogetherProperty = QTextFormat::UserProperty + 0x101;

inline bool keepsWithNext(const QTextBlockFormat &format)
{
    return format.boolProperty(kKeepWithNextProperty);
}
inline bool keepsLinesTogether(const QTextBlockFormat &format)
{
    return format.boolProperty(kKeepLinesTogetherProperty);
}

} // namespace kv::rtf
