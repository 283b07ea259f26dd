#pragma once
// Writes a QTextDocument as a Word document (.docx) that Word and LibreOffice
// open: paragraphs with their alignment, indents, tab stops, spacing and
// keeps, runs with font, size, bold, italic, underline and colours, line
// breaks and tabs, and tables with their widths, borders, exact row heights
// and merged cells, on the paper and margins of a page layout. The same
// document always gives the same bytes.

#include <QByteArray>
#include <QString>

class QPageLayout;
class QTextDocument;

namespace kv::docx {

// The package's bytes: [Content_Types].xml, _rels/.rels, word/document.xml,
// word/styles.xml and word/_rels/document.xml.rels in a ZIP archive. Lengths
// of the document (indents, spacing, tab stops, widths) are layout units,
// `unitsPerPoint` of them to a point (see kv::rtf::writeRtf). Empty with a
// Russian reason in `error` when the archive cannot be made.
QByteArray writeDocx(const QTextDocument &document, const QPageLayout &page,
                     double unitsPerPoint = 1.0, QString *error = nullptr);

// The main part alone (word/document.xml), for the writer's users that
// check what it holds.
QByteArray documentXml(const QTextDocument &document, const QPageLayout &page,
                       double unitsPerPoint = 1.0);

} // namespace kv::docx
