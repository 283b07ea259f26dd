/*
 * Chooses a reader for a ticket template by its suffix and reads the template's text into the
 * caller's sink. It returns the template's page-setup keywords and turns any reader failure into a
 * std::runtime_error carrying that reader's message.
 */
#include "TemplateFile.h"

#include "platform/docx/DocxReader.h"
#include "platform/rtf/RtfPageSettings.h"
#include "platform/rtf/RtfReader.h"
#include "platform/text/SafeFile.h"

#include <QFileInfo>

#include <stdexcept>

namespace kv::output {

QStringList templateFilePatterns()
{
    return {QStringLiteral("*.rtf"), QStringLiteral("*.docx")};
}

std::string readTemplateFile(const QString &path, kv::rtf::TextSink &sink, double unitsPerPoint)
{
    const QFileInfo info(path);
    // The link test comes before the suffix test, so a link is refused whichever reader it would
    // have gone to.
    if (kv::text::isSymbolicLink(path))
        throw std::runtime_error(
            QStringLiteral("Шаблон «%1» не читается: %2.")
                .arg(info.fileName(), QString::fromUtf8(kv::text::kSymbolicLinkRefused))
                .toStdString());
    if (info.suffix().compare(QLatin1String("docx"), Qt::CaseInsensitive) == 0) {
        kv::docx::DocxReadOptions options;
        options.unitsPerPoint = unitsPerPoint;
        kv::docx::DocxReader reader(options);
        if (!reader.readFile(path, sink))
            throw std::runtime_error(reader.errorString().toStdString());
        return reader.pageSettings();
    }
    kv::rtf::RtfReadOptions options;
    options.unitsPerPoint = unitsPerPoint;
    options.tables = true;
    kv::rtf::RtfReader reader(options);
    // The RTF reader also hands back the file's bytes, from which the page settings are parsed.
    // The .docx reader gives its page settings itself.
    std::string bytes;
    if (!reader.readFile(path, sink, &bytes))
        throw std::runtime_error(reader.errorString().toStdString());
    return kv::rtf::templatePageSettings(bytes);
}

} // namespace kv::output
