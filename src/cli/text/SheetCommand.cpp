// sheet: the examiner's sheet of the stored tickets as RTF, PDF or CSV.
#include "TextCommands.h"
#include "cli/Args.h"

#include "core/basefile/BaseTransfer.h"
#include "core/output/ExaminerSheet.h"

#include <QDir>

#include <stdexcept>

namespace kv::cli {

int runSheet(Context &context)
{
    const Args args(context.args, {}, {"--rtf", "--pdf", "--csv"});
    if (!args.positional().empty())
        throw UsageError("лишний аргумент " + args.positional()[0]);
    // Holds the single requested format with its file; it stays empty until an option is found.
    std::optional<std::pair<kv::output::SheetFormat, std::string>> target;
    for (const auto &[option, format] : {std::pair{"--rtf", kv::output::SheetFormat::Rtf},
                                         std::pair{"--pdf", kv::output::SheetFormat::Pdf},
                                         std::pair{"--csv", kv::output::SheetFormat::Csv}}) {
        // The options are checked in a fixed order; finding a second one while target is already
        // set is a usage error.
        if (const auto file = args.value(option)) {
            if (target)
                throw UsageError("нужен ровно один из ключей --rtf, --pdf и --csv");
            target = {format, *file};
        }
    }
    // None of the three options was given.
    if (!target)
        throw UsageError("нужен ровно один из ключей --rtf, --pdf и --csv");
    kv::basefile::BaseData base;
    QString error;
    // The base is read before the sheet is built; a failure ends the command with the error text
    // and writes no file.
    if (!kv::basefile::collectBaseData(context.folder, base, &error))
        throw std::runtime_error(error.toStdString());
    const kv::output::ExaminerSheet sheet = kv::output::makeExaminerSheet(base);
    const QString path = QString::fromStdString(target->second);
    // On failure the message names the path with native separators, followed by the saver's error.
    if (!kv::output::saveExaminerSheet(sheet, target->first, path, &error))
        throw std::runtime_error("Не удалось сохранить файл " +
                                 QDir::toNativeSeparators(path).toStdString() + ": " +
                                 error.toStdString());
    // The ticket count comes from the sheet, and the question count is the number of questions the
    // sheet holds.
    context.out << "Сохранено: " << QDir::toNativeSeparators(path).toStdString()
                << " (билетов: " << sheet.ticketCount
                << ", вопросов в базе: " << sheet.questions.size() << ")\n";
    return kExitOk;
}

} // namespace kv::cli
