// The writer: what it writes reads back to the same text and formats, and an
// independent reader (unrtf) gets the whole text out of it.
#include "platform/rtf/ParagraphKeeps.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/rtf/TableRows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// Bold is set only when asked, but italic is always set, even to false.
QTextCharFormat charFormat(const QString &family, double size, bool bold = false,
                           bool italic = false)
{
    QTextCharFormat f;
    f.setFontFamilies({family});
    f.setFontPointSize(size);
    if (bold)
        f.setFontWeight(QFont::Bold);
    f.setFontItalic(italic);
    return f;
}

// Margins and indents are in points: left margin, first-line indent (negative for a hanging
// indent), right margin, space before and space after.
QTextBlockFormat blockFormat(Qt::Alignment alignment, double left = 0, double first = 0,
                             double right = 0, double before = 0, double after = 0)
{
    QTextBlockFormat f;
    f.setAlignment(alignment);
    f.setLeftMargin(left);
    f.setTextIndent(first);
    f.setRightMargin(right);
    f.setTopMargin(before);
    f.setBottomMargin(after);
    return f;
}

// A ticket-like document with everything the writer must carry.
void buildSample(QTextDocument &document)
{
    document.setDefaultFont(QFont(QStringLiteral("Courier New"), 10));
    QTextCursor c(&document);
    QTextBlockFormat heading = blockFormat(Qt::AlignHCenter, 0, 0, 0, 6, 12);
    // The heading asks to stay with the next paragraph and to keep its lines together; the round
    // trip test expects \keepn\keep for it.
    heading.setProperty(kv::rtf::kKeepWithNextProperty, true);
    heading.setProperty(kv::rtf::kKeepLinesTogetherProperty, true);
    c.setBlockFormat(heading);
    c.insertText(QStringLiteral("БИЛЕТ № 1"), charFormat("Times New Roman", 16, true));
    // A 28.35-point left margin with a -14.15-point first line gives a hanging indent, so the "1."
    // hangs left of the question text.
    c.insertBlock(blockFormat(Qt::AlignLeft, 28.35, -14.15, 7.2));
    c.insertText(QStringLiteral("1.\t"), charFormat("Arial", 12));
    // Braces and a backslash in the text must come back unchanged after a write and read.
    c.insertText(QStringLiteral("Что такое {интеграл} \\ Римана?"),
                 charFormat("Arial", 12, false, true));
    QTextCharFormat marked = charFormat("Arial", 12);
    marked.setFontUnderline(true);
    marked.setFontStrikeOut(true);
    marked.setForeground(QColor(192, 0, 0));
    marked.setBackground(QColor(255, 255, 0));
    // Characters from several scripts, including one outside the Basic Multilingual Plane, in one
    // run with underline, strike-out, a colour and a background.
    c.insertText(QStringLiteral(" ß 中 💩 € ё"), marked);
    // A line separator and a non-breaking space inside a run, which toRawText keeps as themselves.
    c.insertText(QString::fromUtf16(u"строка\u2028вторая\u00a0часть"), charFormat("Arial", 12));
    // Two paragraphs in a row: the right-aligned one stays empty, so its format must survive with
    // no text.
    c.insertBlock(blockFormat(Qt::AlignRight));
    c.insertBlock(blockFormat(Qt::AlignJustify, 10));
    c.insertText(QStringLiteral("Экзаменатор ________"), charFormat("Courier New", 10));
    QTextBlockFormat paged = blockFormat(Qt::AlignLeft);
    paged.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    c.insertBlock(paged);
    c.insertText(QStringLiteral("Билет № 2"));
}

QString familyOf(const QTextCharFormat &f, const QTextDocument &document)
{
    const QStringList families = f.fontFamilies().toStringList();
    // An unset family falls back to the document default, so an explicit default and an unset
    // family compare equal.
    return families.isEmpty() ? document.defaultFont().family() : families.front();
}

double sizeOf(const QTextCharFormat &f, const QTextDocument &document)
{
    // An unset size reads as 0 or less and falls back to the document default in the same way.
    return f.fontPointSize() > 0 ? f.fontPointSize() : document.defaultFont().pointSizeF();
}

