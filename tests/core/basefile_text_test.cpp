/*
 * Tests the reader and writer of the text base file against a data file, hand-made byte strings
 * and seeded random bases. Groups, questions and tickets are compared through dump(), or as
 * BaseData. Each test builds its own BaseTextReader, calls read() or check(), and then looks at
 * data() and errorString(). Writing with writeBaseText() and reading the result back must give
 * equal data, and writing that data again must give the same bytes.
 */
#include "BaseFileTestSupport.h"

#include "core/basefile/BaseText.h"
#include "platform/text/TextHelpers.h"

#include <gtest/gtest.h>

#include <QString>

#include <random>

using namespace kv::basefile;
using namespace kv::basefile::support;

namespace {

// Reads bytes that must parse and returns their dump, so a failed read shows both the reader's
// message and a wrong dump.
std::string readOk(const std::string &bytes)
{
    BaseTextReader reader;
    EXPECT_TRUE(reader.read(bytes)) << reader.errorString().toStdString();
    return dump(reader.data());
}

} // namespace

TEST(BaseText, WorkedExampleReadsAndWritesBackByteForByte)
{
    const std::string file = readDataFile("basefile_example.txb");
    ASSERT_FALSE(file.empty());
    BaseTextReader reader;
    ASSERT_TRUE(reader.read(file));
    // The file must read to the known dump, and writing that data back must reproduce every byte
    // of the file.
    EXPECT_EQ(dump(reader.data()), kExampleDump);
    EXPECT_EQ(writeBaseText(reader.data()), file);
}

TEST(BaseText, SameContentInOtherEncodingsAndLineEndsReadsTheSame)
{
    const std::string file = readDataFile("basefile_example.txb");
    // The Windows-1251 file is decoded once, and every variant below is built from that one text.
    const QString unicode = kv::text::fromCp1251(file);
    std::string lf = file, cr = file;
    std::erase(lf, '\r');
    std::erase(cr, '\n');
    // A byte-order mark comes before each Unicode variant, so the reader can only recognise the
    // encoding from it.
    const std::string utf8 = "\xEF\xBB\xBF" + unicode.toUtf8().toStdString();
    std::string utf16le = "\xFF\xFE", utf16be = "\xFE\xFF";
    // Each UTF-16 code unit is split into its low and high byte and appended in the order for each
    // byte order.
    for (const QChar c : unicode) {
        const char lo = static_cast<char>(c.unicode() & 0xFF);
        const char hi = static_cast<char>(c.unicode() >> 8);
        utf16le += {lo, hi};
        utf16be += {hi, lo};
    }
    // The written file ends in CR LF, so dropping the last two bytes leaves a final line with no
    // line end.
    std::string noFinalLineEnd = file.substr(0, file.size() - 2);
    for (const std::string &variant : {lf, cr, utf8, utf16le, utf16be, noFinalLineEnd})
        EXPECT_EQ(readOk(variant), kExampleDump);
}

struct ReaderCase
{
    const char *name;
    const char *file; // UTF-8; converted to Windows-1251
    const char *expected;
};

class BaseTextReading : public ::testing::TestWithParam<ReaderCase>
{
};

TEST_P(BaseTextReading, GivesTheBase)
{
    EXPECT_EQ(readOk(cp(GetParam().file)), GetParam().expected);
}

