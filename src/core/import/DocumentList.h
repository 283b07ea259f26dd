#pragma once
// Lists of questions kept in word-processor documents: Word (.docx),
// LibreOffice (.odt) and RTF. Each paragraph of the document is one line of
// the list and an empty paragraph an empty line; the lines then go through
// the text-list import unchanged. Automatic list numbers are no part of a
// paragraph's text, table cells are read cell by cell in order, and
// formatting is dropped.

#include <QString>
#include <QStringList>

namespace kv::import {

// The paragraphs of a .docx, .odt or .rtf document, told apart by their
// content (the extension only decides which kind a damaged file was meant to
// be). Throws std::runtime_error with a Russian message naming the file and
// the place where reading stopped.
// Memory stays bounded whatever the document holds: a document whose text
// would not fit the budget is refused as too large.
QStringList readDocumentParagraphs(const QString &path);
// The same for the bytes of the file `path`, already read.
QStringList readDocumentParagraphs(const QString &path, const QByteArray &bytes);

// A list file as the import window's editor shows it (lines joined by '\n'):
// the paragraphs of a document, otherwise the text list as decodeTextList
// reads it. Throws std::runtime_error with a Russian message.
QString readListFile(const QString &path);

// The open dialog filter of the question import: text lists and documents.
QString listFileDialogFilter();

// The line without a number typed at its start ("1.", "12)", "1.2.", "а)",
// "(б)", "•", "–" and the blanks after it); other lines unchanged.
QString stripTypedNumber(const QString &line);
// The same for every line of an editor's text.
QString stripTypedNumbers(const QString &text);

} // namespace kv::import
