/*
 * Defines the field layouts of the questions, groups and tickets tables, and builds paths inside a
 * working folder. It also creates the folders Sys and Base and any missing table file. Paths are
 * joined by tablePath and matched to the letter case on disk through dbf::resolvePathNoCase or
 * dbf::findFileNoCase. Creation first checks all three tables and only then writes, so a memo file
 * without its table stops the work before any file is made.
 */
#include "BaseTables.h"

#include "core/base/Schema.h"
#include "platform/dbf/FileLookup.h"
#include "platform/dbf/NewTableFile.h"
#include "platform/text/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <string>

namespace kv::base {

namespace {

// Every character field takes this one width: the question line in both tables and the group name.
const int kTextWidth = static_cast<int>(text::kFieldWidth);

} // namespace

std::vector<dbf::FieldDef> questionFields()
{
    return {dbf::numericField(field::kRunningNumber, kIntegerWidth),
            dbf::numericField(field::kGroup, kIntegerWidth),
            dbf::characterField(field::kQuestionLine, kTextWidth),
            dbf::memoField(field::kQuestionText),
            dbf::numericField(field::kDifficulty, kIntegerWidth),
            dbf::numericField(field::kWeight, kIntegerWidth)};
}

std::vector<dbf::FieldDef> groupFields()
{
    return {dbf::numericField(field::kGroup, kIntegerWidth),
            dbf::characterField(field::kGroupName, kTextWidth)};
}

std::vector<dbf::FieldDef> ticketFields()
{
    return {dbf::numericField(field::kTicket, kShortIntegerWidth),
            dbf::numericField(field::kPlace, kShortIntegerWidth),
            dbf::numericField(field::kRunningNumber, kShortIntegerWidth),
            dbf::numericField(field::kGroup, kShortIntegerWidth),
            dbf::numericField(field::kDifficulty, kShortIntegerWidth),
            dbf::numericField(field::kWeight, kShortIntegerWidth),
            dbf::characterField(field::kQuestionLine, kTextWidth),
            dbf::memoField(field::kQuestionText)};
}

std::string tablePath(const QString &folder, const char *relativeName)
{
    const std::string name = relativeName;
    // An empty folder leaves the name relative, so it is resolved against the process's current
    // folder.
    if (folder.isEmpty())
        return name;
    // QFile::encodeName gives the folder in the local file-name encoding. A slash is added only
    // when missing, so "/work" and "/work/" both give "/work/Sys/Voprosy.DBF".
    std::string base = QFile::encodeName(folder).toStdString();
    if (base.back() != '/')
        base += '/';
    return base + name;
}

std::string existingPath(const QString &folder, const char *relativeName)
{
    return dbf::resolvePathNoCase(tablePath(folder, relativeName));
}

void createMissingBaseFolders(const QString &folder)
{
    for (const char *sub : {kSysFolder, kBaseFolder}) {
        const std::string resolved = existingPath(folder, sub);
        const QString path = QFile::decodeName(QByteArray::fromStdString(resolved));
        // A folder already there in any letter case is kept, and mkpath also makes any missing
        // parent folders.
        if (!QFileInfo(path).isDir() && !QDir().mkpath(path))
            throw std::runtime_error("Не удалось создать папку " + resolved);
    }
}

std::vector<std::string> createMissingBaseTables(const QString &folder)
{
    createMissingBaseFolders(folder);
    struct Table
    {
        const char *name;
        std::vector<dbf::FieldDef> fields;
    };
    const Table tables[] = {{kQuestionsFile, questionFields()},
                            {kGroupsFile, groupFields()},
                            {kTicketsFile, ticketFields()}};
    // A memo file without its table holds question texts: a new empty table
    // would replace it. Nothing is created then.
    for (const Table &t : tables) {
        const std::string path = tablePath(folder, t.name);
        if (dbf::findFileNoCase(path))
            continue;
        if (const auto memo = dbf::findFileNoCase(dbf::memoFileNameFor(path)))
            throw std::runtime_error("Не найден файл таблицы " + std::string(t.name) +
                                     ", но есть её файл MEMO-полей " + *memo +
                                     ": он не заменяется пустым. Ничего не создано.");
    }
    std::vector<std::string> created;
    // In the second pass each missing table is written and committed in turn. A failure here
    // leaves the tables committed before it in place.
    for (const Table &t : tables) {
        const std::string path = tablePath(folder, t.name);
        if (dbf::findFileNoCase(path))
            continue;
        dbf::NewTableFile file(path, t.name, t.fields);
        file.commit();
        created.push_back(t.name);
    }
    return created;
}

void requireRoomForQuestions(std::int64_t stored, std::int64_t adding)
{
    // Adding nothing never throws, even in a base already past the limit. With 999990 stored,
    // adding 9 reaches 999999 and passes, while adding 10 throws.
    if (adding > 0 && stored + adding > kMaxQuestions)
        throw std::runtime_error("В базе может быть не более " + std::to_string(kMaxQuestions) +
                                 " вопросов (столько вмещают билеты): в ней " +
                                 std::to_string(stored) + ", загружается " +
                                 std::to_string(adding));
}

} // namespace kv::base
