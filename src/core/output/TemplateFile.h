#pragma once
// Ticket template files of either kind the program reads: RTF (.rtf) and
// Word documents (.docx), as word processors save them.

#include <QString>
#include <QStringList>

#include <string>

namespace kv::rtf {
class TextSink;
}

namespace kv::output {

// The name patterns of template files in a folder ("*.rtf", "*.docx"); a
// folder listing matches them in any letter case.
QStringList templateFilePatterns();

// Reads the template file at `path` into `sink`, as into an empty
// document: a .docx (any letter case) as a Word document, any other name as
// RTF. Lengths go in as layout units, `unitsPerPoint` to a point. Returns
// the page settings the template carries into saved documents (RTF
// page-setup keywords, see kv::rtf::templatePageSettings; empty when it
// carries none). A template that is a symbolic link is not read: a working
// folder received from someone else could point it at any file. Throws
// std::runtime_error with a Russian message naming the file when the
// template cannot be read.
std::string readTemplateFile(const QString &path, kv::rtf::TextSink &sink, double unitsPerPoint);

} // namespace kv::output
