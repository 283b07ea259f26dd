#pragma once
// The font a run of text is written in, as the writers of word-processor
// documents (RTF, DOCX) name it.

#include <QString>
#include <QStringList>
#include <QTextCharFormat>

namespace kv::rtf {

// The format's first font family, else its family property, else `fallback`
// (the document's default font): a format made by a cursor may carry either.
inline QString fontFamilyOf(const QTextCharFormat &format, const QString &fallback)
{
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.front().isEmpty())
        return families.front();
    const QString family = format.stringProperty(QTextFormat::FontFamily);
    return family.isEmpty() ? fallback : family;
}

} // namespace kv::rtf