// Compares text, paragraph formats and, character by character, the
// character formats the writer carries.
void expectSameDocument(const QTextDocument &a, const QTextDocument &b)
{
    // toRawText keeps Unicode separators and non-breaking spaces as they are, so these must match
    // exactly.
    ASSERT_EQ(a.toRawText(), b.toRawText());
    ASSERT_EQ(a.blockCount(), b.blockCount());
    for (QTextBlock x = a.begin(), y = b.begin(); x.isValid(); x = x.next(), y = y.next()) {
        const QTextBlockFormat fx = x.blockFormat(), fy = y.blockFormat();
        EXPECT_EQ(fx.alignment() & Qt::AlignHorizontal_Mask,
                  fy.alignment() & Qt::AlignHorizontal_Mask)
            << x.text().toStdString();
        EXPECT_DOUBLE_EQ(fx.leftMargin(), fy.leftMargin());
        EXPECT_DOUBLE_EQ(fx.textIndent(), fy.textIndent());
        EXPECT_DOUBLE_EQ(fx.rightMargin(), fy.rightMargin());
        EXPECT_DOUBLE_EQ(fx.topMargin(), fy.topMargin());
        EXPECT_DOUBLE_EQ(fx.bottomMargin(), fy.bottomMargin());
        EXPECT_EQ(fx.pageBreakPolicy(), fy.pageBreakPolicy());
        EXPECT_EQ(kv::rtf::keepsWithNext(fx), kv::rtf::keepsWithNext(fy));
        EXPECT_EQ(kv::rtf::keepsLinesTogether(fx), kv::rtf::keepsLinesTogether(fy));
    }
    QTextCursor ca(const_cast<QTextDocument *>(&a)), cb(const_cast<QTextDocument *>(&b));
    // Starting at 1 works because a cursor reports the format of the character before it.
    // Positions right after a paragraph separator are skipped, because there the cursor reports
    // the block's format, not a character's.
    for (int pos = 1; pos < a.characterCount(); ++pos) {
        if (a.characterAt(pos - 1) == QChar::ParagraphSeparator)
            continue;
        ca.setPosition(pos);
        cb.setPosition(pos);
        const QTextCharFormat x = ca.charFormat(), y = cb.charFormat();
        const std::string where = "at " + std::to_string(pos);
        EXPECT_EQ(familyOf(x, a), familyOf(y, b)) << where;
        EXPECT_DOUBLE_EQ(sizeOf(x, a), sizeOf(y, b)) << where;
        EXPECT_EQ(x.fontWeight() >= QFont::Bold, y.fontWeight() >= QFont::Bold) << where;
        EXPECT_EQ(x.fontItalic(), y.fontItalic()) << where;
        EXPECT_EQ(x.fontUnderline(), y.fontUnderline()) << where;
        EXPECT_EQ(x.fontStrikeOut(), y.fontStrikeOut()) << where;
        // A NoBrush foreground or background becomes an invalid QColor, so an unset brush compares
        // by style rather than by whatever colour it holds.
        EXPECT_EQ(x.foreground().style() == Qt::NoBrush ? QColor() : x.foreground().color(),
                  y.foreground().style() == Qt::NoBrush ? QColor() : y.foreground().color())
            << where;
        EXPECT_EQ(x.background().style() == Qt::NoBrush ? QColor() : x.background().color(),
                  y.background().style() == Qt::NoBrush ? QColor() : y.background().color())
            << where;
    }
}

TEST(RtfWriter, RoundTripKeepsTextAndFormats)
{
    QTextDocument original;
    buildSample(original);
    const QByteArray rtf = kv::rtf::writeRtf(original);
    QTextDocument back;
    back.setDefaultFont(original.defaultFont());
    kv::rtf::RtfReader reader;
    ASSERT_TRUE(reader.read(rtf, &back)) << reader.errorString().toStdString();
    // The writer's output must read without any repair.
    EXPECT_FALSE(reader.wasRepaired());
    expectSameDocument(original, back);
    // The heading's keeps must appear as \keepn\keep followed by a space, and only the heading
    // must read back with keep-with-next.
    EXPECT_TRUE(rtf.contains("\\keepn\\keep ")) << rtf.toStdString();
    EXPECT_TRUE(kv::rtf::keepsWithNext(back.begin().blockFormat()));
    EXPECT_FALSE(kv::rtf::keepsWithNext(back.begin().next().blockFormat()));
    // Writing what was read gives the same bytes again.
    EXPECT_EQ(kv::rtf::writeRtf(back), rtf);
}

