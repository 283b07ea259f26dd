#pragma once
// Names shared by the reader and the writer of Word documents (.docx): the
// parts of the package and the namespaces of WordprocessingML.

#include <QLatin1StringView>

namespace kv::docx {

// The main part, as the package relationships of documents made by Word and
// LibreOffice name it.
inline constexpr QLatin1StringView kMainPart("word/document.xml");
inline constexpr QLatin1StringView
    kWordNamespace("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
inline constexpr QLatin1StringView
    kRelationshipsNamespace("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// WordprocessingML measures page and indents in twips (1/20 point) and
// font sizes in half-points.
inline constexpr double kTwipsPerPoint = 20.0;

} // namespace kv::docx
