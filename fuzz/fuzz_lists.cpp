// Any bytes given as a text list to the way questions and group names enter
// the base, as the import windows and import-questions / import-groups take
// them: the file read as a list, typed numbers stripped or not, its lines
// imported into real tables. No crash, and an import is all or nothing: it
// stores one record for each question it counts, or nothing when refused.
// The first byte picks the way: bit 0 strips typed numbers, bit 1 imports
// group names instead of questions, bit 2 assigns the group number typed in
// the window, bits 3-4 make 0-3 records without a name first (which a
// group-name import fills before it appends).
#include "core/base/BaseTables.h"
#include "core/base/Schema.h"
#include "core/import/DocumentList.h"
#include "core/import/Imports.h"
#include "core/import/TextList.h"
#include "platform/store/Table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

const QString &workFolder()
{
    static const QString folder = [] {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        pattern += "/kv_fuzz_lists_XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return QString::fromStdString(pattern);
    }();
    return folder;
}

void openTable(kv::store::Table &table, const char *file)
{
    table.setFileName(kv::base::tablePath(workFolder(), file));
    table.open();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t way = data[0];
    const QString folder = workFolder();
    QDir(folder + QStringLiteral("/Sys")).removeRecursively();
    kv::base::createMissingBaseTables(folder);
    const QString list = folder + QStringLiteral("/list.txt");
    {
        QFile f(list);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }

    std::vector<std::string> lines;
    try {
        QString text = kv::import::readListFile(list);
        if (way & 1)
            text = kv::import::stripTypedNumbers(text);
        lines = kv::import::linesOf(text);
    } catch (const std::runtime_error &) {
        return 0; // a refused list
    }

    const bool groupNames = (way & 2) != 0;
    kv::store::Table table;
    openTable(table, groupNames ? kv::base::kGroupsFile : kv::base::kQuestionsFile);
    const int unnamed = groupNames ? (way >> 3) & 3 : 0;
    if (unnamed > 0) {
        std::vector<std::int64_t> numbers;
        for (int n = 1; n <= unnamed; ++n)
            numbers.push_back(n);
        kv::import::createUnnamedGroups(table, numbers);
    }
    const int before = table.recordCount();
    try {
        kv::import::ImportResult result;
        if (groupNames) {
            result = kv::import::importGroupNames(table, lines);
            const int appended = result.imported > unnamed ? result.imported - unnamed : 0;
            if (table.recordCount() != before + appended)
                std::abort();
        } else {
            kv::import::QuestionImportOptions options;
            options.assignGroup = (way & 4) != 0;
            options.groupText = "3";
            result = kv::import::importQuestions(table, lines, options);
            if (table.recordCount() != before + result.imported)
                std::abort();
        }
    } catch (const std::runtime_error &) {
        if (table.recordCount() != before)
            std::abort();
    }
    return 0;
}
