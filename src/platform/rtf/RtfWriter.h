#pragma once
// Writes a QTextDocument (or a fragment of one) as RTF that word processors
// open and that RtfReader reads back to the same text and formats.
//
// The output begins with "{\rtf1" (six bytes) followed by a control word, so
// page settings can be inserted right after those six bytes. Text that
// Windows-1251 holds is written as \'hh under \ansicpg1251 with Cyrillic
// (\fcharset204) fonts; any other character as \uN with a "?" fallback.

#include "TextSink.h"

#include <QByteArray>
#include <QFont>

#include <memory>
#include <utility>
#include <vector>

class QTextDocument;
class QTextDocumentFragment;

namespace kv::rtf {

// Lengths of the document (indents, spacing) are layout units, `unitsPerPoint`
// of them to a point: 1 for a document only saved, the screen's pixels per
// point for one shown (so that it shows as it prints).
QByteArray writeRtf(const QTextDocument &document, double unitsPerPoint = 1.0);
QByteArray writeRtf(const QTextDocumentFragment &fragment, double unitsPerPoint = 1.0);

class RtfParts;
class TableBuffer;

// Writes RTF as text comes, without building a document: the bytes are
// those writeRtf gives for a document with the default font `defaultFont`
// built by the same calls through a cursor at its end (starting empty).
// Only the current paragraph is held besides the bytes.
class RtfStreamWriter : public TextSink
{
public:
    explicit RtfStreamWriter(const QFont &defaultFont, double unitsPerPoint = 1.0);
    ~RtfStreamWriter() override;

    void setBlockFormat(const QTextBlockFormat &format) override;
    void insertText(const QString &text, const QTextCharFormat &format) override;
    void insertBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat) override;

    // A table is held until its end (its columns are known only then) and
    // written as writeRtf writes the table a cursor builds from the calls.
    void beginTable(const QTextTableFormat &format) override;
    void beginTableRow() override;
    void beginTableCell(const QTextTableCellFormat &format) override;
    void endTable() override;

    // The RTF, in three parts to be written one after another: the header
    // (whose first six bytes are "{\rtf1", as for writeRtf), the body and
    // the end. Ends the writing: nothing is to be added afterwards.
    struct Parts
    {
        QByteArray head;
        QByteArray body;
        QByteArray tail;
    };
    Parts finish();

private:
    void writeParagraph();

    std::unique_ptr<RtfParts> m_parts;
    std::unique_ptr<TableBuffer> m_table;
    // The current paragraph follows the end of another (not the start of the
    // text nor a table): a table begun in it takes its place.
    bool m_afterParagraph = false;
    QByteArray m_body;
    // The current paragraph: its format, its text and its runs of one
    // format (each a format and a length).
    QTextBlockFormat m_blockFormat;
    QString m_text;
    std::vector<std::pair<QTextCharFormat, qsizetype>> m_runs;
};

} // namespace kv::rtf
