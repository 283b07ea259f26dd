// The "Печать билетов" tab driven as a user drives it: generate and view,
// the template list and the template branch, the indent slider, saving with
// its questions, save and open, and printing to a PDF file.
#include "GuiTestSupport.h"
#include "core/base/BaseTables.h"
#include "core/generator/RandomSource.h"
#include "gui/MessageService.h"
#include "gui/app/MainWindow.h"
#include "platform/store/Table.h"
#include "platform/text/Cp1251.h"
#include "widgets/DropDownComboBox.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <memory>

using namespace kv::gui;
using kv::test::child;

namespace {

// Fixture with two groups, "Раздел 1" and "Раздел 2", of three questions each. The random source
// is seeded, so every test starts from the same base and the same draw.
class PrintTabTest : public kv::test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        makeTables();
        // The fixed seed 3 makes the generator's choices repeat on every run.
        kv::generator::seedRandom(3);
        kv::store::Table groups;
        groups.setFileName(kv::base::kGroupsFile);
        groups.open();
        kv::store::Table questions;
        questions.setFileName(kv::base::kQuestionsFile);
        questions.open();
        // NPOR runs from 1 to 6 across both groups; for g = 2 and i = 1, (g - 1) * 3 + i gives 4.
        // VOPROS and VOPRMEMO both get the same CP1251 text "Вопрос g.i".
        for (int g = 1; g <= 2; ++g) {
            groups.append();
            groups.setIntegerField("NGRUPPY", g);
            groups.setTextField("NAMEGRUPPA",
                                kv::text::toCp1251(QStringLiteral("Раздел %1").arg(g)));
            groups.post();
            for (int i = 1; i <= 3; ++i) {
                questions.append();
                questions.setIntegerField("NPOR", (g - 1) * 3 + i);
                questions.setIntegerField("NGRUPPY", g);
                const std::string text =
                    kv::text::toCp1251(QStringLiteral("Вопрос %1.%2").arg(g).arg(i));
                questions.setTextField("VOPROS", text);
                questions.setTextField("VOPRMEMO", text);
                questions.post();
            }
        }
    }

    // The window is shown and waited on until exposed, so clicks and tab switches reach it as they
    // would for a user.
    std::unique_ptr<MainWindow> shownForm()
    {
        auto form = std::make_unique<MainWindow>();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    // Three tickets of two questions, laid out through the generation tab.
    void generateAndView(MainWindow &form)
    {
        // Starting from the generation tab matters. The button is expected to switch to the print
        // tab itself, which the first test checks.
        child<QTabWidget>(form, "tabs")->setCurrentWidget(child<QWidget>(form, "generationTab"));
        child<QLineEdit>(form, "ticketCountEdit")->setText(QStringLiteral("3"));
        child<QLineEdit>(form, "questionsPerTicketEdit")->setText(QStringLiteral("2"));
        QTest::mouseClick(child<QPushButton>(form, "generateAndShowButton"), Qt::LeftButton);
    }

    // Templates go into the Sys folder of the fixture's directory, where the template list looks
    // for them. The ASSERT ends only this helper, not the test. The file is closed when f leaves
    // scope.
    void writeTemplate(const QString &name, const QByteArray &rtf)
    {
        QFile f(dir.filePath(QStringLiteral("Sys/") + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rtf);
    }

    // Returns an empty array when the file cannot be opened, so a missing file fails the content
    // checks instead of stopping the test.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The area's plain text split at '\n', one entry per paragraph line.
    static QStringList lines(const MainWindow &form)
    {
        return child<QTextEdit>(form, "ticketsView")->toPlainText().split(u'\n');
    }
};

// \paperw, \paperh and \margl give the template's page: 11906 by 16838 twips with a 1701 margin.
// Saved files are later checked for those numbers. Paragraphs marked #NBILETA#, #NGRUPPY# and
// #NVOPROSA# carry %...% fields that are filled per ticket.
const QByteArray kTemplate = "{\\rtf1\\ansi\\ansicpg1251\\paperw11906\\paperh16838\\margl1701"
                             "\\gutter0{\\fonttbl{\\f0\\fcharset204 Arial;}}"
                             "\\pard\\qc #NBILETA#\\'c1\\'e8\\'eb\\'e5\\'f2 %NBILETA%\\par"
                             "\\pard #NGRUPPY#%NAMEGRUPPA%\\par"
                             "\\pard #NVOPROSA#%NVOPROSAGRUPPY%) %VOPRMEMO%\\par}";

TEST_F(PrintTabTest, GenerateAndViewLaysOutTheNewTickets)
{
    auto form = shownForm();
    generateAndView(*form);
    EXPECT_EQ(child<QTabWidget>(*form, "tabs")->currentWidget(), child<QWidget>(*form, "printTab"));
    const QStringList text = lines(*form);
    // Each ticket heading appears exactly once.
    EXPECT_EQ(text.count(QStringLiteral("БИЛЕТ №1")), 1);
    EXPECT_EQ(text.count(QStringLiteral("БИЛЕТ №3")), 1);
    // 3 tickets of 2 questions give 6 question lines. Each begins with its number, 1 or 2, then a
    // dot and a tab.
    EXPECT_EQ(text.filter(QRegularExpression(QStringLiteral("^[12]\\.\tВопрос"))).size(), 6);
    EXPECT_EQ(child<QTextEdit>(*form, "ticketsView")->lineWrapMode(), QTextEdit::WidgetWidth);
    // After generating, the tickets view is expected to be filtered.
    EXPECT_TRUE(form->views().tickets.filtered());
    for (QPushButton *b :
         {child<QPushButton>(*form, "layOutButton"),
          child<QPushButton>(*form, "generateAndShowButton"),
          child<QPushButton>(*form, "printButton"), child<QPushButton>(*form, "saveAsButton"),
          child<QPushButton>(*form, "saveAndOpenButton")})
        EXPECT_TRUE(b->isEnabled());
    // Plain tickets carry no page of a template.
    MessageService::queueFileName(dir.filePath(QStringLiteral("plain.rtf")));
    QTest::mouseClick(child<QPushButton>(*form, "saveAsButton"), Qt::LeftButton);
    // Without a template, no \paperw follows "{\rtf1" directly.
    EXPECT_FALSE(readFile(dir.filePath(QStringLiteral("plain.rtf"))).startsWith("{\\rtf1\\paperw"));
}

TEST_F(PrintTabTest, RefusedGenerationShowsTheTicketsStoredBefore)
{
    auto form = shownForm();
    generateAndView(*form);
    const QString before = child<QTextEdit>(*form, "ticketsView")->toPlainText();
    MessageService::clearShown();
    child<QTabWidget>(*form, "tabs")->setCurrentWidget(child<QWidget>(*form, "generationTab"));
    // Group counts turned on, one question from the group, but three per ticket: the generator
    // refuses.
    child<QCheckBox>(*form, "useGroupCountsCheck")->click();
    child<QLineEdit>(*form, "groupCountsEdit")->setText(QStringLiteral("1"));
    child<QLineEdit>(*form, "questionsPerTicketEdit")->setText(QStringLiteral("3"));
    QTest::mouseClick(child<QPushButton>(*form, "generateAndShowButton"), Qt::LeftButton);
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_TRUE(
        MessageService::shown()[0].text.startsWith(QStringLiteral("Ошибка! Кол. вопросов")));
    // Even on refusal, the view moves to the print tab and shows the stored tickets unchanged.
    EXPECT_EQ(child<QTabWidget>(*form, "tabs")->currentWidget(), child<QWidget>(*form, "printTab"));
    EXPECT_EQ(child<QTextEdit>(*form, "ticketsView")->toPlainText(), before);
}

TEST_F(PrintTabTest, TemplateChosenFromTheListAndSavedWithItsPageSettings)
{
    writeTemplate(QStringLiteral("Билет.rtf"), kTemplate);
    // "a.RTF" with an upper-case extension is listed too. It sorts before "Билет.rtf", so
    // "Билет.rtf" is at index 1.
    writeTemplate(QStringLiteral("a.RTF"), "{\\rtf1 }");
    auto form = shownForm();
    generateAndView(*form);

    // Opening the list fills it from Sys; the typed text stays.
    child<kv::widgets::DropDownComboBox>(*form, "templateCombo")
        ->setEditText(QStringLiteral("typed"));
    child<kv::widgets::DropDownComboBox>(*form, "templateCombo")->showPopup();
    ASSERT_EQ(child<kv::widgets::DropDownComboBox>(*form, "templateCombo")->count(), 2);
    EXPECT_EQ(child<kv::widgets::DropDownComboBox>(*form, "templateCombo")->itemText(0),
              QStringLiteral("a.RTF"));
    EXPECT_EQ(child<kv::widgets::DropDownComboBox>(*form, "templateCombo")->currentText(),
              QStringLiteral("typed"));
    child<kv::widgets::DropDownComboBox>(*form, "templateCombo")->hidePopup();
    // Index 1 chooses "Билет.rtf", as the order checked above shows.
    child<kv::widgets::DropDownComboBox>(*form, "templateCombo")->setCurrentIndex(1);
    child<QCheckBox>(*form, "useTemplateCheck")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(*form, "layOutButton"), Qt::LeftButton);

    const QStringList text = lines(*form);
    // With the template, the first lines are the heading, the group name, and the question's
    // number within its group followed by ")".
    EXPECT_EQ(text.value(0), QStringLiteral("Билет 1"));
    EXPECT_EQ(text.value(1), QStringLiteral("Раздел 1"));
    EXPECT_TRUE(text.value(2).startsWith(QStringLiteral("1) Вопрос 1.")));

    // Save: the dialog adds the extension; the page settings follow "{\rtf1".
    MessageService::clearShown();
    // A name without an extension; the default suffix "rtf" makes the saved file "билеты.rtf".
    MessageService::queueFileName(dir.filePath(QStringLiteral("билеты")));
    QTest::mouseClick(child<QPushButton>(*form, "saveAsButton"), Qt::LeftButton);
    const QString saved = dir.filePath(QStringLiteral("билеты.rtf"));
    const QByteArray bytes = readFile(saved);
    // The page control words come right after "{\rtf1", although the template had
    // \ansi\ansicpg1251 between them.
    EXPECT_TRUE(bytes.startsWith("{\\rtf1\\paperw11906\\paperh16838\\margl1701\\"));
    EXPECT_TRUE(MessageService::shown().isEmpty());
    const FileDialogRequest request = MessageService::fileDialogs().constLast();
    // Each filter entry is a description with its pattern, then "|" and the pattern itself.
    EXPECT_EQ(request.filter, QStringLiteral("Текст в формате RTF (*.rtf )|*.rtf"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("rtf"));

    // Save and open an existing file: Cancel keeps it and it opens as it was.
    child<QTextEdit>(*form, "ticketsView")->setPlainText(QStringLiteral("другой текст"));
    MessageService::queueFileName(saved);
    MessageService::queueAnswer(MessageAnswer::Cancel);
    QTest::mouseClick(child<QPushButton>(*form, "saveAndOpenButton"), Qt::LeftButton);
    // The dialog was offered the last name used, which is the file just saved.
    EXPECT_EQ(MessageService::fileDialogs().constLast().fileName, saved); // the last name offered
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, QStringLiteral("Файл уже существует!"));
    EXPECT_EQ(MessageService::shown()[0].text, QStringLiteral("Заменить его новым?"));
    EXPECT_EQ(readFile(saved), bytes);
    ASSERT_FALSE(MessageService::openedUrls().isEmpty());
    EXPECT_EQ(MessageService::openedUrls().constLast(), QUrl::fromLocalFile(saved));

    // Cancelling the dialog writes and opens nothing.
    const auto opened = MessageService::openedUrls().size();
    // No file name is queued, so the dialog gives no name and nothing opens.
    QTest::mouseClick(child<QPushButton>(*form, "saveAndOpenButton"), Qt::LeftButton);
    EXPECT_EQ(MessageService::openedUrls().size(), opened);
}

