#pragma once
// GIFT: Moodle's plain-text question format. Questions are separated by
// empty lines; "::name::" before a text names it, "{...}" holds the answers,
// "$CATEGORY: path" starts a category, lines beginning with "//" are
// comments, and "\~ \= \# \{ \} \: \\" and "\n" stand for the characters
// themselves and a line break.

#include "QuestionSet.h"

#include <QByteArray>

namespace kv::exchange {

// Every category as "$CATEGORY: $course$/top/<name>", then its questions as
// essay questions "::name::[plain]text{}". UTF-8.
QByteArray writeGift(const QuestionSet &set);

// The question texts of a GIFT file, of every question type: the answer
// block left out (a blank "_____" where it stood inside the text), the
// "[html]", "[moodle]", "[plain]" and "[markdown]" prefixes honoured (HTML
// turned into text). Categories and skipped questions as readMoodleXml.
// Throws std::runtime_error with a Russian message naming `fileName` and the
// line of a question whose braces do not match.
QuestionSet readGift(const QByteArray &bytes, const QString &fileName);

// `text` with the GIFT special characters escaped and line breaks as "\n".
QString giftEscape(const QString &text);

} // namespace kv::exchange
