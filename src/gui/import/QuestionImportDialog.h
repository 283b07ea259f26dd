#pragma once
// The question import window: a plain list of questions, one per line, an
// empty line wherever the next group begins, loaded into the questions table
// of the main window after the questions already there.
// Created at start-up with the other windows; lives until the program ends,
// keeping its text, the group box settings and the enabled state of groupNumberEdit
// and chooseGroupButton from one opening to the next.

#include "ListImportDialog.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace kv::gui {

class GroupChooserDialog;

class QuestionImportDialog : public ListImportDialog
{
    Q_OBJECT
public:
    explicit QuestionImportDialog(QWidget *parent = nullptr);

    QGroupBox *optionsBox = nullptr;          // " Параметры загрузки в базу "
    QCheckBox *assignGroupCheck = nullptr;    // "Присвоить группу №"
    QLineEdit *groupNumberEdit = nullptr;     // the group number while assignGroupCheck is ticked
    QPushButton *chooseGroupButton = nullptr; // opens the group chooser
    // "убрать номера в начале строк": typed numbering ("1.", "а)", "•") is
    // taken off the lines when they are loaded.
    QCheckBox *stripNumbersCheck = nullptr;

    // The chooser "..." opens.
    void setGroupChooser(GroupChooserDialog *chooser) { m_groupChooser = chooser; }

public slots:
    // Appends one question per non-blank line; a blank line (codes 0..32
    // only) raises the group. Then closes and shows the "Вопросы" tab. A
    // failure is reported and leaves the window open with the earlier lines
    // stored.
    void loadIntoBase() override;
    // The group number and its chooser follow the box; ticking it with the number blank puts "1".
    void assignGroupToggled();
    // The group chooser; a chosen group's number goes into groupNumberEdit.
    void chooseGroup();

private:
    // After an import that stored questions in groups without a record: says
    // so and, on OK, makes a record without a name for every number missing
    // up to the highest group the questions use.
    void offerGroupRecords(const std::vector<std::int64_t> &imported);

    GroupChooserDialog *m_groupChooser = nullptr;
};

} // namespace kv::gui
