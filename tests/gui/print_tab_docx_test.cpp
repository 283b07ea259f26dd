// "Сохранить DOCX…" on the "Печать билетов" tab: the laid-out tickets saved
// as a Word document on the template's page, where it went said in the
// status line, a failure shown with its reason.
#include "GuiTestSupport.h"
#include "core/generator/RandomSource.h"
#include "docx/OfficeSupport.h"
#include "gui/MessageService.h"
#include "gui/app/MainWindow.h"
#include "widgets/DropDownComboBox.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace kv::gui;
using kv::test::child;

namespace {

class PrintTabDocxTest : public kv::test::WindowTest
{
protected:
    // Each test starts with the tables, six questions and a fixed random seed, so the tickets
    // drawn are the same on every run.
    void SetUp() override
    {
        WindowTest::SetUp();
        makeTables();
        addQuestions(6);
        kv::generator::seedRandom(3);
    }
};

TEST_F(PrintTabDocxTest, SavesTheTicketsOnTheTemplatePageAndSaysWhere)
{
    // A small RTF template saved under Sys. Its paper width, paperw8391, is the value the saved
    // document's page must carry.
    QFile t(dir.filePath(QStringLiteral("Sys/a5.rtf")));
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("{\\rtf1\\ansi\\paperw8391\\paperh11906\\margl1134\\gutter0 "
            "\\pard #NBILETA#T%NBILETA%\\par\\pard #NVOPROSA#%VOPRMEMO%\\par}");
    t.close();
    MainWindow form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // 3 tickets of 2 questions each use all six questions before the tickets are laid out with the
    // template.
    child<QTabWidget>(form, "tabs")->setCurrentWidget(child<QWidget>(form, "generationTab"));
    child<QLineEdit>(form, "ticketCountEdit")->setText(QStringLiteral("3"));
    child<QLineEdit>(form, "questionsPerTicketEdit")->setText(QStringLiteral("2"));
    QTest::mouseClick(child<QPushButton>(form, "generateAndShowButton"), Qt::LeftButton);
    child<kv::widgets::DropDownComboBox>(form, "templateCombo")
        ->setEditText(QStringLiteral("a5.rtf"));
    child<QCheckBox>(form, "useTemplateCheck")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(form, "layOutButton"), Qt::LeftButton);

    auto *save = child<QPushButton>(form, "saveDocxButton");
    EXPECT_EQ(save->text(), QStringLiteral("Сохранить DOCX…"));
    MessageService::clearShown();
    // The queued name has no extension; the save adds the dialog's default suffix, which gives the
    // .docx path checked below.
    MessageService::queueFileName(dir.filePath(QStringLiteral("билеты")));
    QTest::mouseClick(save, Qt::LeftButton);
    // The most recent file dialog request shows which filter and default suffix the save asked
    // for.
    const FileDialogRequest request = MessageService::fileDialogs().constLast();
    EXPECT_EQ(request.filter, QStringLiteral("Документ Word (*.docx )|*.docx"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("docx"));
    EXPECT_TRUE(MessageService::shown().isEmpty());
    const QString path = dir.filePath(QStringLiteral("билеты.docx"));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const auto main = kv::test::parseXml(
        kv::test::unzipMember(saved.readAll(), QStringLiteral("word/document.xml")));
    ASSERT_TRUE(main);
    // Checks that the template's content reached the document, and not only its page size.
    EXPECT_TRUE(main->allText().startsWith(QStringLiteral("T1"))) << main->allText().toStdString();
    // The page width in the document's section properties equals the template's paper width.
    EXPECT_EQ(main->at(QStringLiteral("w:body/w:sectPr/w:pgSz"))->attr(QStringLiteral("w:w")),
              QStringLiteral("8391"));
    // The status line gives the path in the platform's native separators.
    EXPECT_TRUE(form.statusBar()->currentMessage().contains(QDir::toNativeSeparators(path)))
        << form.statusBar()->currentMessage().toStdString();

    // A folder that does not exist: the reason is shown, nothing is written.
    MessageService::queueFileName(dir.filePath(QStringLiteral("нет/билеты.docx")));
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_EQ(MessageService::shown().size(), 1);
    EXPECT_EQ(MessageService::shown()[0].title, QStringLiteral("ОШИБКА"));
    EXPECT_TRUE(MessageService::shown()[0].text.contains(QStringLiteral("билеты.docx")));
}

} // namespace