// The name lambda turns each case's name into the test's name, so names must be unique and usable
// as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, BaseTextReading,
    ::testing::Values(
        ReaderCase{"EmptyBase", "\r\n\r\n", ""}, ReaderCase{"NoQuestionsSectionEnd", "\r\n", ""},
        ReaderCase{"NoTickets", "А\r\n\r\n1¤x\r\n\r\n", "g1=А; q1/1=x"},
        ReaderCase{"BlankGroupNameIsAGroup", "А\r\n   \r\nБ\r\n\r\n", "g1=А; g2=   ; g3=Б"},
        ReaderCase{"BlankLineClosesQuestions", "А\r\n\r\n1¤x\r\n \t \r\n1¤2¤1¤1¤x\r\n",
                   "g1=А; q1/1=x; t1,2,1,1=x"},
        ReaderCase{"ThreeLineQuestion", "А\r\n\r\n1¤раз¶два¶три\r\n", "g1=А; q1/1=раз|два|три"},
        ReaderCase{"SeparatorInsideText", "\r\n1¤a¤b\r\n\r\n1¤2¤3¤4¤c¤d\r\n",
                   "q1/1=a¤b; t1,2,3,4=c¤d"},
        ReaderCase{"EmptyTexts", "\r\n7¤\r\n\r\n1¤1¤1¤1¤\r\n", "q1/7=; t1,1,1,1="},
        ReaderCase{"NumbersWithBlanksAndSigns",
                   "\r\n 3¤a\r\n\t-2¤b\r\n+04¤c\r\n\r\n -1¤ 2¤+3¤  4¤t\r\n",
                   "q1/3=a; q2/-2=b; q3/4=c; t-1,2,3,4=t"},
        ReaderCase{"FileOrderNumbersGroupsAndQuestions",
                   "А\r\nБ\r\nВ\r\n\r\n5¤a\r\n5¤b\r\n1¤c\r\n\r\n1¤1¤4¤5¤b\r\n",
                   "g1=А; g2=Б; g3=В; q1/5=a; q2/5=b; q3/1=c; t1,1,4,5=b"},
        ReaderCase{"LinesAfterTicketsAreIgnored", "\r\n\r\n1¤1¤1¤1¤x\r\n\r\nмусор\r\n1¤x\r\n",
                   "t1,1,1,1=x"},
        ReaderCase{"MixedLineEnds", "А\nБ\rВ\r\n\n1¤x\r2¤y\n\r1¤1¤1¤1¤z",
                   "g1=А; g2=Б; g3=В; q1/1=x; q2/2=y; t1,1,1,1=z"}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

struct BadLine
{
    const char *name;
    const char *file;
    const char *error;
};

class BaseTextBadLine : public ::testing::TestWithParam<BadLine>
{
};

// A bad line fails the whole read: the data stays equal to an empty BaseData, with no partial base
// kept.
TEST_P(BaseTextBadLine, StopsTheWholeReadAndNamesTheLine)
{
    BaseTextReader reader;
    EXPECT_FALSE(reader.read(cp(GetParam().file)));
    EXPECT_EQ(reader.errorString().toStdString(), GetParam().error);
    EXPECT_EQ(reader.data(), BaseData());
}

// Line numbers in the messages count from 1. Leading blanks and signs are accepted (see
// NumbersWithBlanksAndSigns), but a blank after the digits is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, BaseTextBadLine,
    ::testing::Values(
        BadLine{"BlankAfterNumber", "А\r\n\r\n1¤a\r\n3 ¤x\r\n",
                "строка 4: номер группы не является целым числом"},
        BadLine{"LetterAsNumber", "А\r\n\r\nx¤a\r\n",
                "строка 3: номер группы не является целым числом"},
        BadLine{"EmptyNumber", "\r\n¤a\r\n", "строка 2: номер группы не является целым числом"},
        BadLine{"SignOnly", "\r\n-¤a\r\n", "строка 2: номер группы не является целым числом"},
        BadLine{"QuestionWithoutSeparator", "А\r\nБ\r\n\r\n1¤a\r\nтекст\r\n",
                "строка 5: нет разделителя"},
        BadLine{"TicketWithThreeSeparators", "\r\n\r\n1¤2¤3¤текст\r\n",
                "строка 3: в строке билета меньше четырёх разделителей"},
        BadLine{"TicketPositionNotANumber", "\r\n\r\n1¤1¤1¤1¤a\r\n1¤б¤3¤4¤a\r\n",
                "строка 4: номер вопроса в билете не является целым числом"},
        BadLine{"TicketNumberBeyondItsField", "\r\n\r\n32768¤1¤1¤1¤a\r\n",
                "строка 3: номер билета вне допустимых пределов (от -32768 до 32767)"},
        // Not the structure or not the text of a base file.
        BadLine{"EmptyFile", "", "строка 1: файл пуст: это не файл базы вопросов"},
        BadLine{"NoEmptyLineAfterTheGroups", "А\r\n1¤x\r\n1¤1¤1¤1¤x\r\n",
                "строка 3: нет пустой строки в конце раздела групп: это не файл базы вопросов"},
        BadLine{"EndOfTextByteCutsNoText", "А\r\n\r\n1¤x\x1Ay\r\n",
                "строка 3: управляющий символ 0x1A: это не текст файла базы вопросов"},
        BadLine{"GroupNumberBeyondItsField", "\r\n99999999999999999999999¤a\r\n",
                "строка 2: номер группы вне допустимых пределов (от -2147483648 до 2147483647)"}),
    [](const auto &testCase) { return std::string(testCase.param.name); });

