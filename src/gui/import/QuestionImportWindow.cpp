/*
 * Builds the question import window on top of ListImportWindow and carries its lines into
 * Form1->Table1. The constructor adds a box holding the group tick box, the group number field,
 * the chooser button and the number-stripping tick box. The field and the button start disabled,
 * and CheckBox1Click keeps them in step with the tick. BitBtn1Click borrows Form1's Form5 window
 * to pick a group number. N3_ZagrClick takes the typed lines, optionally strips their numbering,
 * runs importQuestions inside runGuarded and, on success, shows warnings, closes and switches
 * Form1's page control; both of these do nothing while Form1 is null.
 */
#include "QuestionImportWindow.h"

#include "core/import/DocumentList.h"
#include "core/import/Imports.h"
#include "gui/MessageService.h"
#include "gui/app/MainWindow.h"
#include "gui/import/GroupChooserWindow.h"
#include "platform/text/Cp1251.h"
#include "platform/text/TextHelpers.h"
#include "widgets/DigitKeyFilter.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::gui {

namespace {
// Blank after trimming the codes 0..32, as the import reads the field.
bool isBlank(const QLineEdit *edit)
{
    return kv::text::Trim(kv::text::toCp1251(edit->text())).empty();
}
} // namespace

TForm2::TForm2(QWidget *parent)
    : ListImportWindow(parent, QStringLiteral("TForm2"), QStringLiteral("Загрузка вопросов в базу"),
                       QStringLiteral("Текст вопросов. Каждая строка является текстом одного "
                                      "вопроса. Если строка пуста, то группа +1"))
{
    GroupBox1 = new QGroupBox(QStringLiteral(" Параметры загрузки в базу "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *row = new QHBoxLayout(GroupBox1);

    CheckBox1 = new QCheckBox(QStringLiteral("Присвоить группу №"), GroupBox1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    row->addWidget(CheckBox1);

    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFixedWidth(60);
    // Starts disabled to match CheckBox1, which starts unticked; CheckBox1Click enables it
    // together with BitBtn1.
    Edit1->setEnabled(false);
    kv::widgets::DigitKeyFilter::install(Edit1);
    row->addWidget(Edit1);

    BitBtn1 = new QPushButton(GroupBox1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    BitBtn1->setFixedSize(28, 26);
    // Not auto-default, so having focus never makes this small button the one that Enter presses.
    BitBtn1->setAutoDefault(false);
    BitBtn1->setEnabled(false);
    row->addWidget(BitBtn1);
    row->addSpacing(24);
    StripNumbersBox = new QCheckBox(QStringLiteral("убрать номера в начале строк"), GroupBox1);
    StripNumbersBox->setObjectName(QStringLiteral("StripNumbersBox"));
    row->addWidget(StripNumbersBox);
    row->addStretch(1);
    // Questions also come from Word, LibreOffice and RTF documents.
    OpenDialog1.filter = kv::import::listFileDialogFilter();

    body()->addWidget(GroupBox1);
    finishLayout();

    // toggled also fires when the box is ticked from code, so the field and the button follow
    // every change of state, not only clicks.
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm2::CheckBox1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
}

void TForm2::CheckBox1Click()
{
    Edit1->setEnabled(CheckBox1->isChecked());
    BitBtn1->setEnabled(CheckBox1->isChecked());
    // Existing text is kept and only a blank field gets "1", so a number typed earlier survives
    // unticking and ticking again.
    if (CheckBox1->isChecked() && isBlank(Edit1))
        Edit1->setText(QStringLiteral("1"));
}

void TForm2::BitBtn1Click()
{
    // Without Form1, or when its Form5 is not a TForm5, the click does nothing.
    auto *chooser = Form1 ? qobject_cast<TForm5 *>(Form1->Form5) : nullptr;
    if (!chooser)
        return;
    const int result = chooser->exec();
    // Only results above 10 carry a group: 13 puts "3" into Edit1, while 10 or less leaves the
    // field as it was.
    if (result > 10)
        Edit1->setText(QString::number(result - 10));
}

void TForm2::N3_ZagrClick()
{
    if (!Form1)
        return;
    std::vector<std::string> lines;
    // When takeLines refuses the text, nothing is imported and the window stays open.
    if (!takeLines(lines))
        return;
    if (StripNumbersBox->isChecked())
        for (std::string &line : lines)
            line = kv::text::toCp1251(kv::import::stripTypedNumber(kv::text::fromCp1251(line)));
    kv::import::QuestionImportOptions options;
    options.assignGroup = CheckBox1->isChecked();
    // The same default as CheckBox1Click, written into the field so that it shows the number
    // handed to the import.
    if (options.assignGroup && isBlank(Edit1))
        Edit1->setText(QStringLiteral("1"));
    // groupText is read even when assignGroup is false; importQuestions receives whatever the
    // field holds.
    options.groupText = kv::text::toCp1251(Edit1->text());

    std::vector<std::string> warnings;
    const bool done = runGuarded([&] {
        ImportWorkGuard guard(Form1->Table1);
        const kv::import::ImportResult result =
            kv::import::importQuestions(Form1->Table1, lines, options);
        // The group text that importQuestions returns replaces the field, so the window keeps it
        // for its next opening.
        if (options.assignGroup)
            Edit1->setText(kv::text::fromCp1251(result.groupText));
        // Copied out of the lambda so that the warnings are shown only after runGuarded has
        // finished and the guard is gone.
        warnings = result.warnings;
    });
    if (!done)
        return;
    // Warnings are shown before accept(), while this window is still open to be their parent.
    showImportWarnings(warnings, this);
    accept();
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet1);
}

} // namespace kv::gui
