#include "platform/text/Cp1251.h"
#include "platform/text/TextHelpers.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

using namespace kv::text;

TEST(Cp1251, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(char(b));
    QString bad;
    EXPECT_EQ(toCp1251(fromCp1251(all), &bad), all);
    EXPECT_TRUE(bad.isEmpty());
    // The direct UTF-8 conversion gives the same characters, appended.
    std::string utf8 = "x";
    appendCp1251AsUtf8(utf8, all);
    EXPECT_EQ(utf8, "x" + fromCp1251(all).toStdString());
    EXPECT_EQ(cp1251ToUtf8(""), "");
    // A byte given a text of its own is written as that text.
    Utf8Writer escaping;
    escaping.replace('\t', "\\t");
    escaping.replace('\xB9', "No");
    std::string escaped;
    escaping.append(escaped, "\xB9\t\xC0");
    EXPECT_EQ(escaped, "No\\t\xD0\x90");
}

// Runs of printable ASCII and letters are written many bytes at a time: the
// text must be the same as each byte's own, for any mix and any escapes.
TEST(Cp1251, Utf8WriterWritesRunsAsByteByByte)
{
    Utf8Writer plain;
    Utf8Writer escaping; // as the command line's dump has it
    escaping.escapeControls("\t\r\n");
    for (const auto &[byte, text] : {std::pair{'\\', "\\\\"}, {'\t', "\\t"}, {'\n', "\\n"}})
        escaping.replace(byte, text);
    Utf8Writer twoPrintable; // runs cannot be taken whole
    twoPrintable.replace('a', "A");
    twoPrintable.replace('b', "B");
    Utf8Writer letter;
    letter.replace('\xC0', "<A>");
    const std::string pool =
        std::string("ab \\?.,09\t\n\x7F\x01") + "\xA8\xB8\xB9\x98\xC0\xDF\xE0\xEF\xF0\xFF";
    std::mt19937 random(3);
    for (const Utf8Writer *writer : {&plain, &escaping, &twoPrintable, &letter}) {
        for (int round = 0; round < 2000; ++round) {
            std::string bytes;
            const int length = int(random() % 80);
            // Mostly letters and spaces, as texts are, with some of the rest.
            for (int i = 0; i < length; ++i)
                bytes += random() % 8 ? char(0xC0 + random() % 64) : pool[random() % pool.size()];
            std::string expected = "x";
            for (const char b : bytes)
                writer->append(expected, std::string_view(&b, 1));
            std::string written = "x";
            writer->append(written, bytes);
            ASSERT_EQ(written, expected) << "round " << round;
        }
    }
}

// Control characters (C0, DEL and the C1 control 0x98 stands for) are
// written as \xNN but those kept; every other byte keeps its own text.
TEST(Cp1251, ControlCharactersAreEscapedForTheTerminal)
{
    Utf8Writer writer;
    writer.escapeControls("\t");
    std::string out;
    writer.append(out, std::string("\x1B[31m\t\x00\x1F\x7F\x98\x99\xC0\n", 13));
    EXPECT_EQ(out, "\\x1B[31m\t\\x00\\x1F\\x7F\\x98™А\\x0A");
    std::string all;
    for (int b = 0; b < 256; ++b)
        if ((b >= 0x20 && b < 0x7F) || (b >= 0x80 && b != 0x98))
            all.push_back(char(b));
    out.clear();
    writer.append(out, all);
    EXPECT_EQ(out, cp1251ToUtf8(all));

    EXPECT_EQ(escapeControls(QStringLiteral("a\x1B[0m\tб\n\u0098\u007F"), u"\t\n"),
              QStringLiteral("a\\x1B[0m\tб\n\\x98\\x7F"));
    const QString plain = QStringLiteral("Билет №1\tвопрос");
    EXPECT_EQ(escapeControls(plain, u"\t"), plain);
}

TEST(Cp1251, CyrillicAndSigns)
{
    EXPECT_EQ(fromCp1251("\xC0\xFF\xA8\xB8\xB9\xB6"), QStringLiteral("АяЁё№¶"));
    EXPECT_EQ(toCp1251(QStringLiteral("Привет «мир» — €")),
              "\xCF\xF0\xE8\xE2\xE5\xF2 \xAB\xEC\xE8\xF0\xBB \x97 \x88");
}

