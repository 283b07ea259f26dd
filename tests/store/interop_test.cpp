// Tables must travel between this program and other dBase tools: what the
// store writes is read by dbfread, what python-dbf writes is read by the
// store. Both readers are independent implementations from Debian.
#include "StoreTestSupport.h"

#include "common/ExternalTools.h"

#include "platform/text/Cp1251.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace kv::store;
using namespace kv::store::testing;

namespace {

// Runs a Python snippet with the system interpreter; returns its standard output.
QByteArray runPython(const QString &script, const QStringList &args)
{
    // The script goes after -c and the extra arguments follow it, so the script finds them in
    // sys.argv from index 1 on.
    QProcess p;
    p.setProgram(kv::test::python());
    p.setArguments(QStringList{QStringLiteral("-c"), script} + args);
    p.start();
    // These checks use EXPECT, so the test goes on after a timeout or a non-zero exit. The caller
    // still gets whatever output there was. Output that is not JSON parses to an empty array,
    // which the callers' size checks then catch.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Turns a UTF-8 literal into the Windows-1251 bytes the table stores, so expected values can be
// written readably.
std::string cp1251(const char *utf8)
{
    return kv::text::toCp1251(QString::fromUtf8(utf8));
}

class InteropTest : public StoreTest
{
};

TEST_F(InteropTest, DbfreadReadsWhatTheStoreWrites)
{
    KV_REQUIRE_PYTHON(QStringLiteral("dbfread"));
    const std::string p = makeTable("Voprosy.DBF");
    const std::string longMemo =
        cp1251("Первая строка\r\n") + std::string(1200, 'w') + cp1251("\r\nконец");
    {
        Table t;
        t.setFileName(p);
        t.open();
        struct Row
        {
            std::optional<std::int64_t> npor, group;
            std::string text, memo;
        };
        // The rows cover Cyrillic and symbol text, a null group with empty text and memo, a row
        // that is deleted below, and a negative number beside a text filling all 254 characters.
        const Row rows[] = {{1, 3, cp1251("Вопрос №1 ¶ ёЁ"), longMemo},
                            {2, std::nullopt, "", ""},
                            {3, 4, "deleted", "gone"},
                            {-40, 5, std::string(254, 'v'), "short"}};
        for (const Row &r : rows) {
            t.append();
            t.setIntegerField("NPOR", r.npor);
            t.setIntegerField("NGRUPPY", r.group);
            t.setTextField("VOPROS", r.text);
            t.setTextField("VOPRMEMO", r.memo);
            t.post();
        }
        // Row 2 is the third appended row (NPOR 3), so after the delete the file holds three live
        // records.
        t.moveTo(2);
        t.remove();
        t.first(); // a changed memo gets a new block; the record still reads right
        t.edit();
        t.setTextField("VOPRMEMO", longMemo + "!");
        t.post();
    }
    // With char_decode_errors='strict', dbfread fails on any byte that is not valid Windows-1251,
    // and runPython then reports the non-zero exit. Records go out as JSON with non-ASCII
    // characters escaped.
    const QString script = QStringLiteral(R"(
import json, sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp1251', char_decode_errors='strict')
print(json.dumps([dict(r) for r in t], ensure_ascii=True))
)");
    const QJsonArray records =
        QJsonDocument::fromJson(runPython(script, {QString::fromStdString(p)})).array();
    // dbfread skips records marked deleted, so the rows come back as NPOR 1, 2 and -40.
    ASSERT_EQ(records.size(), 3);
    const QJsonObject first = records[0].toObject();
    EXPECT_EQ(first["NPOR"].toInt(), 1);
    EXPECT_EQ(first["NGRUPPY"].toInt(), 3);
    EXPECT_EQ(first["VOPROS"].toString(), QString::fromUtf8("Вопрос №1 ¶ ёЁ"));
    // The first record's memo was rewritten after its first post, so this checks the newer, longer
    // text.
    EXPECT_EQ(first["VOPRMEMO"].toString(), kv::text::fromCp1251(longMemo + "!"));
    const QJsonObject second = records[1].toObject();
    EXPECT_EQ(second["NPOR"].toInt(), 2);
    // A null number reaches Python as None, hence JSON null.
    EXPECT_TRUE(second["NGRUPPY"].isNull());
    EXPECT_EQ(second["VOPROS"].toString(), QString());
    const QJsonObject last = records[2].toObject();
    EXPECT_EQ(last["NPOR"].toInt(), -40);
    EXPECT_EQ(last["VOPROS"].toString(), QString(254, QLatin1Char('v')));
    EXPECT_EQ(last["VOPRMEMO"].toString(), QStringLiteral("short"));
}

TEST_F(InteropTest, StoreReadsWhatPythonDbfWrites)
{
    KV_REQUIRE_PYTHON(QStringLiteral("dbf"), QStringLiteral("dbfread"));
    // Only a path is taken here, because the Python script creates the table and its memo file
    // itself.
    const std::string p = path("Bilety.DBF");
    // Writes four records as a dBase III table in Windows-1251 and marks the second one deleted,
    // leaving three live ones.
    const QString script = QStringLiteral(R"(
import sys, dbf
t = dbf.Table(sys.argv[1], 'NBILETA N(6,0); NVOPROSA N(6,0); VOPROS C(254); VOPRMEMO M',
              dbf_type='db3', codepage='cp1251')
t.open(mode=dbf.READ_WRITE)
t.append((1, 1, 'Вопрос один', 'Длинный\r\n' + 'ж' * 700))
t.append((1, 2, 'удалённый', 'x'))
t.append((2, 1, '', ''))
t.append((None, 2, 'Последний', 'Текст'))
dbf.delete(t[1])
t.close()
)");
    runPython(script, {QString::fromStdString(p)});

    Table t;
    t.setFileName(p);
    t.open();
    // The record deleted by python-dbf is not counted.
    ASSERT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.integerField("NBILETA"), 1);
    EXPECT_EQ(t.textField("VOPROS"), cp1251("Вопрос один"));
    // Each of the 700 repeated letters is one byte in Windows-1251.
    EXPECT_EQ(t.textField("VOPRMEMO"), cp1251("Длинный\r\n") + std::string(700, '\xE6'));
    t.next();
    EXPECT_EQ(t.integerField("NBILETA"), 2);
    EXPECT_EQ(t.textField("VOPRMEMO"), "");
    t.next();
    // The fourth written record had NBILETA given as None, and it reads back as null.
    EXPECT_TRUE(t.isNull("NBILETA"));
    EXPECT_EQ(t.textField("VOPRMEMO"), cp1251("Текст"));

    // Our changes to their table stay readable by them.
    t.edit();
    t.setTextField("VOPRMEMO", cp1251("Изменено"));
    t.post();
    // Only the first record matches; the null NBILETA of the last record does not.
    t.setFilter("NBILETA=1");
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), 1);
    t.close();
    const QString readMemos = QStringLiteral(R"(
import json, sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp1251')
print(json.dumps([r['VOPRMEMO'] for r in t], ensure_ascii=True))
)");
    const QJsonArray memos =
        QJsonDocument::fromJson(runPython(readMemos, {QString::fromStdString(p)})).array();
    ASSERT_EQ(memos.size(), 3);
    // The last live record is the one edited above.
    EXPECT_EQ(memos[2].toString(), QString::fromUtf8("Изменено"));
    // The first memo is a 7-letter word plus CR LF (9 characters) followed by 700 more, and the
    // edit left it untouched.
    EXPECT_EQ(memos[0].toString().size(), 9 + 700);
}

} // namespace