TEST_F(PrintTabTest, MissingTemplateEmptiesTheNameAndKeepsPageSettings)
{
    auto form = shownForm();
    generateAndView(*form);
    // The template is written after the window exists; the layout reads it from Sys by its typed
    // name.
    writeTemplate(QStringLiteral("Билет.rtf"), kTemplate);
    child<QCheckBox>(*form, "useTemplateCheck")->setChecked(true);
    child<kv::widgets::DropDownComboBox>(*form, "templateCombo")
        ->setEditText(QStringLiteral("Билет.rtf"));
    QTest::mouseClick(child<QPushButton>(*form, "layOutButton"), Qt::LeftButton);
    // A name that does not exist: the area comes out empty, the name is cleared, and no message is
    // shown.
    child<kv::widgets::DropDownComboBox>(*form, "templateCombo")
        ->setEditText(QStringLiteral("../Sys/nothing.rtf"));
    QTest::mouseClick(child<QPushButton>(*form, "layOutButton"), Qt::LeftButton);
    EXPECT_TRUE(child<QTextEdit>(*form, "ticketsView")->toPlainText().isEmpty());
    EXPECT_TRUE(
        child<kv::widgets::DropDownComboBox>(*form, "templateCombo")->currentText().isEmpty());
    EXPECT_TRUE(MessageService::shown().isEmpty());
    // The page of the template last used stays for saving what is typed.
    child<QTextEdit>(*form, "ticketsView")->setPlainText(QStringLiteral("свой текст"));
    MessageService::queueFileName(dir.filePath(QStringLiteral("kept.rtf")));
    QTest::mouseClick(child<QPushButton>(*form, "saveAsButton"), Qt::LeftButton);
    EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("kept.rtf")))
                    .startsWith("{\\rtf1\\paperw11906\\paperh16838\\margl1701\\"));
}

