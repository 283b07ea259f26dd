// Any bytes given to the reader of question lists in documents: no crash,
// and every paragraph it gives is one line. The first byte picks how the rest
// is given: as the bytes of a .docx, .odt or .rtf file (the container's path,
// RTF), or as the XML parts of a document, packed into a ZIP archive here so
// that the parsers behind the container are reached too.
#include "core/import/DocumentList.h"
#include "platform/zip/ZipArchive.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv); // RTF is read into a text document
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    using kv::zip::makeArchive;
    QString name;
    QByteArray file;
    switch (data[0] % 6) {
    case 0:
        name = QStringLiteral("fuzz.docx");
        file = rest;
        break;
    case 1:
        name = QStringLiteral("fuzz.odt");
        file = rest;
        break;
    case 2:
        name = QStringLiteral("fuzz.rtf");
        file = rest;
        break;
    case 3:
        name = QStringLiteral("fuzz.docx");
        file = makeArchive({{QStringLiteral("word/document.xml"), rest, {}}});
        break;
    case 4:
        name = QStringLiteral("fuzz.odt");
        file = makeArchive({{QStringLiteral("content.xml"), rest, {}}});
        break;
    default: {
        // The package's relations, a zero byte, then the part they may name.
        const qsizetype zero = rest.indexOf('\0');
        const QByteArray rels = zero < 0 ? rest : rest.left(zero);
        const QByteArray part = zero < 0 ? QByteArray() : rest.mid(zero + 1);
        name = QStringLiteral("fuzz.docx");
        file = makeArchive({{QStringLiteral("_rels/.rels"), rels, {}},
                            {QStringLiteral("word/document.xml"), part, {}}});
        break;
    }
    }
    try {
        const QStringList paragraphs = kv::import::readDocumentParagraphs(name, file);
        for (const QString &paragraph : paragraphs) {
            if (paragraph.contains(u'\n'))
                std::abort();
        }
    } catch (const std::runtime_error &) {
        // A refused document.
    }
    return 0;
}
