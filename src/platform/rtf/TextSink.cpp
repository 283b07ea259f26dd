#include "TextSink.h"

#include <QTextCursor>

namespace kv::rtf {

void CursorSink::setBlockFormat(const QTextBlockFormat &format)
{
    m_cursor.setBlockFormat(format);
}

void CursorSink::insertText(const QString &text, const QTextCharFormat &format)
{
    m_cursor.insertText(text, format);
}

void CursorSink::insertBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat)
{
    m_cursor.insertBlock(format, charFormat);
}

} // namespace kv::rtf
