// The program's settings in Sys/sys.ini: defaults of a first start, the
// reading rules of each key, and writing that keeps the rest of the file.
#include "core/app/Settings.h"
#include "platform/text/Cp1251.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

using namespace kv::app;

namespace {

std::string cp(const char *utf8)
{
    return kv::text::toCp1251(QString::fromUtf8(utf8));
}

std::string readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll().toStdString();
}

void writeAll(const QString &path, std::string_view bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
}

struct SettingsFolder
{
    QTemporaryDir dir;
    QString path;
    SettingsFolder()
    {
        QDir(dir.path()).mkdir("Sys");
        path = QDir(dir.path()).filePath(kSettingsFile);
    }
};

} // namespace

TEST(SettingsFile, FirstStartWithoutFile)
{
    SettingsFolder f;
    const ProgramSettings s = loadSettingsFile(f.path);
    EXPECT_EQ(s.ticketCount, "16");
    EXPECT_EQ(s.questionsPerTicket, "9");
    EXPECT_EQ(s.groupCounts, "");
    EXPECT_EQ(s.templateName, "");
    EXPECT_TRUE(s.orderQuestions);
    EXPECT_FALSE(s.allowRepeats || s.allowGroupRepeats || s.questionNumbers || s.groupNumbers ||
                 s.useGroupCounts || s.useTemplate);
    EXPECT_EQ(s.order, 0);
    EXPECT_FALSE(QFile::exists(f.path)) << "reading must not create the file";

    QString error;
    ASSERT_TRUE(saveSettingsFile(f.path, s, &error)) << error.toStdString();
    const std::string expected = "[MAIN]\r\n"
                                 "EditKB=16\r\n"
                                 "EditKVB=9\r\n"
                                 "EditKV=\r\n"
                                 "CheckBox1=0\r\n"
                                 "CheckBox2=1\r\n"
                                 "CheckBox3=0\r\n"
                                 "CheckBox4=0\r\n"
                                 "CheckBox5=0\r\n"
                                 "CheckBox6=0\r\n"
                                 "CheckBoxSh=0\r\n"
                                 "ComboBoxSh=\r\n"
                                 "RadioGroup1=0\r\n";
    EXPECT_EQ(readAll(f.path), expected);
    // The order the window is told about is the order of the file.
    std::vector<std::string_view> keys;
    for (std::string_view rest = expected; !rest.empty();) {
        const std::string_view line = rest.substr(0, rest.find("\r\n"));
        if (line.find('=') != std::string_view::npos)
            keys.push_back(line.substr(0, line.find('=')));
        rest.remove_prefix(line.size() + 2);
    }
    EXPECT_TRUE(std::equal(keys.begin(), keys.end(), kSettingsWriteOrder.begin(),
                           kSettingsWriteOrder.end()));
    EXPECT_EQ(loadSettingsFile(f.path), s);
}

TEST(SettingsFile, ReadingRulesOfEachKey)
{
    struct Case
    {
        const char *stored; // lines of section MAIN
        std::function<void(ProgramSettings &)> expect;
    };
    const std::vector<Case> cases = {
        {"CheckBox2=yes", [](ProgramSettings &) {}}, // not a number: default true
        {"CheckBox1=yes", [](ProgramSettings &) {}}, // default false
        {"CheckBox1=7", [](ProgramSettings &s) { s.allowRepeats = true; }},
        {"CheckBox2=0", [](ProgramSettings &s) { s.orderQuestions = false; }},
        {"CheckBoxSh=-1", [](ProgramSettings &s) { s.useTemplate = true; }},
        {"RadioGroup1=1", [](ProgramSettings &s) { s.order = 1; }},
        {"RadioGroup1=5", [](ProgramSettings &s) { s.order = 1; }},
        {"RadioGroup1=-3", [](ProgramSettings &s) { s.order = -1; }},
        {"RadioGroup1=first", [](ProgramSettings &) {}},
        {"EditKB=", [](ProgramSettings &s) { s.ticketCount = ""; }},
        {"EditKB=12a", [](ProgramSettings &s) { s.ticketCount = "12a"; }},
        {"EditKV=1 2 0 3", [](ProgramSettings &s) { s.groupCounts = "1 2 0 3"; }},
        {"ComboBoxSh=Билет 2.rtf", [](ProgramSettings &s) { s.templateName = cp("Билет 2.rtf"); }},
        // The stored values as they are: ticking CheckBox3 for a stored
        // CheckBox6 is the window's click step.
        {"CheckBox6=1\r\nCheckBox3=0", [](ProgramSettings &s) { s.useGroupCounts = true; }},
    };
    for (const Case &c : cases) {
        ProgramSettings expected;
        c.expect(expected);
        const auto file = kv::ini::IniFile::fromBytes("[MAIN]\r\n" + cp(c.stored) +
                                                      "\r\n[OTHER]\r\nEditKB=1\r\n");
        EXPECT_EQ(readSettings(file), expected) << c.stored;
    }
    // Section and key names in another letter case.
    ProgramSettings expected;
    expected.questionNumbers = true;
    EXPECT_EQ(readSettings(kv::ini::IniFile::fromBytes("[main]\r\ncheckbox4=1\r\n")), expected);
}

