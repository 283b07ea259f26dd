/*
 * Locates the parts of a Word package by reading its relations parts through kv::zip::readXmlPart.
 * wordMainPart follows the package-level officeDocument relation and falls back to kMainPart when
 * it finds none. relatedPart works out the relations part of any source part and resolves the
 * target against that part's folder, refusing targets that climb above the archive root. Both rely
 * on relationTarget, which keeps only the first matching Relationship.
 */
#include "WordPackage.h"

#include "WordMl.h"
#include "platform/zip/XmlPart.h"

#include <QXmlStreamReader>

namespace kv::docx {
namespace {

// The target of the first relation of `type` in the relations part `rels`,
// as written; empty when there is none.
QString relationTarget(const kv::zip::ZipArchive &zip, const QString &rels, QStringView type)
{
    if (!zip.contains(rels))
        return {};
    QString target;
    bool found = false;
    kv::zip::readXmlPart(zip, rels, [&](const QXmlStreamReader &xml, kv::zip::XmlPlace &) {
        if (found || !xml.isStartElement() || xml.name() != u"Relationship")
            return;
        const QStringView typeValue = xml.attributes().value(QLatin1String("Type"));
        // Only the last segment of Type is compared. For example, "styles" matches any Type ending
        // in "/styles", so a relation written under either the transitional or the strict URI
        // matches.
        if (!typeValue.endsWith(u'/' + type.toString()))
            return;
        found = true;
        target = xml.attributes().value(QLatin1String("Target")).toString();
    });
    return target;
}

} // namespace

bool isWordNamespace(QStringView ns)
{
    return ns == kWordNamespace || ns == u"http://purl.oclc.org/ooxml/wordprocessingml/main";
}

QString wordMainPart(const kv::zip::ZipArchive &zip)
{
    QString target = relationTarget(zip, QStringLiteral("_rels/.rels"), u"officeDocument");
    while (target.startsWith(u'/'))
        target.remove(0, 1);
    return target.isEmpty() ? QString(kMainPart) : target;
}

QString relatedPart(const kv::zip::ZipArchive &zip, const QString &source, QStringView type)
{
    const qsizetype slash = source.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : source.left(slash + 1);
    // For example, "word/document.xml" gives "word/_rels/document.xml.rels". A source without a
    // slash has slash = -1, so the folder is empty and mid(0) takes the whole name.
    const QString rels =
        folder + QStringLiteral("_rels/") + source.mid(slash + 1) + QStringLiteral(".rels");
    const QString target = relationTarget(zip, rels, type);
    if (target.isEmpty())
        return {};
    // Segments resolved by hand: a name in an archive is no path on disk.
    QStringList segments;
    // A relative target starts from the source's folder, so "../media/a.png" from "word/" becomes
    // "media/a.png". A target starting with '/' starts at the archive root.
    if (!target.startsWith(u'/'))
        segments = folder.split(u'/', Qt::SkipEmptyParts);
    for (const QString &segment : target.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u".")
            continue;
        if (segment == u"..") {
            // A ".." above the root would name something outside the package, so the result is
            // empty.
            if (segments.isEmpty())
                return {};
            segments.removeLast();
            continue;
        }
        segments.append(segment);
    }
    return segments.join(u'/');
}

} // namespace kv::docx
