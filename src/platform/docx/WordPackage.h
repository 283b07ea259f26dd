#pragma once
// Finding the parts of a Word document (.docx) in its ZIP package.

#include <QString>
#include <QStringView>

namespace kv::zip {
class ZipArchive;
}

namespace kv::docx {

// Whether `ns` is the namespace of WordprocessingML, in the transitional
// form Word and LibreOffice write or the strict one.
bool isWordNamespace(QStringView ns);

// The main part of a Word document: the target of the package's
// officeDocument relation, word/document.xml when there is none. Throws
// kv::zip::XmlPartError when the relations cannot be read.
QString wordMainPart(const kv::zip::ZipArchive &zip);

// The part the relations of part `source` name by relation type `type`
// (its last path segment, as "styles"), resolved against the folder of
// `source`; empty when there is none or it leads out of the package.
QString relatedPart(const kv::zip::ZipArchive &zip, const QString &source, QStringView type);

} // namespace kv::docx