// The search for bytes that no text holds looks at whole words: every
// control byte, and every byte with the high bit set whose low bits are
// those of one, at every place of a word, of a piece of four words and of
// the tail after the last whole piece, is found, or passed, as byte by byte.
TEST(BaseText, ForeignBytesAreFoundWhereverTheyLie)
{
    // Returns the message that the byte should cause after the 7-byte head, or an empty string for
    // a byte that text may hold. For example, 0x1A gives "0x1A", and 3 is padded to "03". Tab and
    // the escape byte pass.
    const auto expected = [](unsigned c) -> std::string {
        if (c == 0)
            return "строка 3: двоичные данные (нулевой байт): это не файл базы вопросов";
        if (c < 0x20 && c != '\t' && c != 0x10)
            return QStringLiteral("строка 3: управляющий символ 0x%1: это не текст файла базы "
                                  "вопросов")
                .arg(QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0')))
                .toStdString();
        return "";
    };
    std::vector<unsigned> bytes;
    // The test bytes are the controls other than CR and LF, the blank, 0x7F to 0xA0, and 0xFF.
    for (unsigned c = 0; c <= 0xA0; ++c)
        if (c != '\r' && c != '\n' && (c <= 0x20 || c >= 0x7F))
            bytes.push_back(c);
    bytes.push_back(0xFF);
    const std::string head = cp("А\r\n\r\n1¤"); // 7 bytes: no place is aligned
    for (const unsigned byte : bytes) {
        // Every length from 1 to 72 and every position in it cover each offset within a word, a
        // piece and the tail.
        for (std::size_t length = 1; length <= 72; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                // Blanks and letters with the high bit set around the byte.
                std::string text(length, '\xC0');
                // Blanks at every third place mix plain bytes into the high-bit filler, so no run
                // is uniform.
                for (std::size_t k = 0; k < length; k += 3)
                    text[k] = ' ';
                text[at] = static_cast<char>(byte);
                BaseTextReader reader;
                reader.check(head + text + "\r\n");
                // check() leaves errorString() empty for an accepted line, which matches the empty
                // expectation.
                if (reader.errorString().toStdString() == expected(byte))
                    continue;
                ADD_FAILURE() << "byte " << byte << " at " << at << " of " << length << ": "
                              << reader.errorString().toStdString();
                // Stops at the first failure so one wrong byte does not report thousands of cases.
                return;
            }
        }
    }
    // The first of two in one word.
    BaseTextReader reader;
    // The literal is split so that "\x03" is not read as a longer hex escape "\x03c". The message
    // must name 0x03, the earlier of the two.
    EXPECT_FALSE(reader.check(head + "ab\x03"
                                     "c\x01\r\n"));
    EXPECT_EQ(reader.errorString().toStdString(), expected(3));
}

TEST(BaseText, LongLinesAreReadWhole)
{
    const std::string text(20000, 'x');
    BaseTextReader reader;
    ASSERT_TRUE(reader.read(cp("А\r\n\r\n1¤") + text + cp("\r\n\r\n1¤1¤1¤1¤") + text));
    ASSERT_EQ(reader.data().questions.size(), 1u);
    EXPECT_EQ(reader.data().questions[0].fullText, text);
    EXPECT_EQ(reader.data().tickets.at(0).fullText, text);
}

TEST(BaseText, WritesEmptyBasesAndEmptyGroupNames)
{
    // An empty base is two blank lines: the end of the group section and the end of the question
    // section.
    EXPECT_EQ(writeBaseText({}), "\r\n\r\n");
    BaseData base;
    base.groups = {{1, cp("А")}, {2, ""}};
    base.questions = {{1, 2, "x"}};
    // An empty group name is written as three blanks, so that it is not taken for the blank line
    // that ends the group section.
    EXPECT_EQ(writeBaseText(base), cp("А\r\n   \r\n\r\n2¤x\r\n\r\n"));
}

