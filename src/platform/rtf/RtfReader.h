#pragma once
// Reads RTF into a QTextDocument, or into a sink that takes the same text
// without one (see TextSink): the text with its character formats (font,
// size, bold, italic, underline, strike-out, colours) and paragraph formats
// (alignment, indents, spacing). Files from any word processor are read;
// damaged ones (unbalanced braces, cut off) give what can be read, and hostile
// ones stop with an error that names the byte where reading gave up. Memory
// and time stay proportional to the input.

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <string>

class QTextCursor;
class QTextDocument;

namespace kv::rtf {

class TextSink;

enum class ReadError {
    None,
    FileError, // the file could not be read
    NotRtf,    // the bytes do not begin with "{\rtf"
    TooDeep,   // groups nested deeper than kMaxGroupDepth
};

// What the reader makes of structures a plain text has no place for.
struct RtfReadOptions
{
    // The numbers of automatic list items ("1.", "•") as text before the item.
    bool listNumbers = true;
    // Tables as tables: the sink gets them through its table calls, with the
    // cells' widths, borders and exact row heights (see TableRows.h); a table
    // nested in a cell gives its cells as paragraphs of that cell.
    bool tables = false;
    // Without tables: each table cell as a paragraph of its own; otherwise
    // the cells of a row make one paragraph, separated by tabs.
    bool cellsAsParagraphs = false;
    // Lengths (indents, spacing) go into the document as layout units, this
    // many to a point (see writeRtf).
    double unitsPerPoint = 1.0;
};

class RtfReader
{
public:
    RtfReader() = default;
    explicit RtfReader(RtfReadOptions options) : m_options(options) {}

    // Deeper nesting than this is refused; real documents stay far below.
    static constexpr int kMaxGroupDepth = 500;

    // Replaces the content of `document` with the RTF. On an error the
    // document holds what was read before it.
    bool read(QByteArrayView rtf, QTextDocument *document);
    // Inserts the RTF at the cursor; the first paragraph of the RTF joins the
    // paragraph at the cursor. The cursor ends after the inserted text.
    bool insert(QByteArrayView rtf, QTextCursor &cursor);
    bool readFile(const QString &path, QTextDocument *document);
    // The text into `sink`, as into an empty document through a cursor at its
    // end; the title is not kept. `bytes`, when given, receives the file's
    // bytes.
    bool read(QByteArrayView rtf, TextSink &sink);
    bool readFile(const QString &path, TextSink &sink, std::string *bytes = nullptr);

    ReadError error() const { return m_error; }
    // Byte offset at which reading stopped (0 for file errors).
    std::size_t errorPosition() const { return m_errorPosition; }
    // A Russian message for the user; names the file when one was read.
    QString errorString() const { return m_errorString; }
    // True when the input was damaged and repaired while reading: a closing
    // brace without its group was ignored, or groups were left open at the end.
    bool wasRepaired() const { return m_repaired; }

private:
    // Reads into `sink`; the title goes to `titled` when one is given.
    bool run(QByteArrayView rtf, TextSink &sink, const QString &fileName, QTextDocument *titled);
    bool runInto(QByteArrayView rtf, QTextDocument *document, const QString &fileName);
    bool readFileBytes(const QString &path, std::string &bytes);

    RtfReadOptions m_options;
    ReadError m_error = ReadError::None;
    std::size_t m_errorPosition = 0;
    QString m_errorString;
    bool m_repaired = false;
};

} // namespace kv::rtf
