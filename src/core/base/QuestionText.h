#pragma once
// Short forms of a question's text for lists and titles.

#include <QString>

namespace kv::base {

// The first words of the text's first line: at most `maxWords` words and
// `maxLength` characters, followed by "…" when the text goes on.
QString firstWords(const QString &text, int maxWords = 8, qsizetype maxLength = 60);

} // namespace kv::base
