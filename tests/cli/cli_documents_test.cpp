// import-questions from word-processor documents.
#include "CliTestSupport.h"
#include "platform/zip/ZipArchive.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kv::cli::support;

namespace {

// A fresh base for one test: a temporary folder initialised by the init command, removed together
// with the object.
struct DocumentFolder
{
    QTemporaryDir dir;
    // dir is declared before path, so it already exists when path is taken from it.
    std::string path = dir.path().toStdString();
    // The result of init is not checked here; a failure shows up in the later assertions.
    DocumentFolder() { cli({"-C", path, "init"}); }
    std::string write(const char *name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(QLatin1String(name)));
        // The open result is not checked. The function returns the file's full path so it can go
        // straight onto a command line.
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName().toStdString();
    }
    // One line per question, with tab-separated fields: number, group, then the text twice, as the
    // expected strings below show.
    std::string questions() { return cli({"-C", path, "dump", "questions"}).out; }
};

// An RTF list as a word processor writes it: automatic numbers in
// \listtext, a table whose cells are questions of their own, an empty
// paragraph before the next group.
const QByteArray kRtfList =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}"
    "{\\listtext 1.\\tab}\\ls1 \\'c2\\'ee\\'ef\\'f0\\'ee\\'f1 \\b A\\b0\\par "
    "{\\listtext 2.\\tab}\\ls1 12) \\'c2\\'ee\\'ef\\'f0\\'ee\\'f1 B\\par "
    "\\pard\\par "
    "\\trowd\\cellx1000\\cellx2000 \\intbl C1\\cell \\intbl C2\\cell\\row "
    "\\pard \\'e0) D\\par}";

} // namespace

// kRtfList traced: the two list paragraphs form group 1; the empty paragraph starts group 2, where
// each table cell and the last paragraph are one question each, giving 5. The automatic \listtext
// numbers never reach the text, but typed ones such as "12)" and "а)" do.
TEST(CliImportDocuments, ParagraphsBecomeListLinesAndTypedNumbersMayBeStripped)
{
    DocumentFolder f;
    const std::string rtf = f.write("list.rtf", kRtfList);
    auto r = cli({"-C", f.path, "import-questions", rtf});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Загружено вопросов: 5\n");
    EXPECT_EQ(f.questions(), "1\t1\tВопрос A\tВопрос A\n"
                             "2\t1\t12) Вопрос B\t12) Вопрос B\n"
                             "3\t2\tC1\tC1\n"
                             "4\t2\tC2\tC2\n"
                             "5\t2\tа) D\tа) D\n");

    DocumentFolder g;
    // With --strip-numbers the typed "12)" and "а)" are removed. --group 7 makes the first group
    // 7, so the group after the empty paragraph becomes 8.
    r = cli({"-C", g.path, "import-questions", g.write("list.rtf", kRtfList), "--strip-numbers",
             "--group", "7"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(g.questions(), "1\t7\tВопрос A\tВопрос A\n"
                             "2\t7\tВопрос B\tВопрос B\n"
                             "3\t8\tC1\tC1\n"
                             "4\t8\tC2\tC2\n"
                             "5\t8\tD\tD\n");
}

TEST(CliImportDocuments, RefusedDocumentsLeaveTheBase)
{
    DocumentFolder f;
    // The LibreOffice document holds "²" and "≤", which the base cannot hold.
    auto r = cli({"-C", f.path, "import-questions", KV_TEST_DATA_DIR "/documents/questions.docx"});
    // The refusal must quote the characters the base cannot hold.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("²≤"), std::string::npos) << r.err;
    r = cli({"-C", f.path, "import-questions", KV_TEST_DATA_DIR "/documents/broken-xml.docx"});
    EXPECT_EQ(r.code, 1);
    // For malformed XML the message must give the line of the error.
    EXPECT_NE(r.err.find("строка 2"), std::string::npos) << r.err;
    // Neither refused document may leave a single question in the base.
    EXPECT_EQ(f.questions(), "");
}

// A paragraph outside the document's body once crashed the import; an
// encrypted document was refused in libzip's English.
TEST(CliImportDocuments, HostileDocumentsAreReadOrRefusedInRussian)
{
    DocumentFolder f;
    auto r = cli({"-C", f.path, "import-questions",
                  KV_TEST_DATA_DIR "/documents/paragraph-outside-body.odt"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The paragraph outside the body must not stop the import, and the body's single paragraph
    // becomes the only question.
    EXPECT_EQ(f.questions(), "1\t1\tВопрос\tВопрос\n");

    DocumentFolder g;
    // The smallest document.xml that would give one question if the archive could be read.
    const QByteArray part = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                            "wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>Вопрос</w:t>"
                            "</w:r></w:p></w:body></w:document>";
    // The member is written with a third value, "secret", and the import must refuse the file,
    // naming it and saying that the document is encrypted.
    r = cli({"-C", g.path, "import-questions",
             g.write("locked.docx", kv::zip::makeArchive(
                                        {{QStringLiteral("word/document.xml"), part, "secret"}}))});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("locked.docx: документ зашифрован"), std::string::npos) << r.err;
    EXPECT_EQ(g.questions(), "");
}
