// import-questions FILE [--group N] [--strip-numbers] [--create-groups] and
// import-groups FILE: the list imports of the import windows, with "Присвоить
// группу №" as --group and the window's offer to make records for groups
// without one as --create-groups. A list is a text file or a document (.docx, .odt, .rtf).
#include "TextCommands.h"
#include "cli/Args.h"

#include "core/base/GroupRecords.h"
#include "core/import/DocumentList.h"
#include "core/import/Imports.h"
#include "core/import/TextList.h"

#include <stdexcept>

namespace kv::cli {
namespace {

std::vector<std::string> readLines(const std::string &file, bool stripNumbers = false)
{
    QString bad;
    QString text = kv::import::readListFile(QString::fromStdString(file));
    if (stripNumbers)
        text = kv::import::stripTypedNumbers(text);
    auto lines = kv::import::linesOf(text, &bad);
    if (!bad.isEmpty())
        throw std::runtime_error("В файле " + file +
                                 " есть символы, которые нельзя сохранить в базе (Windows-1251): " +
                                 bad.toStdString() + ". Ничего не загружено.");
    return lines;
}

std::string singleFile(const Args &args)
{
    if (args.positional().size() != 1)
        throw UsageError("укажите один файл");
    return args.positional()[0];
}

} // namespace

int runImportQuestions(Context &context)
{
    const Args args(context.args, {"--strip-numbers", "--create-groups"}, {"--group"});
    const std::string file = singleFile(args);
    kv::import::QuestionImportOptions options;
    if (const auto group = args.number("--group")) {
        options.assignGroup = true;
        options.groupText = std::to_string(*group);
    }
    const auto lines = readLines(file, args.has("--strip-numbers"));
    const auto result = kv::import::importQuestionsIntoBase(context.folder, lines, options);
    for (const std::string &warning : result.warnings)
        context.err << warning << "\n";
    context.out << "Загружено вопросов: " << result.imported << "\n";
    // Questions in groups without a record: said, and the records made
    // when asked for (every missing number up to the highest group used).
    const kv::base::MissingGroupRecords missing =
        kv::base::missingGroupRecords(context.folder, result.groups);
    if (missing.unrecorded.empty())
        return kExitOk;
    if (!args.has("--create-groups")) {
        context.err << kv::base::importedWithoutRecordText(missing.unrecorded)
                    << " Записи без названия для них создаёт --create-groups.\n";
        return kExitOk;
    }
    kv::import::createUnnamedGroupsInBase(context.folder, missing.toCreate);
    context.out << "Созданы записи групп без названия: "
                << kv::base::groupNumbersText(missing.toCreate) << "\n";
    return kExitOk;
}

int runImportGroups(Context &context)
{
    const Args args(context.args, {}, {});
    const auto lines = readLines(singleFile(args));
    const auto result = kv::import::importGroupNamesIntoBase(context.folder, lines);
    for (const std::string &warning : result.warnings)
        context.err << warning << "\n";
    context.out << "Загружено названий групп: " << result.imported << "\n";
    return kExitOk;
}

} // namespace kv::cli
