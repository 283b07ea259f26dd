#pragma once
// What the tests of Word documents share: the parts of a written package
// taken apart (unzipped, the XML parsed into a small tree), and LibreOffice
// run on a document to see what a word processor makes of it.

#include "common/ExternalTools.h"

#include "platform/zip/ZipArchive.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kv::test {

// One element of an XML part: its qualified name, attributes, text and
// child elements.
struct XmlNode
{
    QString name;
    QMap<QString, QString> attributes;
    QString text;
    std::vector<std::unique_ptr<XmlNode>> children;

    QString attr(const QString &key) const { return attributes.value(key); }
    // The direct children named `name`.
    std::vector<const XmlNode *> all(const QString &childName) const
    {
        std::vector<const XmlNode *> found;
        for (const auto &child : children)
            if (child->name == childName)
                found.push_back(child.get());
        return found;
    }
    // The first child on the path of names separated by '/', or null.
    const XmlNode *at(const QString &path) const
    {
        const XmlNode *node = this;
        for (const QString &step : path.split(u'/')) {
            const XmlNode *next = nullptr;
            for (const auto &child : node->children)
                if (child->name == step) {
                    next = child.get();
                    break;
                }
            if (!next)
                return nullptr;
            node = next;
        }
        return node;
    }
    // Every text below the node, in order.
    QString allText() const
    {
        QString out = text;
        for (const auto &child : children)
            out += child->allText();
        return out;
    }
};

// The root element of `xml`; a failed parse fails the test and gives null.
inline std::unique_ptr<XmlNode> parseXml(const QByteArray &xml)
{
    auto root = std::make_unique<XmlNode>();
    std::vector<XmlNode *> open{root.get()};
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            auto node = std::make_unique<XmlNode>();
            node->name = reader.qualifiedName().toString();
            for (const QXmlStreamAttribute &a : reader.attributes())
                node->attributes.insert(a.qualifiedName().toString(), a.value().toString());
            XmlNode *raw = node.get();
            open.back()->children.push_back(std::move(node));
            open.push_back(raw);
        } else if (reader.isEndElement()) {
            open.pop_back();
        } else if (reader.isCharacters()) {
            open.back()->text += reader.text().toString();
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    if (reader.hasError() || root->children.empty())
        return nullptr;
    return std::move(root->children.front());
}

// A member of the archive `zip`, unpacked; empty when missing.
inline QByteArray unzipMember(const QByteArray &zip, const QString &member)
{
    kv::zip::ZipArchive archive;
    QString error;
    if (!archive.open(zip, &error)) {
        ADD_FAILURE() << error.toStdString();
        return {};
    }
    QByteArray bytes;
    if (!archive.read(
            member, [&](QByteArrayView piece) { bytes.append(piece); }, &error))
        ADD_FAILURE() << member.toStdString() << ": " << error.toStdString();
    return bytes;
}

// Converts `input` with LibreOffice to `format` ("txt", "pdf") into
// `folder`, with a profile of its own there; the converted file's path, or
// an empty string (with the reason added to the failures) when it failed.
inline QString convertWithOffice(const QString &input, const QString &format, const QString &folder)
{
    const QString soffice = findProgram(QStringLiteral("soffice"));
    const QString filter =
        format == QLatin1String("txt") ? QStringLiteral("txt:Text (encoded):UTF8") : format;
    QProcess p;
    p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") +
                          QDir(folder).filePath(QStringLiteral("profile")),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), filter,
                      QStringLiteral("--outdir"), folder, input});
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "soffice did not finish converting " << input.toStdString();
        return {};
    }
    const QString out = QDir(folder).filePath(QFileInfo(input).completeBaseName() + u'.' + format);
    if (!QFile::exists(out)) {
        ADD_FAILURE() << "soffice made no " << format.toStdString() << " of " << input.toStdString()
                      << ": " << p.readAllStandardError().toStdString();
        return {};
    }
    return out;
}

} // namespace kv::test

// Skips the current test when LibreOffice is missing.
#define KV_REQUIRE_OFFICE()                                                                        \
    do {                                                                                           \
        if (::kv::test::findProgram(QStringLiteral("soffice")).isEmpty())                          \
            GTEST_SKIP() << "soffice (LibreOffice) is not installed";                              \
    } while (false)
