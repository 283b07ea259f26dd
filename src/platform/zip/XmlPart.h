#pragma once
// Reading an XML part of a ZIP archive (the text of a .docx or .odt) token by
// token as it is unpacked, so that a part is never held whole, within limits
// that no real document comes near: a hostile part is refused, never followed
// into gigabytes or deep nesting.

#include "ZipArchive.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <stdexcept>

class QXmlStreamReader;

namespace kv::zip {

// Where the reading of a part is: the depth of the current element (the
// root is 1; an end element has the depth its start had).
struct XmlPlace
{
    int depth = 0;
    int skipTo = 0; // the depth of the element being passed over, 0 when none
    // Passes over everything up to the end of the element just started.
    void skipElement() { skipTo = depth; }
};

// Why a part was not read: a Russian clause without the file's name.
class XmlPartError : public std::runtime_error
{
public:
    enum class Kind {
        Unreadable, // missing, damaged, not well-formed XML, nested too deep
        TooLarge,   // an element or a run of text beyond kMaxXmlPiece
    };
    XmlPartError(Kind kind, const QString &why)
        : std::runtime_error(why.toStdString()), m_kind(kind), m_why(why)
    {
    }
    Kind kind() const { return m_kind; }
    const QString &why() const { return m_why; }

private:
    Kind m_kind;
    QString m_why;
};

// No element, attribute or run of text of a document is longer; the XML
// reader holds one such piece whole.
inline constexpr qint64 kMaxXmlPiece = qint64(16) * 1024 * 1024;
// Elements nested deeper than this are refused, as RTF groups are: no
// document nests tables and frames that far.
inline constexpr int kMaxXmlDepth = 1000;

struct XmlPartOptions
{
    // Told after the line and column of an XML error (" (после абзаца 9)").
    std::function<QString()> where;
    // Rewrites the bytes of the part piece by piece before they are read.
    std::function<QByteArray(QByteArrayView)> filter;
    qint64 maxSize = ZipArchive::kDefaultMaxSize;
};

// Hands every token of the part `member` outside skipped elements to
// `token`. Throws XmlPartError; what `token` throws is thrown on.
void readXmlPart(const ZipArchive &zip, const QString &member,
                 const std::function<void(const QXmlStreamReader &, XmlPlace &)> &token,
                 const XmlPartOptions &options = {});

} // namespace kv::zip