TEST_F(PrintTabTest, SliderShiftsEveryParagraphUntilTheNextLayout)
{
    auto form = shownForm();
    generateAndView(*form);
    // Slider value 5 moves the start of every paragraph by 5 × 8 = 40 points.
    child<QSlider>(*form, "indentSlider")->setValue(5);
    // The area shows lengths in screen pixels, as wide as they print: 40
    // points are 40 × dpi / 72 pixels.
    const double pixelsPerPoint = child<QTextEdit>(*form, "ticketsView")->logicalDpiY() / 72.0;
    const QTextDocument *doc = child<QTextEdit>(*form, "ticketsView")->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        EXPECT_DOUBLE_EQ(b.blockFormat().leftMargin() + b.blockFormat().textIndent(),
                         40 * pixelsPerPoint)
            << b.text().toStdString();
    // A fresh layout: in question paragraphs the left margin and the negative first-line indent
    // cancel out.
    QTest::mouseClick(child<QPushButton>(*form, "layOutButton"), Qt::LeftButton);
    const QTextBlockFormat question = doc->findBlockByNumber(3).blockFormat();
    EXPECT_EQ(question.leftMargin() + question.textIndent(), 0); // from the margin again
    // The hanging indent for value 5 is 5 × 8 + 19 = 59 points.
    EXPECT_DOUBLE_EQ(question.textIndent(), -(5 * 8 + 19) * pixelsPerPoint);

    // Saved, the lengths are points again (in twips).
    const QString path = dir.filePath(QStringLiteral("indent.rtf"));
    MessageService::queueFileName(path);
    QTest::mouseClick(child<QPushButton>(*form, "saveAsButton"), Qt::LeftButton);
    // 59 points × 20 = 1180 twips, written as the left indent and a matching negative first-line
    // indent.
    EXPECT_TRUE(readFile(path).contains("\\li1180\\fi-1180\\keep"));
}

