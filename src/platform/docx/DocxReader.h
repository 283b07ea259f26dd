#pragma once
// Reads Word documents (.docx) into a TextSink with the calls the RTF reader
// gives for the same content: paragraphs with their alignment, indents,
// spacing and keeps, runs with font, size, bold, italic, underline and
// colour, tabs and line breaks, the styles of the document resolved, and
// tables through the sink's table calls. Hidden and deleted text is left
// out. The document is hostile until read: the package is unpacked part by
// part within limits, links in it are never followed, the XML is read as a
// stream without recursion on its depth, and memory stays bounded whatever
// the document holds.

#include <QByteArray>
#include <QString>

#include <string>

namespace kv::rtf {
class TextSink;
}

namespace kv::docx {

struct DocxReadOptions
{
    // Lengths (indents, spacing, column widths) go into the sink as layout
    // units, this many to a point, as RtfReadOptions::unitsPerPoint.
    double unitsPerPoint = 1.0;
};

class DocxReader
{
public:
    DocxReader() = default;
    explicit DocxReader(DocxReadOptions options) : m_options(options) {}

    // The body of the document into `sink`, as into an empty document
    // through a cursor at its end. False with a Russian reason in
    // errorString(); the sink then holds what was read before the fault.
    // `fileName` names the document in messages.
    bool read(const QByteArray &bytes, kv::rtf::TextSink &sink, const QString &fileName = {});
    // The same for the file at `path`: only a regular file, never through a
    // symbolic link.
    bool readFile(const QString &path, kv::rtf::TextSink &sink);

    QString errorString() const { return m_errorString; }
    // The paper size and margins of the document's first section as the
    // page-setup keywords of RTF that kv::rtf::templatePageSettings takes
    // from an RTF template ("\paperw11906\paperh16838\margl1134..."); empty
    // when the document gives no paper size.
    const std::string &pageSettings() const { return m_pageSettings; }

    // The unpacked main part and the styles may be no larger: a template is
    // a few pages, and a package that unpacks beyond this is a bomb.
    static constexpr qint64 kMaxMainPartSize = qint64(256) * 1024 * 1024;
    static constexpr qint64 kMaxStylesSize = qint64(32) * 1024 * 1024;

private:
    DocxReadOptions m_options;
    QString m_errorString;
    std::string m_pageSettings;
};

} // namespace kv::docx
