#include "core/import/DocumentList.h"
#include "core/import/TextList.h"
#include "platform/text/TextHelpers.h"
#include "platform/zip/ZipArchive.h"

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

// Every line of a list becomes a string of its own on the way to the tables,
// so a list may give no more lines than a document paragraphs: a few
// megabytes of line breaks alone are refused instead of taking gigabytes.
TEST(DocumentList, ATextListOfTooManyLinesIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blank.txt"));
    const auto write = [&](qsizetype lines) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(lines, '\n'));
    };
    write(4'000'000);
    EXPECT_EQ(kv::import::readListFile(path).size(), 4'000'000 - 1);
    write(4'000'001);
    const std::string text = refusal(path);
    EXPECT_EQ(text, "Список слишком велик: в нём больше 4 000 000 строк (файл " +
                        path.toStdString() + ")");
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

namespace {

constexpr char kOdfNamespaces[] =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"";
constexpr char kWordNamespace[] =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// An .odt of the content part `body` (inside office:document-content).
QByteArray odt(const QByteArray &body)
{
    return kv::zip::makeArchive({{QStringLiteral("content.xml"),
                                  "<office:document-content " + QByteArray(kOdfNamespaces) + ">" +
                                      body + "</office:document-content>",
                                  {}}});
}

// A .docx of the main part `body` (inside w:document).
QByteArray docx(const QByteArray &body)
{
    return kv::zip::makeArchive(
        {{QStringLiteral("word/document.xml"),
          "<w:document " + QByteArray(kWordNamespace) + ">" + body + "</w:document>",
          {}}});
}

QByteArray repeated(const QByteArray &piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

std::string refusalOf(const QString &name, const QByteArray &bytes)
{
    try {
        kv::import::readDocumentParagraphs(name, bytes);
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "not refused";
}

} // namespace

// Paragraph elements where a document has none: outside the body, around the
// body, nested, a body inside a body, text elements with elements inside.
// Each paragraph ends with the element that began it, and nothing outside
// the body counts.
TEST(DocumentList, ParagraphsInAnyPlaceOrOrderAreReadSafely)
{
    const QString kOdt = QStringLiteral("x.odt");
    const QString kDocx = QStringLiteral("x.docx");
    struct Case
    {
        const char *what;
        QString name;
        QByteArray bytes;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"a paragraph before the body",
         kOdt,
         odt("<text:p>Стиль</text:p><office:body><office:text><text:p>В</text:p></office:text>"
             "</office:body>"),
         {QStringLiteral("В")}},
        {"only a paragraph outside the body", kOdt, odt("<text:p>Стиль</text:p>"), {}},
        {"a paragraph after the body",
         kOdt,
         odt("<office:body><text:p>В</text:p></office:body><text:h>После</text:h>"),
         {QStringLiteral("В")}},
        {"a body inside a paragraph outside the body",
         kOdt,
         odt("<text:p>А<office:body><text:p>Б</text:p></office:body>В</text:p>"),
         {QStringLiteral("Б")}},
        {"a body inside the body",
         kOdt,
         odt("<office:body><text:p>А<office:body/><text:p>Б</text:p>В</text:p></office:body>"),
         {QStringLiteral("Б"), QStringLiteral("АВ")}},
        {"a heading inside a paragraph",
         kOdt,
         odt("<office:body><text:p>А<text:h>Б</text:h>В</text:p></office:body>"),
         {QStringLiteral("Б"), QStringLiteral("АВ")}},
        {"a paragraph that is never closed in the body's sense",
         kOdt,
         odt("<office:body><text:p>А</text:p></office:body><text:p/><text:p/>"),
         {QStringLiteral("А")}},
        {"Word paragraphs nested and text with elements inside",
         kDocx,
         docx("<w:p><w:r><w:t>А<w:p>Б</w:p>В</w:t></w:r><w:p><w:r><w:t>Г</w:t></w:r></w:p></w:p>"),
         {QStringLiteral("Г"), QStringLiteral("АВ")}},
        {"Word text outside any paragraph",
         kDocx,
         docx("<w:r><w:t>А</w:t></w:r><w:p><w:r><w:t>Б</w:t></w:r></w:p>"),
         {QStringLiteral("Б")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kv::import::readDocumentParagraphs(c.name, c.bytes), c.expected);
    }

    // A stray end tag or a part cut short is damage, entities that expand
    // without end are refused (told in Russian, not in the XML reader's
    // English); elements nested deeper than any document nests them are
    // refused, not followed.
    const std::string stray = refusalOf(kOdt, odt("<office:body></text:p></office:body>"));
    EXPECT_NE(stray.find("ошибка в части content.xml"), std::string::npos) << stray;
    EXPECT_NE(stray.find("разметка XML нарушена"), std::string::npos) << stray;
    const std::string cut = refusalOf(
        kOdt, kv::zip::makeArchive({{QStringLiteral("content.xml"),
                                     "<office:document-content " + QByteArray(kOdfNamespaces) +
                                         "><office:body><text:p>Обрыв",
                                     {}}}));
    EXPECT_NE(cut.find("текст обрывается посреди разметки"), std::string::npos) << cut;
    QByteArray entities = "<!ENTITY a0 \"ha\">";
    for (int i = 1; i < 10; ++i)
        entities += "<!ENTITY a" + QByteArray::number(i) + " \"" +
                    repeated("&a" + QByteArray::number(i - 1) + ";", 10) + "\">";
    const std::string laughs = refusalOf(
        kDocx,
        kv::zip::makeArchive(
            {{QStringLiteral("word/document.xml"),
              "<!DOCTYPE w:document [" + entities + "]><w:document " + QByteArray(kWordNamespace) +
                  "><w:body><w:p><w:r><w:t>&a9;</w:t></w:r></w:p></w:body></w:document>",
              {}}}));
    EXPECT_NE(laughs.find("сущности XML раскрываются в слишком длинный текст"), std::string::npos)
        << laughs;
    const std::string deep =
        refusalOf(kOdt, odt("<office:body>" + repeated("<text:span>", 5000) + "</office:body>"));
    EXPECT_NE(deep.find("вложены глубже"), std::string::npos) << deep;
}

// The file that crashed the import: a paragraph in the styles, before the body.
TEST(DocumentList, AParagraphOutsideTheBodyOfAShippedDocumentIsPassedOver)
{
    EXPECT_EQ(kv::import::readDocumentParagraphs(document("paragraph-outside-body.odt")),
              QStringList{QStringLiteral("Вопрос")});
}

// Short elements that stand for long runs of blanks, and long runs of blanks
// themselves, never make the paragraphs longer than what an import keeps of
// them: a run is cut to the width of a question's text, a paragraph of
// blanks alone is an empty line.
TEST(DocumentList, ExpansionsAndRunsOfBlanksStayWithinWhatIsKept)
{
    const QString blanks(254, u' ');
    // A few kilobytes packed: two billion spaces a time, a hundred thousand
    // times (once read as a paragraph of a hundred million spaces).
    const QByteArray spaces =
        odt("<office:body><text:p>А" + repeated("<text:s text:c=\"2000000000\"/>", 100000) +
            "Б</text:p><text:p>" + repeated("<text:s text:c=\"2000000000\"/>", 1000) +
            "</text:p><text:p><text:tab/>" + repeated("<text:tab/>", 1000) +
            "В</text:p></office:body>");
    EXPECT_EQ(kv::import::readDocumentParagraphs(QStringLiteral("s.odt"), spaces),
              QStringList({u'А' + blanks + u'Б', QString(), QString(254, u'\t') + u'В'}));

    // Word keeps its blanks: twenty million of them unpacked.
    const QByteArray wide =
        docx("<w:body><w:p><w:r><w:t xml:space=\"preserve\">А" + QByteArray(20'000'000, ' ') +
             "</w:t><w:t>" + QByteArray(1000, ' ') + "Б</w:t></w:r></w:p></w:body>");
    EXPECT_EQ(kv::import::readDocumentParagraphs(QStringLiteral("w.docx"), wide),
              QStringList({u'А' + blanks + u'Б'}));

    // A run of blanks cut short changes nothing the import stores.
    EXPECT_EQ(kv::text::cutToFieldWidth("A" + std::string(300, ' ') + "B"),
              kv::text::cutToFieldWidth("A" + std::string(254, ' ') + "B"));
}

// Expansions that would still make more text than the budget are refused,
// saying why, before they take the memory.
TEST(DocumentList, ADocumentBeyondTheBudgetIsRefusedAsTooLarge)
{
    const std::string tooMuch = refusalOf(
        QStringLiteral("big.odt"),
        odt("<office:body>" + repeated("<text:p><text:s text:c=\"300\"/>x</text:p>", 200'000) +
            "</office:body>"));
    EXPECT_EQ(tooMuch.rfind("Документ слишком велик: ", 0), 0u) << tooMuch;
    EXPECT_NE(tooMuch.find("50 000 000 знаков"), std::string::npos) << tooMuch;
    EXPECT_NE(tooMuch.find("big.odt"), std::string::npos) << tooMuch;

    const std::string longTag = refusalOf(
        QStringLiteral("tag.docx"),
        docx("<w:body><w:p w:x=\"" + QByteArray(17 * 1024 * 1024, 'a') + "\"/></w:body>"));
    EXPECT_EQ(longTag.rfind("Документ слишком велик: ", 0), 0u) << longTag;
    EXPECT_NE(longTag.find("16 МБ"), std::string::npos) << longTag;
}

// What libzip reports is said in Russian, naming the file: an encrypted
// document, a cut one, a damaged one, one packed in an unknown way.
TEST(DocumentList, ArchiveErrorsAreReportedInRussian)
{
    const QByteArray part = "<w:document " + QByteArray(kWordNamespace) +
                            "><w:body><w:p><w:r><w:t>Вопрос</w:t></w:r></w:p></w:body>"
                            "</w:document>";
    const QByteArray plain =
        kv::zip::makeArchive({{QStringLiteral("word/document.xml"), part, {}}});
    ASSERT_FALSE(plain.isEmpty());
    ASSERT_EQ(kv::import::readDocumentParagraphs(QStringLiteral("a.docx"), plain),
              QStringList{QStringLiteral("Вопрос")});

    // Sets a field of every local and central header of the archive.
    const auto patched = [&](int localOffset, int centralOffset, quint16 value) {
        QByteArray bytes = plain;
        for (const auto &[signature, offset] :
             {std::pair{QByteArray("PK\x03\x04"), localOffset},
              std::pair{QByteArray("PK\x01\x02"), centralOffset}}) {
            for (qsizetype at = bytes.indexOf(signature); at >= 0;
                 at = bytes.indexOf(signature, at + 4)) {
                bytes[at + offset] = char(value & 0xFF);
                bytes[at + offset + 1] = char(value >> 8);
            }
        }
        return bytes;
    };

    struct Case
    {
        const char *what;
        QByteArray bytes;
        const char *expected;
    };
    const std::vector<Case> cases = {
        {"encrypted", kv::zip::makeArchive({{QStringLiteral("word/document.xml"), part, "secret"}}),
         "документ зашифрован"},
        {"cut short", plain.left(plain.size() - 30), "не является архивом ZIP или повреждён"},
        {"a wrong checksum", patched(14, 16, 0x1234), "контрольная сумма не сходится"},
        {"an unknown packing", patched(8, 10, 97), "сжаты неизвестным способом"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.isEmpty());
        const std::string why = refusalOf(QStringLiteral("secret.docx"), c.bytes);
        EXPECT_NE(why.find("secret.docx"), std::string::npos) << why;
        EXPECT_NE(why.find(c.expected), std::string::npos) << why;
    }
}