TEST_F(PrintTabTest, FailedSaveIsReportedAndNothingOpens)
{
    auto form = shownForm();
    generateAndView(*form);
    MessageService::clearShown();
    // The "missing" folder is never created, so writing the file fails.
    const QString path = dir.filePath(QStringLiteral("missing/x.rtf"));
    MessageService::queueFileName(path);
    QTest::mouseClick(child<QPushButton>(*form, "saveAndOpenButton"), Qt::LeftButton);
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, QStringLiteral("ОШИБКА"));
    // The failure is reported with this exact text, and nothing is opened afterwards.
    EXPECT_EQ(MessageService::shown()[0].text,
              QStringLiteral("Файл возможно занят другой программой!"));
    EXPECT_TRUE(MessageService::openedUrls().isEmpty());
}

TEST_F(PrintTabTest, PrintingToPdfProducesThePages)
{
    auto form = shownForm();
    generateAndView(*form);
    QTest::mouseClick(child<QPushButton>(*form, "printButton"),
                      Qt::LeftButton); // cancelled: nothing
    const QString pdf = dir.filePath(QStringLiteral("tickets.pdf"));
    MessageService::queueFileName(pdf);
    QTest::mouseClick(child<QPushButton>(*form, "printButton"), Qt::LeftButton);
    const QByteArray bytes = readFile(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    // "/Type /Page" is counted only when followed by a newline, a carriage return or a space. The
    // "s" of "/Type /Pages" keeps that object out of the count. At least one page is required.
    EXPECT_GE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                  bytes.count("/Type /Page "),
              1);
}

} // namespace

