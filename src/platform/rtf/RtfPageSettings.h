#pragma once
// The page settings a template carries into saved documents, taken from the
// template's RTF bytes.

#include <QByteArray>

#include <optional>
#include <string>
#include <string_view>

namespace kv::rtf {

// Everything from the first "\paperw" up to, not including, the first
// "\gutter" of the RTF text. Empty when either is missing or "\gutter" comes
// first, and also when the span holds a brace: it then runs across groups
// (the keywords are not together in one header) and inserting it would break
// the structure of the saved document.
std::string templatePageSettings(std::string_view rtf);

// The saved form of a document: its RTF with `settings` inserted after the
// first six bytes ("{\rtf1"). Settings made only of bytes 0..32 are not
// inserted; otherwise they go in unchanged.
QByteArray insertPageSettings(const QByteArray &rtf, std::string_view settings);

// The paper size and margins that page-setup keywords give, in twips (1/20
// point): \paperw, \paperh, \margl, \margr, \margt, \margb. A keyword
// that is missing (or not a positive number) leaves its value empty.
struct PageGeometry
{
    std::optional<int> paperWidth, paperHeight;
    std::optional<int> marginLeft, marginRight, marginTop, marginBottom;
};
PageGeometry pageGeometry(std::string_view settings);

// The page-setup keywords of `page` in the order RTF writers give them
// ("\paperw11906\paperh16838\margl1134..."); a missing value is left out.
std::string pageSettingsText(const PageGeometry &page);

} // namespace kv::rtf
