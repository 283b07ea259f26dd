#include "core/import/DocumentList.h"
#include "core/import/TextList.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

QString document(const char *name)
{
    return QStringLiteral(KV_TEST_DATA_DIR "/documents/") + QLatin1String(name);
}

// The paragraphs of tests/data/documents/questions.fodt, as every program's
// copy of it must give them.
const QStringList kQuestionLines = {
    QStringLiteral("Что такое производная функции?"),
    QStringLiteral("Сформулируйте теорему Ролля."),
    QString(),
    QStringLiteral("Вычислите интеграл от x² по отрезку [0; 1]."),
    QStringLiteral("Дайте определение  первообразной."),
    QStringLiteral("Вопрос в маркированном списке"),
    QString(),
    QStringLiteral("Что такое матрица?"),
    QStringLiteral("Что такое определитель?"),
    QStringLiteral("Ранг матрицы"),
    QStringLiteral("Обратная\tматрица"),
    QString(),
    QStringLiteral("1. Набранный номер с точкой"),
    QStringLiteral("12) Набранный номер со скобкой"),
    QStringLiteral("а) Набранная буква"),
    QStringLiteral("• Набранный маркер"),
    QStringLiteral("Первая строка вторая строка абзаца"),
    QStringLiteral("Знак ≤ не помещается в Windows-1251"),
};

std::string refusal(const QString &path)
{
    try {
        kv::import::readListFile(path);
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "not refused";
}

} // namespace

// Saved by LibreOffice in its own format, as Word and as RTF: paragraphs and
// empty paragraphs, list items without their automatic numbers, table cells
// one by one, no footnote text, formatting dropped.
TEST(DocumentList, EveryFormatGivesTheParagraphsAsLines)
{
    for (const char *name : {"questions.odt", "questions.docx", "questions.rtf"}) {
        SCOPED_TRACE(name);
        const QString text = kv::import::readListFile(document(name));
        EXPECT_EQ(text.split(u'\n'), kQuestionLines);
    }
}

TEST(DocumentList, TypedNumbersAreStrippedOnlyWhereTheyStandAtTheStart)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("1. Вопрос"), QStringLiteral("Вопрос")},
        {QStringLiteral("  12) Вопрос"), QStringLiteral("Вопрос")},
        {QStringLiteral("1.2. Вопрос"), QStringLiteral("Вопрос")},
        {QStringLiteral("(3) Вопрос"), QStringLiteral("Вопрос")},
        {QStringLiteral("3.Вопрос"), QStringLiteral("Вопрос")},
        {QStringLiteral("а) Вопрос"), QStringLiteral("Вопрос")},
        {QStringLiteral("(б)\tВопрос"), QStringLiteral("Вопрос")},
        {QStringLiteral("• Вопрос"), QStringLiteral("Вопрос")},
        {QStringLiteral("– Вопрос"), QStringLiteral("Вопрос")},
        // Not numbering: a decimal number, an initial, a minus sign, no number.
        {QStringLiteral("1.5 литра воды"), QStringLiteral("1.5 литра воды")},
        {QStringLiteral("А. С. Пушкин"), QStringLiteral("А. С. Пушкин")},
        {QStringLiteral("-5 градусов"), QStringLiteral("-5 градусов")},
        {QStringLiteral("Вопрос 1."), QStringLiteral("Вопрос 1.")},
        {QString(), QString()},
    };
    for (const auto &[line, expected] : cases)
        EXPECT_EQ(kv::import::stripTypedNumber(line), expected) << line.toStdString();
    EXPECT_EQ(kv::import::stripTypedNumbers(QStringLiteral("1. А\n\n2) Б")),
              QStringLiteral("А\n\nБ"));
}

TEST(DocumentList, TextListsStillReadAsText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xC0\r\n\r\n\xC1\r\n");
    f.close();
    EXPECT_EQ(kv::import::readListFile(path), QStringLiteral("А\n\nБ"));
}

// Damaged documents are refused with the file and the place named.
TEST(DocumentList, BrokenDocumentsAreRefusedWithThePlace)
{
    QTemporaryDir dir;
    const auto write = [&](const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    QFile docx(document("questions.docx"));
    ASSERT_TRUE(docx.open(QIODevice::ReadOnly));
    const QByteArray whole = docx.readAll();

    const std::string badXml = refusal(document("broken-xml.docx"));
    EXPECT_NE(badXml.find("broken-xml.docx"), std::string::npos) << badXml;
    EXPECT_NE(badXml.find("word/document.xml, строка 2"), std::string::npos) << badXml;
    EXPECT_NE(badXml.find("после абзаца 9"), std::string::npos) << badXml;

    const std::string cut = refusal(write("cut.docx", whole.left(whole.size() / 2)));
    EXPECT_NE(cut.find("cut.docx"), std::string::npos) << cut;

    const std::string text = refusal(write("text.odt", "просто текст"));
    EXPECT_NE(text.find("не является документом LibreOffice"), std::string::npos) << text;

    const std::string oldWord = refusal(write("old.doc", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
    EXPECT_NE(oldWord.find(".doc"), std::string::npos) << oldWord;

    const std::string notRtf = refusal(write("x.rtf", "{\\rtf1" + QByteArray(600, '{')));
    EXPECT_NE(notRtf.find("x.rtf"), std::string::npos) << notRtf;
}