// What the plain layout cannot carry is escaped, and every record stays on
// one line.
TEST(BaseText, AwkwardTextsStayOnOneLineAndReadBack)
{
    struct Case
    {
        std::string text, line;
    };
    const Case fullTexts[] = {
        {cp("a\r\nb"), cp("a¶b")},      {cp("знак ¶ абзаца"), cp("знак \x10¶ абзаца")},
        {"a\rb\nc", "a\x10rb\x10nc"},   {"a\x10r", "a\x10\x10r"},
        {"\n\r\n\r", "\x10n\xB6\x10r"},
    };
    for (const Case &c : fullTexts) {
        EXPECT_EQ(encodeFullText(c.text), c.line);
        EXPECT_EQ(decodeFullText(c.line), c.text);
    }
    const Case names[] = {
        {cp("Алгебра\r\nГеометрия"), cp("Алгебра\x10r\x10nГеометрия")},
        {cp("Алгебра¶Геометрия"), cp("Алгебра¶Геометрия")},
        {"\x10", "\x10\x10"},
    };
    for (const Case &c : names) {
        EXPECT_EQ(encodeGroupName(c.text), c.line);
        EXPECT_EQ(decodeGroupName(c.line), c.text);
    }

    BaseData base;
    base.groups = {{1, cp("две\r\nстроки")}};
    base.questions = {{1, 1, cp("¶\r\n\n\r\x10")}};
    base.tickets = {{1, 1, 1, 1, cp("\r¶")}};
    const std::string file = writeBaseText(base);
    // One group, one question and one ticket plus two section-ending blank lines give five LF
    // bytes, however many breaks the texts hold.
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 5);
    BaseTextReader reader;
    ASSERT_TRUE(reader.read(file));
    EXPECT_EQ(reader.data(), base);
}

// Files without escape pairs read exactly as the plain line-break rule says.
TEST(BaseText, TextsWithoutEscapesDecodeAsPlainLineBreaks)
{
    // A fixed seed makes every run test the same 2000 fields.
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        std::string field(random() % 40, ' ');
        for (char &c : field) {
            do
                c = static_cast<char>(random() % 256);
            while (c == '\r' || c == '\n' || c == kEscapeByte);
        }
        ASSERT_EQ(decodeFullText(field), kv::text::convertLineBreaks(field));
        ASSERT_EQ(decodeGroupName(field), field);
    }
}

TEST(BaseText, RandomBaseRoundTrips)
{
    std::mt19937 random(2024);
    // The alphabet holds the field separator, the line mark, CR, LF, the escape byte and tab, so
    // the texts need escaping.
    const std::string alphabet =
        cp("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗ xyz019.,;:?!¤¶") + "\r\n\x10\t";
    auto randomText = [&](std::size_t maxLength) {
        std::string s(random() % (maxLength + 1), ' ');
        for (char &c : s)
            c = alphabet[random() % alphabet.size()];
        return s;
    };
    BaseData base;
    for (int g = 1; g <= 12; ++g)
        base.groups.push_back({g, "Г" + randomText(30)});
    for (int q = 1; q <= 400; ++q)
        base.questions.push_back({q, static_cast<std::int64_t>(random() % 15) - 1,
                                  randomText(q % 50 == 0 ? 6000 : 300)});
    for (int t = 1; t <= 30; ++t)
        for (int k = 1; k <= 5; ++k) {
            const auto &q = base.questions[random() % base.questions.size()];
            // Ticket entries copy a question's number, group and text, as a written base holds
            // them.
            base.tickets.push_back({t, k, q.number, q.group, q.fullText});
        }
    const std::string file = writeBaseText(base);
    BaseTextReader reader;
    ASSERT_TRUE(reader.read(file)) << reader.errorString().toStdString();
    EXPECT_EQ(reader.data(), base);
    // A second write of the data read back must give the same bytes.
    EXPECT_EQ(writeBaseText(reader.data()), file);
}
