/*
 * Feeds a ZIP member to a QXmlStreamReader piece by piece as ZipArchive::read unpacks it, and
 * hands each token to the caller's callback while keeping XmlPlace up to date. The reader waiting
 * for more bytes is told apart from a real error. A run of bytes with no token beyond
 * kMaxXmlPiece, nesting beyond kMaxXmlDepth, a part the archive cannot give, or a part that stops
 * before the document's end each becomes an XmlPartError.
 */
#include "XmlPart.h"

#include "platform/text/XmlError.h"

#include <QXmlStreamReader>

namespace kv::zip {

void readXmlPart(const ZipArchive &zip, const QString &member,
                 const std::function<void(const QXmlStreamReader &, XmlPlace &)> &token,
                 const XmlPartOptions &options)
{
    using Kind = XmlPartError::Kind;
    QXmlStreamReader xml;
    XmlPlace place;
    qint64 sinceToken = 0; // bytes given to the reader since its last token
    bool finished = false;
    const auto fail = [&] {
        throw XmlPartError(Kind::Unreadable,
                           QStringLiteral("ошибка в части %1, строка %2, столбец %3%4: %5")
                               .arg(member)
                               .arg(xml.lineNumber())
                               .arg(xml.columnNumber())
                               .arg(options.where ? options.where() : QString())
                               .arg(kv::text::xmlErrorText(xml)));
    };
    const auto drain = [&] {
        while (!finished) {
            xml.readNext();
            if (xml.hasError()) {
                // Here a premature end only means that the piece ended mid-token, and the next
                // piece resumes it. The same error is reported by fail() only when the whole part
                // ends that way.
                if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                    return; // more bytes wanted
                fail();
            }
            sinceToken = 0;
            // Depth rises before the callback sees a start element and falls after it sees the end
            // element, so the two tokens carry the same depth.
            if (xml.isStartElement() && ++place.depth > kMaxXmlDepth)
                throw XmlPartError(Kind::Unreadable,
                                   QStringLiteral("в части %1 элементы вложены глубже %2 уровней")
                                       .arg(member)
                                       .arg(kMaxXmlDepth));
            if (place.skipTo == 0)
                token(xml, place);
            if (xml.isEndElement()) {
                // The end token of the skipped element is not handed on either; skipping stops
                // only after it.
                if (place.skipTo == place.depth)
                    place.skipTo = 0;
                --place.depth;
            }
            finished = xml.tokenType() == QXmlStreamReader::EndDocument;
        }
    };
    QString why;
    const bool read = zip.read(
        member,
        [&](QByteArrayView piece) {
            // What follows the document's end is unpacked, unread, so that
            // the archive's checksum of the part is still checked.
            if (finished)
                return;
            const QByteArray bytes = options.filter ? options.filter(piece) : piece.toByteArray();
            sinceToken += bytes.size();
            // sinceToken is reset at every token, so it grows only while one element, attribute or
            // text run is still incomplete in the reader. Its bytes are counted before they reach
            // the reader.
            if (sinceToken > kMaxXmlPiece)
                throw XmlPartError(Kind::TooLarge,
                                   QStringLiteral("в части %1 есть элемент или текст длиннее %2 МБ")
                                       .arg(member)
                                       .arg(kMaxXmlPiece / (1024 * 1024)));
            xml.addData(bytes);
            drain();
        },
        &why, options.maxSize);
    if (!read)
        throw XmlPartError(Kind::Unreadable, why);
    if (!finished)
        fail(); // the part ends inside an element
}

} // namespace kv::zip
