/*
 * Keeps the first line of the text, with CR taken as a line break and spaces collapsed, cut to the
 * word and length limits. It adds "…" when anything was left out, including any later line.
 */
#include "QuestionText.h"

#include <QStringList>

namespace kv::base {

QString firstWords(const QString &text, int maxWords, qsizetype maxLength)
{
    QString all = text;
    all.replace(u'\r', u'\n');
    const QString firstLine = all.section(u'\n', 0, 0).simplified();
    QString start = firstLine.split(u' ', Qt::SkipEmptyParts).mid(0, maxWords).join(u' ');
    if (start.size() > maxLength)
        start = start.left(maxLength).trimmed();
    if (start.size() < firstLine.size() || firstLine.size() < all.trimmed().size())
        start += QStringLiteral("…");
    return start;
}

} // namespace kv::base