TEST(RtfWriter, HeaderAndEncoding)
{
    QTextDocument document;
    QTextCursor(&document).insertText(QStringLiteral("Вопрос ß 中 💩"));
    const QByteArray rtf = kv::rtf::writeRtf(document);
    // Page settings go right after the first six bytes, before a control word.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\")) << rtf.toStdString();
    // The header must declare code page 1251 and, in the font table, charset 204.
    EXPECT_TRUE(rtf.contains("\\ansicpg1251"));
    EXPECT_TRUE(rtf.contains("\\fcharset204"));
    EXPECT_TRUE(rtf.contains("\\'c2\\'ee\\'ef\\'f0\\'ee\\'f1 ")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\u223? \\u20013? \\u-10179?\\u-9047?")) << rtf.toStdString();
    // The output must end with the closing brace and a newline.
    EXPECT_TRUE(rtf.endsWith("}\n"));
}

// Font names are written as text of the font table, whatever they hold.
TEST(RtfWriter, FontNamesWithAnyCharacters)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    for (const QString &family :
         {QStringLiteral("Шрифт 中A"), QString::fromUtf16(u"a\u00a0b;c\tab")}) {
        cursor.insertText(QStringLiteral("x"), charFormat(family, 12));
        QTextDocument back;
        // Each run is checked by a full write and read right after it is added, so a failure
        // points to the name that caused it.
        ASSERT_TRUE(kv::rtf::RtfReader().read(kv::rtf::writeRtf(document), &back));
        EXPECT_EQ(back.toPlainText(), document.toPlainText());
    }
    QTextDocument back;
    ASSERT_TRUE(kv::rtf::RtfReader().read(kv::rtf::writeRtf(document), &back));
    QTextCursor probe(&back);
    probe.setPosition(1);
    // The first run's family must read back exactly, though the second name holds a semicolon and
    // a tab.
    EXPECT_EQ(probe.charFormat().fontFamilies().toStringList(), QStringList{"Шрифт 中A"});
}

TEST(RtfWriter, EmptyDocumentAndFragment)
{
    QTextDocument empty;
    const QByteArray rtf = kv::rtf::writeRtf(empty);
    QTextDocument back;
    ASSERT_TRUE(kv::rtf::RtfReader().read(rtf, &back));
    EXPECT_TRUE(back.isEmpty());
    // An empty document reads back as one empty block.
    EXPECT_EQ(back.blockCount(), 1);

    QTextDocument source;
    buildSample(source);
    QTextCursor selection(&source);
    // "1.\t" takes three characters, so positions +3 to +11 select the first eight characters of
    // the italic run.
    selection.setPosition(source.findBlockByNumber(1).position() + 3);
    selection.setPosition(source.findBlockByNumber(1).position() + 11, QTextCursor::KeepAnchor);
    QTextDocument part;
    ASSERT_TRUE(kv::rtf::RtfReader().read(kv::rtf::writeRtf(selection.selection()), &part));
    EXPECT_EQ(part.toPlainText(), QStringLiteral("Что тако"));
    QTextCursor probe(&part);
    probe.setPosition(1);
    EXPECT_TRUE(probe.charFormat().fontItalic());
}

// unrtf is an independent reader; its HTML output carries every character
// (its plain-text output has no way to show non-ASCII characters).
QString unrtf(const QString &mode, const QString &file)
{
    QProcess process;
    process.start(QStringLiteral("unrtf"), {mode, file});
    // If unrtf does not finish within 20 seconds, the result is an empty string.
    if (!process.waitForFinished(20000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString decodeHtml(QString html)
{
    // Tags are removed first, then four named entities are replaced.
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    html.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    html.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    html.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    html.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    QRegularExpression entity(QStringLiteral("&#(\\d+);"));
    QString out;
    qsizetype last = 0;
    for (auto it = entity.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out += html.mid(last, m.capturedStart() - last);
        // Each numeric entity becomes one UTF-16 unit, so a character outside the BMP comes out
        // whole only when it is given as two entities, one for each surrogate.
        out += QChar(char16_t(m.captured(1).toUInt()));
        last = m.capturedEnd();
    }
    return out + html.mid(last);
}

TEST(RtfWriter, IndependentReaderGetsTheWholeText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    QTextDocument document;
    buildSample(document);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("билеты.rtf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kv::rtf::writeRtf(document));
    file.close();

    // Plain-text mode is checked only for ASCII parts of the sample.
    const QString text = unrtf(QStringLiteral("--text"), path);
    EXPECT_TRUE(text.contains(QStringLiteral("1.")));
    EXPECT_TRUE(text.contains(QStringLiteral("________")));

    const QString html = decodeHtml(unrtf(QStringLiteral("--html"), path)).simplified();
    // After simplified(), the line separator and non-breaking space both read as single spaces,
    // and "ё" from the coloured run runs straight into the next run's text.
    for (const char *phrase : {"БИЛЕТ № 1", "Что такое {интеграл} \\ Римана?", "中 💩",
                               "ёстрока вторая часть", "Экзаменатор ________", "Билет № 2"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(phrase))) << phrase << "\n"
                                                              << html.toStdString();
}

} // namespace

TEST(RtfWriterTables, RowsAndCellsWithBordersAndTheTextAround)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("До"));
    c.insertBlock();
    QTextTableFormat format;
    // One header row, so \trhdr must appear once.
    format.setHeaderRowCount(1);
    // The expected \cellx2410 and \cellx9638 match 25% of 9638 twips rounded (2410) and the full
    // 9638.
    format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 25),
                                      QTextLength(QTextLength::PercentageLength, 75)});
    QTextTable *table = c.insertTable(2, 2, format);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("А"));
    QTextCursor cell = table->cellAt(1, 1).firstCursorPosition();
    cell.insertText(QStringLiteral("в1"));
    cell.insertBlock();
    cell.insertText(QStringLiteral("в2"));
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("После"));

    const QByteArray rtf = kv::rtf::writeRtf(doc);
    EXPECT_EQ(rtf.count("\\trowd"), 2);
    EXPECT_EQ(rtf.count("\\trhdr"), 1);
    // \cell followed by a newline appears once for each of the four cells.
    EXPECT_EQ(rtf.count("\\cell\n"), 4);
    EXPECT_EQ(rtf.count("\\row"), 2);
    EXPECT_TRUE(rtf.contains("\\cellx2410") && rtf.contains("\\cellx9638"));
    // In the two-paragraph cell, the first paragraph ends with \par and the second starts again
    // with \pard\intbl.
    EXPECT_TRUE(rtf.contains("\\'e21}\\par \\pard\\intbl")) << rtf.constData();

    // Read back, each row is one paragraph of cells parted by tabs.
    QTextDocument back;
    // This reader has no tables option, so rows come back as tab-separated paragraphs.
    kv::rtf::RtfReader reader;
    ASSERT_TRUE(reader.read(rtf, &back));
    // (The cursor left an empty paragraph before the table.)
    EXPECT_EQ(back.toPlainText(), QStringLiteral("До\n\nА\n\tв1\nв2\nПосле")) << rtf.constData();
}

