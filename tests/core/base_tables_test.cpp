// Creating the program's tables in a fresh folder.
#include "core/base/BaseTables.h"
#include "platform/store/Table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv::base;

namespace {

// The first call on an empty folder creates all three tables. The second call must find them all,
// even after a rename to upper case, and must leave alone the row written in between.
TEST(BaseTablesTest, CreatesMissingTablesAndNeverTouchesExistingOnes)
{
    QTemporaryDir dir;
    EXPECT_EQ(createMissingBaseTables(dir.path()),
              (std::vector<std::string>{kQuestionsFile, kGroupsFile, kTicketsFile}));
    EXPECT_TRUE(QDir(dir.filePath("Base")).exists());

    // The ticket table: its fields in order, 16-bit numbers in 6 characters.
    kv::store::Table tickets;
    tickets.setFileName(tablePath(dir.path(), kTicketsFile));
    tickets.open();
    std::vector<std::string> names;
    for (const auto &f : tickets.fields())
        names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"NBILETA", "NVOPROSA", "NPOR", "NGRUPPY", "SLOGNOST",
                                               "VAGNOST", "VOPROS", "VOPRMEMO"}));
    tickets.append();
    // -32768 fills exactly six characters (the sign and five digits), so it fits. 1234567 needs
    // seven characters, so the setter throws.
    tickets.setIntegerField("NBILETA", -32768);
    EXPECT_THROW(tickets.setIntegerField("NPOR", 1234567), kv::store::StoreError);
    tickets.post();
    tickets.close();

    // A groups table copied in another letter case counts as present.
    QFile::rename(dir.filePath("Sys/Gruppy.dbf"), dir.filePath("Sys/GRUPPY.DBF"));
    EXPECT_EQ(createMissingBaseTables(dir.path()), std::vector<std::string>{});
    tickets.open();
    // The row posted before the second call is still there, so the existing ticket table was not
    // recreated.
    EXPECT_EQ(tickets.recordCount(), 1);
    // No lower-case groups file was created beside the renamed one.
    EXPECT_FALSE(QFile::exists(dir.filePath("Sys/Gruppy.dbf")));

    kv::store::Table questions;
    questions.setFileName(tablePath(dir.path(), kQuestionsFile));
    questions.open();
    for (const char *field : {"NPOR", "NGRUPPY", "VOPROS", "VOPRMEMO", "SLOGNOST", "VAGNOST"})
        EXPECT_GE(questions.fieldIndex(field), 0) << field;
    EXPECT_EQ(questions.fields()[static_cast<std::size_t>(questions.fieldIndex("VOPROS"))].length,
              254);
}

} // namespace
