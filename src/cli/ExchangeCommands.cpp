// export and import: the questions of the base as Moodle XML or GIFT, and
// questions from such files added to the base as new groups.
#include "Args.h"
#include "Commands.h"

#include "core/basefile/BaseTransfer.h"
#include "core/exchange/GiftFormat.h"
#include "core/exchange/MoodleXml.h"
#include "core/exchange/QuestionSet.h"
#include "core/import/TextList.h"
#include "platform/text/SafeFile.h"

#include <QDir>

#include <stdexcept>

namespace kv::cli {
namespace {

// Chooses which reader or writer runExport and runImport call; formatAndFile picks it from
// whichever of the two options was given.
enum class Format { MoodleXml, Gift };

// The one format option given and its file.
std::pair<Format, std::string> formatAndFile(const Args &args)
{
    if (!args.positional().empty())
        throw UsageError("лишний аргумент " + args.positional()[0]);
    const auto xml = args.value("--moodle-xml");
    const auto gift = args.value("--gift");
    // Rejects both options and neither option alike. For example, --moodle-xml a.xml --gift b.txt
    // gives true == true, and no option gives false == false.
    if (xml.has_value() == gift.has_value())
        throw UsageError("нужен ровно один из ключей --moodle-xml ФАЙЛ и --gift ФАЙЛ");
    // Exactly one optional holds a value at this point, so dereferencing the chosen one is always
    // valid.
    return xml ? std::pair{Format::MoodleXml, *xml} : std::pair{Format::Gift, *gift};
}

} // namespace

int runExport(Context &context)
{
    const Args args(context.args, {}, {"--moodle-xml", "--gift"});
    const auto [format, file] = formatAndFile(args);
    kv::basefile::BaseData base;
    QString error;
    // The base is read before any file is written, so a read failure ends the command with its
    // error text and no file is created.
    if (!kv::basefile::collectBaseData(context.folder, base, &error))
        throw std::runtime_error(error.toStdString());
    const kv::exchange::QuestionSet set = kv::exchange::questionsOfBase(base);
    const QByteArray bytes = format == Format::MoodleXml ? kv::exchange::writeMoodleXml(set)
                                                         : kv::exchange::writeGift(set);
    const QString path = QString::fromStdString(file);
    // On failure the message names the path with the platform's own separators, followed by the
    // writer's error.
    if (!kv::text::saveFileSafely(path, bytes, &error))
        throw std::runtime_error("Не удалось сохранить файл " +
                                 QDir::toNativeSeparators(path).toStdString() + ": " +
                                 error.toStdString());
    // The counts come from the set that was written, and are printed only after a successful save.
    context.out << "Выгружено вопросов: " << set.questionCount()
                << ", групп: " << set.categories.size() << "\n";
    return kExitOk;
}

int runImport(Context &context)
{
    const Args args(context.args, {}, {"--moodle-xml", "--gift"});
    const auto [format, file] = formatAndFile(args);
    const QString path = QString::fromStdString(file);
    const QByteArray bytes = kv::import::readWholeFile(path);
    const kv::exchange::QuestionSet set = format == Format::MoodleXml
                                              ? kv::exchange::readMoodleXml(bytes, path)
                                              : kv::exchange::readGift(bytes, path);
    // The whole set is checked before the base is touched. One question with a character outside
    // Windows-1251 rejects the file, and no group or question is added.
    const QString bad = kv::exchange::unconvertibleCharacters(set);
    if (!bad.isEmpty())
        throw std::runtime_error("В файле " + file +
                                 " есть символы, которые нельзя сохранить в базе (Windows-1251): " +
                                 bad.toStdString() + ". Ничего не загружено.");
    // The base is changed only here, after parsing and the character check have both passed.
    const auto result = kv::exchange::addToBaseInFolder(context.folder, set);
    context.out << "Добавлено вопросов: " << result.questions << ", групп: " << result.groups
                << "\n";
    // Skipped questions are reported after the counts, one line each.
    for (const QString &skipped : set.skipped)
        context.out << "Пропущен вопрос " << skipped.toStdString() << "\n";
    return kExitOk;
}

} // namespace kv::cli