// A table whose rows are to stay whole marks each row so; others mark none.
TEST(RtfWriterTables, RowsKeptWholeWhenTheTableAsks)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextTable *table = c.insertTable(3, 2);
    // A table without the property must not have any row marked \trkeep.
    EXPECT_EQ(kv::rtf::writeRtf(doc).count("\\trkeep"), 0);
    QTextTableFormat format = table->format();
    // With kUnbrokenRowsProperty set, each of the three rows carries \trkeep right after
    // \trowd\trgaph70.
    format.setProperty(kv::rtf::kUnbrokenRowsProperty, true);
    table->setFormat(format);
    const QByteArray rtf = kv::rtf::writeRtf(doc);
    EXPECT_EQ(rtf.count("\\trkeep"), 3);
    EXPECT_EQ(rtf.count("\\trowd\\trgaph70\\trkeep"), 3) << rtf.constData();
}

// Written as the reader goes, every fixture gives the bytes of writing the
// document the reader makes of it, its tables as tables or as text: runs of
// one format joined, paragraphs ended at frame marks inside the text as a
// document ends them.
TEST(RtfStreamWriter, SameBytesAsWritingTheReadDocument)
{
    QStringList files;
    for (const char *folder : {"/rtf-real", "/templates"}) {
        const QDir dir(QStringLiteral(KV_FIXTURES_DIR) + QLatin1String(folder));
        for (const QString &name : dir.entryList({QStringLiteral("*.rtf")}, QDir::Files))
            files << dir.filePath(name);
    }
    // More than 40 files are required, so a wrong fixtures path fails instead of passing with
    // nothing to check.
    ASSERT_GT(files.size(), 40);
    std::vector<QByteArray> inputs;
    for (const QString &file : files) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        inputs.push_back(f.readAll());
    }
    inputs.push_back("{\\rtf1\\ansi a\\u-560?b{\\b c\\u-559?}\\par\\qc\\b d\\b0\\b e\\line\\par}");
    inputs.push_back("{\\rtf1\\ansi \\pard\\qc {\\b x}{\\b y}\\par\\pard\\li720\\fi-360 \\par}");
    inputs.push_back(
        "{\\rtf1\\ansi \\pard\\keepn\\keep a\\par\\keepn0 b\\par\\pard\\pagebb c\\par}");
    // Every input is checked twice, once with tables off and once with tables on.
    for (const bool tables : {false, true}) {
        kv::rtf::RtfReadOptions options;
        options.tables = tables;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            QTextDocument document;
            document.setDefaultFont(QFont(QStringLiteral("Courier New"), 10));
            kv::rtf::RtfReader(options).read(inputs[i], &document);
            kv::rtf::RtfStreamWriter writer(document.defaultFont());
            kv::rtf::RtfReader(options).read(inputs[i], writer);
            const kv::rtf::RtfStreamWriter::Parts parts = writer.finish();
            // The failure message names the fixture file, or "inline" for the inputs added above,
            // and says whether tables were on.
            EXPECT_EQ(parts.head + parts.body + parts.tail, kv::rtf::writeRtf(document))
                << (i < std::size_t(files.size()) ? files[qsizetype(i)].toStdString() : "inline")
                << (tables ? " with tables" : "");
        }
    }
}
