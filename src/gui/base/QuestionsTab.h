#pragma once
// The "Вопросы" tab: the list of questions, its navigator, "Пересчет №п/п",
// "Анализ совпадения вопросов", the group of the current question and its
// full text. A new question takes the next running number and the group of
// the last question; its one-line text is derived from the full text when it
// is saved.

#include "RecordEditingTab.h"

#include "core/base/Numbering.h"

class QPushButton;

#include <vector>

namespace kv::widgets {
class DBLookupComboBox;
class DBMemo;
struct GridColumn;
} // namespace kv::widgets

namespace kv::gui {

class BaseViews;

// The columns of a list of questions.
std::vector<kv::widgets::GridColumn> questionColumns();

class QuestionsTab : public RecordEditingTab
{
    Q_OBJECT
public:
    QuestionsTab(BaseViews &views, QWidget *parent = nullptr);

    // Numbers the questions 1, 2, 3… in their order, the current one staying
    // current.
    void renumberQuestions();
    // Whether deleting a question renumbers the rest.
    void setRenumberOnDelete(bool renumber) { m_renumberOnDelete = renumber; }
    // Off for a base that is only read: "Пересчет №п/п" is disabled (the
    // navigator follows its read-only view by itself).
    void setChangesAllowed(bool allowed);

signals:
    void similarityRequested();

protected:
    void lockEditors(bool locked) override;
    void saveEdit() override;
    QWidget *textEditor() const override;

private:
    kv::store::Table &m_questions;
    kv::widgets::DBLookupComboBox *m_groupCombo = nullptr;
    kv::widgets::DBMemo *m_textEdit = nullptr;
    QPushButton *m_renumberButton = nullptr;
    bool m_renumberOnDelete = true;
    // The numbers of the record being inserted, between its two steps.
    kv::base::NextQuestionNumbers m_next;
};

} // namespace kv::gui
