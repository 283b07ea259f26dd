// Template page settings carried into saved files, and formatted ranges moved
// between documents.
#include "common/FixtureFiles.h"
#include "platform/rtf/RtfFragment.h"
#include "platform/rtf/RtfPageSettings.h"
#include "platform/rtf/RtfReader.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// `name` relative to the fixtures' templates folder, or "templates/..." as
// exampleTemplate gives it.
std::string fixture(const std::string &name)
{
    // A name that already starts with templates/, as exampleTemplate returns it, is used as is;
    // any other name is joined under templates/, so the folder is never added twice.
    const QString relative = QString::fromStdString(name);
    QFile file(
        QStringLiteral(KV_FIXTURES_DIR "/") +
        (relative.startsWith(u"templates/") ? relative : QStringLiteral("templates/") + relative));
    // A missing fixture fails the test, but readAll on the unopened file still returns an empty
    // string, so the other cases run and report against it.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

TEST(TemplatePageSettings, FromPaperWidthToBeforeGutter)
{
    // Each case expects the text from the first \paperw up to, but not including, the first
    // \gutter after it. "first occurrences" shows that later \paperw and \gutter words are ignored
    // and the newline before the gutter is kept. A \gutter before \paperw, no \paperw at all, or a
    // group between the two gives an empty string.
    const struct
    {
        const char *name;
        std::string rtf;
        std::string expected;
    } cases[] = {
        {"template", fixture("word2003-page-settings.rtf"),
         "\\paperw11906\\paperh16838\\margl1701\\margr850\\margt1134\\margb1134"},
        {"no gutter", fixture(kv::test::exampleTemplate("libreoffice")), ""},
        {"first occurrences", "\\paperw1 \\margl2\n\\gutter0 \\paperw3\\gutter4",
         "\\paperw1 \\margl2\n"},
        {"gutter first", "\\gutter0\\paperw1\\gutter5", ""},
        {"no paper width", "\\paperh1\\gutter0", ""},
        {"across groups", "\\paperw1{\\info x}\\gutter0", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kv::rtf::templatePageSettings(c.rtf), c.expected) << c.name;
}

TEST(TemplatePageSettings, InsertedAfterSixBytesUnlessBlank)
{
    // The settings go in after the six bytes of "{\rtf1", with their own leading and trailing
    // spaces kept, so "\ansi" follows the inserted text. Settings of whitespace only, or none at
    // all, leave the bytes unchanged.
    const QByteArray rtf("{\\rtf1\\ansi x}");
    EXPECT_EQ(kv::rtf::insertPageSettings(rtf, " \\paperw1\\margl2 "),
              QByteArray("{\\rtf1 \\paperw1\\margl2 \\ansi x}"));
    EXPECT_EQ(kv::rtf::insertPageSettings(rtf, " \r\n\t"), rtf);
    EXPECT_EQ(kv::rtf::insertPageSettings(rtf, ""), rtf);
}

TEST(CopyRange, FormatsSurviveTheMove)
{
    // The source has two paragraphs: a centred one with a hanging indent, holding a bold red run
    // and then an italic run, and a plain one. The target already holds "до" and an empty
    // paragraph, so the copy must land in its second block.
    QTextDocument source;
    QTextCursor s(&source);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    centred.setLeftMargin(20);
    centred.setTextIndent(-10);
    s.setBlockFormat(centred);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(200, 0, 0));
    s.insertText(QStringLiteral("Билет № "), bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    s.insertText(QStringLiteral("%NBILETA%"), italic);
    s.insertBlock(QTextBlockFormat());
    s.insertText(QStringLiteral("вторая"));

    QTextDocument target;
    QTextCursor t(&target);
    t.insertText(QStringLiteral("до"));
    t.insertBlock();
    // The first line with its paragraph end, then the second line.
    const int firstEnd = source.begin().position() + source.begin().length();
    kv::rtf::copyRange(source, 0, firstEnd, t);
    // characterCount includes the document's final separator, and subtracting one stops before it,
    // so no extra empty block is appended.
    kv::rtf::copyRange(source, firstEnd, source.characterCount() - 1, t);

    EXPECT_EQ(target.toPlainText(), QStringLiteral("до\nБилет № %NBILETA%\nвторая"));
    const QTextBlock copied = target.findBlockByNumber(1);
    EXPECT_EQ(copied.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(copied.blockFormat().leftMargin(), 20);
    EXPECT_DOUBLE_EQ(copied.blockFormat().textIndent(), -10);
    QTextCursor probe(&target);
    // A cursor reports the format of the character before it. At +1 that is the first bold
    // character. At +10 it is the N of %NBILETA%, inside the italic run.
    probe.setPosition(copied.position() + 1);
    EXPECT_TRUE(probe.charFormat().fontWeight() >= QFont::Bold);
    EXPECT_EQ(probe.charFormat().foreground().color(), QColor(200, 0, 0));
    probe.setPosition(copied.position() + 10);
    EXPECT_TRUE(probe.charFormat().fontItalic());
    // The second line was made with a default block format, so the centring must not spread into
    // the copy.
    EXPECT_EQ(target.findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    // Out-of-range positions are clamped, never read past the document.
    kv::rtf::copyRange(source, -5, 100000, t);
    // However the bounds were clamped, the target must still end with the source's last line.
    EXPECT_TRUE(target.toPlainText().endsWith(QStringLiteral("вторая")));
}

// A template read from RTF, copied line by line, keeps the formats the word
// processor gave it.
TEST(CopyRange, TemplateLinesFromRealFile)
{
    QTextDocument templ;
    kv::rtf::RtfReader reader;
    ASSERT_TRUE(reader.readFile(
        QStringLiteral(KV_FIXTURES_DIR "/templates/word2003-page-settings.rtf"), &templ));
    // Block two of this fixture is the question line; the assertion stops the test if the fixture
    // no longer has that layout.
    const QTextBlock question = templ.findBlockByNumber(2);
    ASSERT_TRUE(question.text().startsWith(QStringLiteral("#NVOPROSA#")));
    QTextDocument out;
    QTextCursor t(&out);
    kv::rtf::copyRange(templ, question.position(), question.position() + question.length(), t);
    const QTextBlock copied = out.begin();
    EXPECT_EQ(copied.text(), question.text());
    // With twenty twips to a point, -284 twips is -14.2 points.
    EXPECT_NEAR(copied.blockFormat().textIndent(), -14.2, 1e-9); // hanging indent \fi-284
    EXPECT_NEAR(copied.blockFormat().leftMargin(), 14.2, 1e-9);
    QTextCursor probe(&out);
    // The +1 makes the probe read the first character of the placeholder.
    probe.setPosition(copied.text().indexOf(QStringLiteral("%VOPRMEMO%")) + 1);
    EXPECT_TRUE(probe.charFormat().fontWeight() >= QFont::Bold);
    EXPECT_EQ(probe.charFormat().foreground().color(), QColor(192, 0, 0));
}

} // namespace

TEST(PageGeometry, ReadsPaperAndMarginsAndSkipsLongerWords)
{
    // \marglsxn starts with the same letters as \margl, and only the exact word may count. A
    // negative \margt gives no value at all.
    const kv::rtf::PageGeometry g = kv::rtf::pageGeometry(
        "\\paperw11906\\paperh16838\\marglsxn5\\margl1701\\margr850\\margt-5\\margb1134");
    EXPECT_EQ(g.paperWidth, 11906);
    EXPECT_EQ(g.paperHeight, 16838);
    EXPECT_EQ(g.marginLeft, 1701); // not the section's \marglsxn
    EXPECT_EQ(g.marginRight, 850);
    EXPECT_EQ(g.marginTop, std::nullopt); // negative
    EXPECT_EQ(g.marginBottom, 1134);
    const kv::rtf::PageGeometry none = kv::rtf::pageGeometry("");
    // From an empty string, the paper width and the left margin both stay unset.
    EXPECT_FALSE(none.paperWidth || none.marginLeft);
}