TEST(SettingsFile, ExistingFileKeepsEverythingElse)
{
    SettingsFolder f;
    writeAll(f.path, cp("; Квиртон\r\n"
                        "[Window]\r\n"
                        "Left=10\r\n"
                        "\r\n"
                        "[Main]\r\n"
                        "RadioGroup1=0\r\n"
                        "Extra=keep me\r\n"
                        "editkb=3\r\n"
                        "\r\n"
                        "[Tail]\r\n"
                        "x=1"));
    ProgramSettings s;
    s.ticketCount = "20";
    s.questionsPerTicket = "";
    s.groupCounts = "2 2";
    s.templateName = cp("Мой шаблон.rtf");
    s.allowRepeats = true;
    s.orderQuestions = false;
    s.useGroupCounts = true;
    s.order = -1;
    QString error;
    ASSERT_TRUE(saveSettingsFile(f.path, s, &error)) << error.toStdString();
    EXPECT_EQ(readAll(f.path), cp("; Квиртон\r\n"
                                  "[Window]\r\n"
                                  "Left=10\r\n"
                                  "\r\n"
                                  "[Main]\r\n"
                                  "RadioGroup1=-1\r\n"
                                  "Extra=keep me\r\n"
                                  "editkb=20\r\n"
                                  "EditKVB=\r\n"
                                  "EditKV=2 2\r\n"
                                  "CheckBox1=1\r\n"
                                  "CheckBox2=0\r\n"
                                  "CheckBox3=0\r\n"
                                  "CheckBox4=0\r\n"
                                  "CheckBox5=0\r\n"
                                  "CheckBox6=1\r\n"
                                  "CheckBoxSh=0\r\n"
                                  "ComboBoxSh=Мой шаблон.rtf\r\n"
                                  "\r\n"
                                  "[Tail]\r\n"
                                  "x=1"));
    EXPECT_EQ(loadSettingsFile(f.path), s);
}

TEST(SettingsFile, TicketsPerSheetIsKeptInASectionOfItsOwn)
{
    const std::pair<const char *, int> reads[] = {
        {"[PRINT]\r\nTicketsPerSheet=2\r\n", 2},   {"[print]\r\nticketspersheet=4\r\n", 4},
        {"[PRINT]\r\nTicketsPerSheet=fit\r\n", 0}, {"[PRINT]\r\nTicketsPerSheet=3\r\n", 0},
        {"[PRINT]\r\nTicketsPerSheet=\r\n", 0},    {"[MAIN]\r\nTicketsPerSheet=2\r\n", 0}};
    for (const auto &[stored, perSheet] : reads)
        EXPECT_EQ(readSettings(kv::ini::IniFile::fromBytes(stored)).ticketsPerSheet, perSheet)
            << stored;

    // The default adds nothing to a file; a choice goes after MAIN, and a
    // choice back to the default stays written.
    SettingsFolder f;
    ProgramSettings s;
    ASSERT_TRUE(saveSettingsFile(f.path, s));
    const std::string main = readAll(f.path);
    EXPECT_EQ(main.find("PRINT"), std::string::npos);
    s.ticketsPerSheet = 4;
    ASSERT_TRUE(saveSettingsFile(f.path, s));
    EXPECT_EQ(readAll(f.path), main + "[PRINT]\r\nTicketsPerSheet=4\r\n");
    EXPECT_EQ(loadSettingsFile(f.path), s);
    s.ticketsPerSheet = 0;
    ASSERT_TRUE(saveSettingsFile(f.path, s));
    EXPECT_EQ(readAll(f.path), main + "[PRINT]\r\nTicketsPerSheet=fit\r\n");
}

TEST(SettingsFile, WriteFailuresAreReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // No Sys folder.
    const QString path = QDir(dir.path()).filePath(kSettingsFile);
    QString error;
    EXPECT_FALSE(saveSettingsFile(path, ProgramSettings{}, &error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));

    // A value that would break the file: nothing is written.
    SettingsFolder f;
    writeAll(f.path, "[MAIN]\r\nEditKB=5\r\n");
    ProgramSettings s;
    s.templateName = "a\r\nEditKB=1";
    error.clear();
    EXPECT_FALSE(saveSettingsFile(f.path, s, &error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(f.path)));
    EXPECT_EQ(readAll(f.path), "[MAIN]\r\nEditKB=5\r\n");
}