TEST(Cp1251, ReportsEachUnconvertibleCharacterOnce)
{
    QString bad;
    const std::string out = toCp1251(QStringLiteral("α ≤ β ≤ 😀"), &bad);
    EXPECT_EQ(out, "? ? ? ? ?");
    EXPECT_EQ(bad, QStringLiteral("α≤β😀"));
    EXPECT_EQ(unconvertibleCharacters(QStringLiteral("обычный текст")), QString());
}

struct LineBreakCase
{
    std::string in, converted, flattened;
};

class LineBreaks : public ::testing::TestWithParam<LineBreakCase>
{
};

TEST_P(LineBreaks, ConvertAndFlatten)
{
    const auto &c = GetParam();
    EXPECT_EQ(convertLineBreaks(c.in), c.converted);
    EXPECT_EQ(flattenToOneLine(c.in), c.flattened);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineBreaks,
                         ::testing::Values(LineBreakCase{"a\r\nb",
                                                         "a\xB6"
                                                         "b",
                                                         "a b"},
                                           LineBreakCase{"a\xB6"
                                                         "b",
                                                         "a\r\nb", "a b"},
                                           LineBreakCase{"a\nb", "ab", "ab"}, // LF alone is lost
                                           LineBreakCase{"a\rb",
                                                         "a\xB6"
                                                         "b",
                                                         "a b"},
                                           LineBreakCase{"", "", ""}));

TEST(LineBreaks, ConvertTwiceRestoresCrLfText)
{
    const std::string text = "first\r\nsecond\r\n\r\nthird";
    EXPECT_EQ(convertLineBreaks(convertLineBreaks(text)), text);
}

TEST(FieldWidth, CutsAt254)
{
    EXPECT_EQ(cutToFieldWidth(std::string(254, 'x')), std::string(254, 'x'));
    EXPECT_EQ(cutToFieldWidth(std::string(255, 'x')), std::string(251, 'x') + "...");
    EXPECT_EQ(makeQuestionLine(std::string(150, 'a') + "\r\n" + std::string(149, 'b')),
              std::string(150, 'a') + " " + std::string(100, 'b') + "...");
}

// The question line is made from the first bytes of a text only: around the
// field width, with line breaks, lone LFs and markers before and after the
// cut, it must equal the line made from the whole one-line form.
TEST(FieldWidth, QuestionLineEqualsCutOneLineForm)
{
    std::mt19937 random(17);
    const std::string pieces[] = {"a", "\xE0", "\r\n", "\n", "\r", "\xB6", " ", "\n\n\n"};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t size = 240 + random() % 40;
        while (text.size() < size)
            text += pieces[random() % std::size(pieces)];
        if (round % 3 == 0)
            text += std::string(random() % 300, '\n');
        QuestionLineBuffer buffer;
        const std::string expected = cutToFieldWidth(flattenToOneLine(text));
        ASSERT_EQ(makeQuestionLine(text, buffer), expected) << round;
        ASSERT_EQ(makeQuestionLine(text), expected) << round;
    }
}

TEST(Trimming, RemovesCodesUpTo32)
{
    EXPECT_EQ(trim(std::string("\x01\t  x y \r\n\x1f", 11)), "x y");
    EXPECT_EQ(trimLeft("  x "), "x ");
    EXPECT_EQ(trimRight("  x "), "  x");
    EXPECT_EQ(trim("\xA0x"), "\xA0x"); // no-break space is not trimmed
}

TEST(DigitKeys, OnlyDigitsAndBackspace)
{
    EXPECT_TRUE(isDigitKeyAccepted(u'0'));
    EXPECT_TRUE(isDigitKeyAccepted(u'9'));
    EXPECT_TRUE(isDigitKeyAccepted(8));
    EXPECT_FALSE(isDigitKeyAccepted(u'a'));
    EXPECT_FALSE(isDigitKeyAccepted(u'-'));
    EXPECT_FALSE(isDigitKeyAccepted(u'٣')); // other scripts' digits are refused
}