TEST_F(PrintTabTest, SavesThePdfWithTheTemplatePageAndReportsAFailure)
{
    // A smaller page, 8391 by 11906 twips with a 1134 margin, so the PDF's page size can be traced
    // back to the template.
    writeTemplate(QStringLiteral("a5.rtf"),
                  "{\\rtf1\\ansi\\paperw8391\\paperh11906\\margl1134\\gutter0 "
                  "\\pard #NBILETA#T%NBILETA%\\par\\pard #NVOPROSA#%VOPRMEMO%\\par}");
    auto form = shownForm();
    generateAndView(*form);
    child<kv::widgets::DropDownComboBox>(*form, "templateCombo")
        ->setEditText(QStringLiteral("a5.rtf"));
    child<QCheckBox>(*form, "useTemplateCheck")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(*form, "layOutButton"), Qt::LeftButton);
    EXPECT_EQ(child<QPushButton>(*form, "savePdfButton")->text(), QStringLiteral("Сохранить PDF…"));

    MessageService::clearShown();
    // A name without an extension; the default suffix "pdf" adds it.
    MessageService::queueFileName(dir.filePath(QStringLiteral("билеты")));
    QTest::mouseClick(child<QPushButton>(*form, "savePdfButton"), Qt::LeftButton);
    const FileDialogRequest request = MessageService::fileDialogs().constLast();
    EXPECT_EQ(request.filter, QStringLiteral("Документ PDF (*.pdf )|*.pdf"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("pdf"));
    const QByteArray pdf = readFile(dir.filePath(QStringLiteral("билеты.pdf")));
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // The page is the template's: 8391 x 11906 twips = 420 x 595 points.
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 419.") || pdf.contains("/MediaBox [0 0 420"))
        << pdf.left(2000).toStdString();
    EXPECT_TRUE(MessageService::shown().isEmpty());

    // A folder that does not exist: the reason is shown, nothing is written.
    MessageService::queueFileName(dir.filePath(QStringLiteral("нет/билеты.pdf")));
    QTest::mouseClick(child<QPushButton>(*form, "savePdfButton"), Qt::LeftButton);
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, QStringLiteral("ОШИБКА"));
    // The error names the file that was not written.
    EXPECT_TRUE(MessageService::shown()[0].text.contains(QStringLiteral("билеты.pdf")));
}

TEST_F(PrintTabTest, SheetButtonSavesTheChosenFormat)
{
    auto form = shownForm();
    generateAndView(*form);
    EXPECT_EQ(child<QPushButton>(*form, "sheetButton")->text(),
              QStringLiteral("Ведомость билетов…"));
    MessageService::clearShown();
    MessageService::queueFileName(dir.filePath(QStringLiteral("ведомость.csv")));
    QTest::mouseClick(child<QPushButton>(*form, "sheetButton"), Qt::LeftButton);
    EXPECT_TRUE(MessageService::shown().isEmpty());
    // The sheet is read back as UTF-8 to compare its Cyrillic header.
    const QString csv = QString::fromUtf8(readFile(dir.filePath(QStringLiteral("ведомость.csv"))));
    // The header row: columns separated by ';', ending in CRLF.
    EXPECT_TRUE(csv.contains(QStringLiteral("№ в базе;Группа;Вопрос;Билеты;Билетов\r\n")));
    // 15 line ends in all, the header included, for 3 tickets of 2 questions.
    EXPECT_EQ(csv.count(QStringLiteral("\r\n")), 1 + 3 * 2 + 1 + 1 + 6); // a row a place

    MessageService::queueFileName(dir.filePath(QStringLiteral("ведомость")));
    // With no extension given, the sheet comes out as RTF.
    QTest::mouseClick(child<QPushButton>(*form, "sheetButton"), Qt::LeftButton);
    EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("ведомость.rtf"))).startsWith("{\\rtf1"));
    // Three formats are offered, RTF first; the file name given decides which one is written, as
    // the two saves above show.
    EXPECT_EQ(MessageService::fileDialogs().constLast().filter,
              QStringLiteral("Документ RTF (*.rtf )|*.rtf|Документ PDF (*.pdf )|*.pdf|"
                             "Таблица CSV (*.csv )|*.csv"));
}
