// export and import: Moodle XML and GIFT on the command line.
#include "CliTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <tuple>
#include <vector>

using namespace kv::cli::support;

TEST(CliExchange, ImportAddsGroupsAndQuestionsAndRefusesBrokenFilesWhole)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    // Prepares empty tables in the temporary folder; every check below compares dumps against what
    // the imports add to them.
    cli({"-C", folder, "init"});
    auto r = cli({"-C", folder, "import", "--gift", KV_TEST_DATA_DIR "/exchange/sample.gift"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The sample's question with empty text is skipped rather than failing the import: six
    // questions are added, and the skip is reported on stdout with its title and line.
    EXPECT_EQ(r.out, "Добавлено вопросов: 6, групп: 2\n"
                     "Пропущен вопрос «Пустой», строка 17: пустой текст\n");
    EXPECT_EQ(cli({"-C", folder, "dump", "groups"}).out,
              "1\tИстория/Обществознание\n2\tЛитература\n");
    const std::string questions = cli({"-C", folder, "dump", "questions"}).out;
    // A dump line holds the question's number, its group, the short text with the line break
    // turned into a space, then the full text with its CR LF shown escaped as \r\n.
    EXPECT_NE(questions.find("4\t2\tОпишите героя в двух абзацах: кратко.\t"
                             "Опишите героя\\r\\nв двух абзацах: кратко.\n"),
              std::string::npos)
        << questions;

    for (const char *broken : {"--moodle-xml", "--gift"}) {
        // The suffix follows the flag: "--gift" reads broken.gift, any other flag reads
        // broken.xml.
        const std::string file = std::string(KV_TEST_DATA_DIR "/exchange/broken.") +
                                 (std::string(broken) == "--gift" ? "gift" : "xml");
        r = cli({"-C", folder, "import", broken, file});
        EXPECT_EQ(r.code, 1) << broken;
        EXPECT_NE(r.err.find("строка"), std::string::npos) << r.err;
    }
    // Both refusals are whole: the questions dump is exactly what it was before them.
    EXPECT_EQ(cli({"-C", folder, "dump", "questions"}).out, questions);

    // "x²" cannot be kept in the base: the file is refused, naming it.
    r = cli(
        {"-C", folder, "import", "--moodle-xml", KV_TEST_DATA_DIR "/exchange/moodle-nested.xml"});
    // The refusal comes before anything is stored, so the dump after it must still match.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("²"), std::string::npos) << r.err;
    EXPECT_EQ(cli({"-C", folder, "dump", "questions"}).out, questions);

    // A format flag without a file, or two format flags at once, is a usage error with code 2,
    // unlike a refused file, which gives 1.
    EXPECT_EQ(cli({"-C", folder, "import", "--gift"}).code, 2);
    EXPECT_EQ(cli({"-C", folder, "import", "--gift", "a", "--moodle-xml", "b"}).code, 2);
}

TEST(CliExchange, ExportThenImportGivesTheSameGroupsAndTexts)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    cli({"-C", folder, "init"});
    ASSERT_EQ(
        cli({"-C", folder, "import", "--gift", KV_TEST_DATA_DIR "/exchange/sample.gift"}).code, 0);
    // A group without a name, holding a question.
    QFile list(dir.filePath("list.txt"));
    list.open(QIODevice::WriteOnly);
    list.write("\r\n\xC2\xEE\xEF\xF0\xEE\xF1  \xE1\xE5\xE7\r\n"); // "Вопрос  без"
    list.close();
    ASSERT_EQ(cli({"-C", folder, "import-questions", list.fileName().toStdString()}).code, 0);
    const std::string groups = cli({"-C", folder, "dump", "groups"}).out;
    const std::string questions = cli({"-C", folder, "dump", "questions"}).out;
    for (const char *format : {"--moodle-xml", "--gift"}) {
        SCOPED_TRACE(format);
        // The flag itself becomes the file's suffix, such as out--gift, so each format writes its
        // own file.
        const std::string file = dir.filePath("out").toStdString() + format;
        auto r = cli({"-C", folder, "export", format, file});
        ASSERT_EQ(r.code, 0) << r.err;
        // Seven questions are the sample's six plus the one from list.txt; three groups are the
        // sample's two plus the unnamed one.
        EXPECT_EQ(r.out, "Выгружено вопросов: 7, групп: 3\n");
        QTemporaryDir other;
        cli({"-C", other.path().toStdString(), "init"});
        r = cli({"-C", other.path().toStdString(), "import", format, file});
        ASSERT_EQ(r.code, 0) << r.err;
        // The group without a name comes back as "Группа 3".
        const std::string expectedGroups = groups + "3\tГруппа 3\n";
        EXPECT_EQ(cli({"-C", other.path().toStdString(), "dump", "groups"}).out, expectedGroups);
        // The questions, with their numbers and group numbers, come back identical because the
        // fresh folder starts with empty tables.
        EXPECT_EQ(cli({"-C", other.path().toStdString(), "dump", "questions"}).out, questions);
    }
    // A folder that does not exist: refused, nothing written.
    const auto r = cli({"-C", folder, "export", "--gift", dir.filePath("no/x.gift").toStdString()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("x.gift"), std::string::npos) << r.err;
}

// A file nested too deep and one with an unclosed brace are refused with the
// reason and the line; the command ends as a refusal, never a crash, and the
// base is left as it was.
TEST(CliExchange, HostileAndBrokenFilesAreRefusedWithTheirReason)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    cli({"-C", folder, "init"});
    const std::string before = cli({"-C", folder, "dump", "questions"}).out;
    // The file nests 70000 elements, far past the 500-level limit named in the expected message,
    // so the import must stop at that limit and still end with code 1.
    const QByteArray deep = "<quiz>\n<question type=\"essay\"><questiontext><text>" +
                            QByteArray("<b>").repeated(70000) +
                            "</text></questiontext></question></quiz>";
    const std::vector<std::tuple<const char *, const char *, QByteArray, std::string>> cases = {
        {"--moodle-xml", "deep.xml", deep, "строка 2: элементы вложены глубже 500 уровней"},
        {"--gift", "open.gift", "::Q::\nтекст {=ответ\n", "open.gift, строка 2: «{» без «}»"},
    };
    for (const auto &[format, name, bytes, why] : cases) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const auto r = cli({"-C", folder, "import", format, file.fileName().toStdString()});
        EXPECT_EQ(r.code, 1) << name;
        EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
    }
    // Neither refused file added a question.
    EXPECT_EQ(cli({"-C", folder, "dump", "questions"}).out, before);
}
