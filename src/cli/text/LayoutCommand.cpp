// layout: the tickets as text, plainly or through a template, as the
// "Печать билетов" tab lays them out; saved as RTF, PDF or DOCX or printed as
// plain text.
#include "TextCommands.h"
#include "cli/Args.h"
#include "cli/Progress.h"

#include "core/output/TicketDocx.h"
#include "core/output/TicketFile.h"
#include "core/output/TicketLayout.h"
#include "core/output/TicketPdf.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/text/Cp1251.h"

#include <QDir>
#include <QTextDocument>

namespace kv::cli {
namespace {

kv::output::TicketsPerSheet perSheet(const std::optional<std::string> &value)
{
    using kv::output::TicketsPerSheet;
    if (!value || *value == "fit")
        return TicketsPerSheet::Fit;
    if (*value == "1")
        return TicketsPerSheet::One;
    if (*value == "2")
        return TicketsPerSheet::Two;
    if (*value == "4")
        return TicketsPerSheet::Four;
    throw UsageError("--per-page принимает fit, 1, 2 или 4");
}

} // namespace

int runLayout(Context &context)
{
    const Args args(context.args, {"--group-numbers", "--question-numbers", "--text"},
                    {"--template", "--indent", "--rtf", "--pdf", "--docx", "--per-page"});
    if (!args.positional().empty())
        throw UsageError("лишний аргумент " + args.positional()[0]);
    const auto rtf = args.value("--rtf");
    const auto pdf = args.value("--pdf");
    const auto docx = args.value("--docx");
    if (int(rtf.has_value()) + int(pdf.has_value()) + int(docx.has_value()) +
            int(args.has("--text")) !=
        1)
        throw UsageError("нужен ровно один из ключей --rtf ФАЙЛ, --pdf ФАЙЛ, --docx ФАЙЛ и --text");
    kv::output::LayoutOptions options;
    options.groupNumbers = args.has("--group-numbers");
    options.runningNumbers = args.has("--question-numbers");
    options.indent = int(args.number("--indent").value_or(0));
    if (options.indent > 80)
        throw UsageError("--indent принимает число от 0 до 80");
    options.perSheet = perSheet(args.value("--per-page"));
    // Halves and quarters in a word processor are tables made from the
    // laid-out document; a ticket a page is the layout's own page breaks.
    const bool rtfSheets = rtf && (options.perSheet == kv::output::TicketsPerSheet::Two ||
                                   options.perSheet == kv::output::TicketsPerSheet::Four);
    if (const auto name = args.value("--template")) {
        options.useTemplate = true;
        options.templateName = kv::text::toCp1251(QString::fromStdString(*name));
    }
    // A PDF is printed as the window's area shows the document: lengths in
    // screen units, as a DOCX or RTF measures its tickets against parts of a
    // sheet. Other RTF and text keep points (the same bytes as always).
    if (pdf || docx || rtfSheets) {
        options.unitsPerPoint = kv::output::screenUnitsPerPoint();
    }

    // RTF is written as the layout goes; text, PDF, DOCX and the RTF of
    // tickets on parts of sheets are taken from the laid-out document.
    QTextDocument document;
    document.setDefaultFont(kv::output::outputFont());
    kv::rtf::RtfStreamWriter rtfWriter(document.defaultFont());
    const kv::output::LayoutResult result =
        rtf && !rtfSheets ? kv::output::layOutStoredTickets(context.folder, rtfWriter, options)
                          : kv::output::layOutStoredTickets(context.folder, document, options);
    if (result.kind == kv::output::LayoutKind::MissingTemplate) {
        context.err << "Шаблон «" << *args.value("--template") << "» не найден в папке Sys.\n";
        return kExitFailed;
    }
    if (!result.complete) {
        context.err << "Билеты не получены: " << result.error.toStdString() << '\n';
        return kExitFailed;
    }
    if (result.indent < options.indent)
        context.err << "Отступ " << options.indent
                    << " не помещается на странице: билеты получены с отступом " << result.indent
                    << ".\n";
    // A file without a ticket would be a failure reported as success.
    if (!args.has("--text") &&
        (result.records == 0 || (!rtf && !kv::output::hasVisibleText(document)))) {
        context.err << "Нет билетов: сгенерируйте их командой generate. Файл не записан.\n";
        return kExitFailed;
    }
    if (args.has("--text")) {
        // The paragraphs as lines; the area's final empty line is not
        // printed; a control character of a damaged text shows as \xNN.
        QString text = kv::text::escapeControls(kv::output::ticketsText(document), u"\t\n");
        if (text.endsWith(u'\n'))
            text.chop(1);
        if (!text.isEmpty())
            context.out << text.toStdString() << '\n';
        return kExitOk;
    }
    QString error;
    const QString path = QString::fromStdString(rtf ? *rtf : pdf ? *pdf : *docx);
    const std::string pageSettings = result.pageSettings.value_or(std::string());
    const bool saved =
        rtfSheets ? kv::output::saveTicketsRtf(document, pageSettings, path, options.perSheet,
                                               &error, options.unitsPerPoint)
        : rtf     ? kv::output::saveTicketsRtf(rtfWriter, pageSettings, path, &error)
        : docx ? kv::output::saveTicketsDocx(document, pageSettings, path, options.perSheet, &error,
                                             options.unitsPerPoint)
               : kv::output::saveTicketsPdf(document, pageSettings, path, options.perSheet, &error);
    if (!saved) {
        context.err << "Не удалось сохранить файл " << QDir::toNativeSeparators(path).toStdString()
                    << ": " << error.toStdString() << '\n';
        return kExitFailed;
    }
    context.out << "Сохранено: " << QDir::toNativeSeparators(path).toStdString()
                << " (вопросов в билетах: " << result.records << ")\n";
    return kExitOk;
}

} // namespace kv::cli
