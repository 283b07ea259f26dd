/*
 * A question import window: the shared list editor with a row of load options above it. The
 * options are a group to assign, with a chooser button, and a switch that strips leading numbers.
 * Toggling the assign box enables the number field and the chooser, and the chooser's result minus
 * 10 fills the field. loadIntoBase takes the lines, strips numbers if asked, imports them into the
 * questions view and writes the returned group text back. It then offers records for groups that
 * have none and closes through loaded.
 */
#include "QuestionImportDialog.h"

#include "core/base/GroupRecords.h"
#include "core/import/DocumentList.h"
#include "core/import/Imports.h"
#include "gui/MessageService.h"
#include "gui/base/BaseViews.h"
#include "gui/import/GroupChooserDialog.h"
#include "platform/text/Cp1251.h"
#include "platform/text/TextHelpers.h"
#include "widgets/DigitKeyFilter.h"

#include <QCheckBox>
#include <QDir>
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
    // Converted to Windows-1251 first, so the test sees the bytes the import gets; e.g. "  " is
    // blank, " 7 " is not.
    return kv::text::trim(kv::text::toCp1251(edit->text())).empty();
}
} // namespace

QuestionImportDialog::QuestionImportDialog(QWidget *parent)
    : ListImportDialog(parent, QStringLiteral("questionImportDialog"),
                       QStringLiteral("Загрузка вопросов в базу"),
                       QStringLiteral("Текст вопросов. Каждая строка является текстом одного "
                                      "вопроса. Если строка пуста, то группа +1"))
{
    optionsBox = new QGroupBox(QStringLiteral(" Параметры загрузки в базу "), this);
    optionsBox->setObjectName(QStringLiteral("optionsBox"));
    auto *row = new QHBoxLayout(optionsBox);

    assignGroupCheck = new QCheckBox(QStringLiteral("Присвоить группу №"), optionsBox);
    assignGroupCheck->setObjectName(QStringLiteral("assignGroupCheck"));
    row->addWidget(assignGroupCheck);

    groupNumberEdit = new QLineEdit(optionsBox);
    groupNumberEdit->setObjectName(QStringLiteral("groupNumberEdit"));
    groupNumberEdit->setFixedWidth(60);
    // Disabled, like the chooser, to match the unchecked box; assignGroupToggled keeps all three
    // in step.
    groupNumberEdit->setEnabled(false);
    kv::widgets::DigitKeyFilter::install(groupNumberEdit);
    row->addWidget(groupNumberEdit);

    chooseGroupButton = new QPushButton(optionsBox);
    chooseGroupButton->setObjectName(QStringLiteral("chooseGroupButton"));
    chooseGroupButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    chooseGroupButton->setFixedSize(28, 26);
    // Not auto-default, so it does not become the dialog's default button that Enter would press.
    chooseGroupButton->setAutoDefault(false);
    chooseGroupButton->setEnabled(false);
    row->addWidget(chooseGroupButton);
    row->addSpacing(24);
    stripNumbersCheck = new QCheckBox(QStringLiteral("убрать номера в начале строк"), optionsBox);
    stripNumbersCheck->setObjectName(QStringLiteral("stripNumbersCheck"));
    row->addWidget(stripNumbersCheck);
    row->addStretch(1);
    // Questions also come from Word, LibreOffice and RTF documents.
    openDialogSettings.filter = kv::import::listFileDialogFilter();

    // Added before finishLayout, so the options sit above the caption and the list.
    body()->addWidget(optionsBox);
    finishLayout();

    connect(assignGroupCheck, &QCheckBox::toggled, this, &QuestionImportDialog::assignGroupToggled);
    connect(chooseGroupButton, &QPushButton::clicked, this, &QuestionImportDialog::chooseGroup);
}

void QuestionImportDialog::assignGroupToggled()
{
    groupNumberEdit->setEnabled(assignGroupCheck->isChecked());
    chooseGroupButton->setEnabled(assignGroupCheck->isChecked());
    // Checking the box with a blank field puts 1 in.
    if (assignGroupCheck->isChecked() && isBlank(groupNumberEdit))
        groupNumberEdit->setText(QStringLiteral("1"));
}

void QuestionImportDialog::chooseGroup()
{
    // Without a group chooser the button does nothing.
    if (!m_groupChooser)
        return;
    // Results of 10 and below mean no choice; e.g. 17 fills in 7, and 10 leaves the field.
    const int result = m_groupChooser->exec();
    if (result > 10)
        groupNumberEdit->setText(QString::number(result - 10));
}

void QuestionImportDialog::loadIntoBase()
{
    if (!m_views)
        return;
    std::vector<std::string> lines;
    if (!takeLines(lines))
        return;
    // The lines are already Windows-1251 here, so each goes back to QString for stripTypedNumber
    // and is converted again.
    if (stripNumbersCheck->isChecked())
        for (std::string &line : lines)
            line = kv::text::toCp1251(kv::import::stripTypedNumber(kv::text::fromCp1251(line)));
    kv::import::QuestionImportOptions options;
    options.assignGroup = assignGroupCheck->isChecked();
    // Checked again at load, since the field may have been cleared after the box was ticked.
    if (options.assignGroup && isBlank(groupNumberEdit))
        groupNumberEdit->setText(QStringLiteral("1"));
    // The field's text is passed even when no group is assigned.
    options.groupText = kv::text::toCp1251(groupNumberEdit->text());

    std::vector<std::string> warnings;
    std::vector<std::int64_t> groups;
    const bool done = runGuarded([&] {
        ImportWorkGuard guard(m_views->questions);
        const kv::import::ImportResult result =
            kv::import::importQuestions(m_views->questions, lines, options);
        // The field shows the group text importQuestions returns, so the next load starts from it.
        if (options.assignGroup)
            groupNumberEdit->setText(kv::text::fromCp1251(result.groupText));
        warnings = result.warnings;
        groups = result.groups;
    });
    if (!done)
        return;
    // Asked before loaded closes the window, so the question has this window as its parent.
    offerGroupRecords(groups);
    loaded(warnings);
}

void QuestionImportDialog::offerGroupRecords(const std::vector<std::int64_t> &imported)
{
    // Questions stored in groups that have no record: per-group counts would
    // pass them by unnoticed, so the teacher is told and may have records
    // made (without names, which the next group-name import fills in).
    const QString folder = m_folder.isEmpty() ? QDir::currentPath() : m_folder;
    // The same folder rule as baseFolder: the current directory when none was set. The lookup, the
    // question and the creation all run inside one runGuarded call.
    runGuarded([&] {
        const kv::base::MissingGroupRecords missing =
            kv::base::missingGroupRecords(folder, imported);
        // Every imported group already has a record, so there is nothing to ask.
        if (missing.unrecorded.empty())
            return;
        const QString question =
            QString::fromStdString(kv::base::importedWithoutRecordText(missing.unrecorded)) +
            QStringLiteral("\nСоздать записи групп %1 без названия?")
                .arg(QString::fromStdString(kv::base::groupNumbersText(missing.toCreate)));
        // Cancelling keeps the stored questions and makes no records.
        if (!MessageService::confirm(QStringLiteral("ВНИМАНИЕ"), question, this))
            return;
        // The groups grids are detached only while the records are made.
        ImportWorkGuard guard(m_views->groups);
        kv::import::createUnnamedGroups(m_views->groups, missing.toCreate);
    });
}

} // namespace kv::gui
