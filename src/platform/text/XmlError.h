#pragma once
// What went wrong in an XML file, in Russian: the XML reader's own texts are
// English, and every reader of XML the teacher gives (documents, Moodle
// banks) tells its refusals in the user's language.

#include <QString>

class QXmlStreamReader;

namespace kv::text {

// Why `xml` stopped with an error, as a clause without the file's name.
QString xmlErrorText(const QXmlStreamReader &xml);

} // namespace kv::text
