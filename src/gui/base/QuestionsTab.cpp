/*
 * Builds the "Вопросы" tab on the questions view: a grid of running number, group and question
 * line, a navigator with a renumber button and a similarity button, a group combo that shows names
 * from the groups view, and a locked full-text memo. An insert runs in two steps: beforeInsert
 * puts the next numbers into m_next, and afterInsert stores the new record with them through
 * storeNewQuestion. saveEdit derives the one-line question text from the memo. renumberQuestions
 * runs kv::base::renumberQuestions with the grid detached and the bound controls off, then returns
 * to the record that was current.
 */
#include "QuestionsTab.h"
#include "gui/WidgetHelpers.h"

#include "BaseViews.h"

#include "core/base/Numbering.h"
#include "core/base/Schema.h"
#include "gui/MessageService.h"
#include "platform/text/Cp1251.h"
#include "platform/text/TextHelpers.h"
#include "widgets/DBGrid.h"
#include "widgets/DBLookupComboBox.h"
#include "widgets/DBMemo.h"
#include "widgets/DBNavigator.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::gui {

using kv::store::Table;
using kv::widgets::FieldKind;
namespace field = kv::base::field;

std::vector<kv::widgets::GridColumn> questionColumns()
{
    return {{field::kRunningNumber, u("№п/п"), FieldKind::Integer},
            {field::kGroup, u("№ гр."), FieldKind::Integer},
            {field::kQuestionLine, u("Текст вопроса"), FieldKind::Text}};
}

QuestionsTab::QuestionsTab(BaseViews &views, QWidget *parent)
    : RecordEditingTab(views.questions, "Вопрос редактируется и не сохранён. Сохранить изменения?",
                       parent),
      m_questions(views.questions)
{
    setObjectName(QStringLiteral("questionsTab"));
    auto *layout = new QVBoxLayout(this);

    auto *grid = new kv::widgets::DBGrid(this);
    grid->setObjectName(QStringLiteral("questionsGrid"));
    grid->setColumns(questionColumns());
    layout->addWidget(grid, 3);

    auto *bar = new QHBoxLayout;
    auto *navigator = new kv::widgets::DBNavigator(this);
    navigator->setObjectName(QStringLiteral("questionsNavigator"));
    bar->addWidget(navigator);
    // The button is kept as a member so that setChangesAllowed can enable or disable it later.
    m_renumberButton = new QPushButton(u("Пересчет №п/п"), this);
    m_renumberButton->setObjectName(QStringLiteral("renumberButton"));
    connect(m_renumberButton, &QPushButton::clicked, this, &QuestionsTab::renumberQuestions);
    bar->addWidget(m_renumberButton);
    bar->addStretch(1);
    auto *similarity = new QPushButton(u("Анализ совпадения вопросов"), this);
    similarity->setObjectName(QStringLiteral("similarityButton"));
    // The tab does no analysis itself; the click is only passed on as the similarityRequested
    // signal.
    connect(similarity, &QPushButton::clicked, this, &QuestionsTab::similarityRequested);
    bar->addWidget(similarity);
    layout->addLayout(bar);
    bindList(grid, navigator, false);

    layout->addWidget(new QLabel(u("Название группы"), this));
    m_groupCombo = new kv::widgets::DBLookupComboBox(this);
    m_groupCombo->setObjectName(QStringLiteral("questionGroupCombo"));
    m_groupCombo->setField(&m_questions, field::kGroup);
    // The question stores the group's number (kGroup), and the combo shows the kGroupName of the
    // groups record with the same number.
    m_groupCombo->setListSource(&views.groups, field::kGroup, field::kGroupName);
    layout->addWidget(m_groupCombo);

    layout->addWidget(new QLabel(u("Полный текст вопроса"), this));
    m_textEdit = new kv::widgets::DBMemo(this);
    m_textEdit->setObjectName(QStringLiteral("questionTextEdit"));
    m_textEdit->setField(&m_questions, field::kQuestionText);
    m_textEdit->setLocked(true);
    layout->addWidget(m_textEdit, 2);

    // m_next holds the numbers from the first step until afterInsert uses them.
    m_questions.beforeInsert = [this](Table &t) {
        insertStarting();
        m_next = kv::base::nextQuestionNumbers(t);
    };
    m_questions.afterInsert = [this](Table &t) {
        // The new question is stored with its numbers at once; the user then
        // types its texts in edit mode.
        kv::base::storeNewQuestion(t, m_next);
        rememberUserRecord(t);
    };
    m_questions.afterEdit = [this](Table &) { editStarted(); };
    m_questions.afterPost = [this](Table &t) { editEnded(t); };
    m_questions.afterCancel = m_questions.afterPost;
    // Renumbering after a delete runs only when m_renumberOnDelete is on, and never while
    // m_droppingUntypedRecord is set.
    m_questions.afterDelete = [this](Table &) {
        if (m_renumberOnDelete && !m_droppingUntypedRecord)
            renumberQuestions();
    };
    m_questions.afterClose = [this](Table &) { viewClosed(); };

    // Text reaching an unlocked editor while the view edits is the user's.
    watchTyping(m_textEdit);
    // activated is emitted only when the user picks an entry, not when the bound record sets the
    // combo, so only a real choice marks the edit as typed.
    connect(m_groupCombo, &QComboBox::activated, this, &QuestionsTab::markTyped);
}

void QuestionsTab::lockEditors(bool locked)
{
    m_groupCombo->setLocked(locked);
    m_textEdit->setLocked(locked);
}

QWidget *QuestionsTab::textEditor() const
{
    return m_textEdit;
}

// Only the renumber button depends on this; the other controls are left as they are.
void QuestionsTab::setChangesAllowed(bool allowed)
{
    m_renumberButton->setEnabled(allowed);
}

void QuestionsTab::saveEdit()
{
    // Leaving the full-text editor hands its text to the record.
    m_groupCombo->setFocus();
    const QString text = m_textEdit->toPlainText();
    if (!acceptUnconvertible(text))
        throw kv::widgets::CommandDeclined{};
    // Only the one-line field is written here; the full text is handed to the record by the memo
    // once focus leaves it. editorBytes turns each line break into CR LF before makeQuestionLine
    // builds the line.
    m_questions.setTextField(field::kQuestionLine, kv::text::makeQuestionLine(editorBytes(text)));
    setEditorsEditable(false);
}

void QuestionsTab::renumberQuestions()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // The repaint shows the wait cursor and the current window before the walk blocks the event
    // loop.
    window()->repaint();
    const kv::store::Bookmark mark = m_questions.bookmark();
    // The grid is detached so that it does not redraw for each record the walk posts.
    m_grid->setTable(nullptr);
    // The bound editors follow the walk only at its end, not record by record.
    m_questions.disableControls();
    // walked is false when the guarded call failed, which may leave a record in edit mode.
    const bool walked = runGuarded([this] { kv::base::renumberQuestions(m_questions); });
    // A failed walk leaves its record unposted: it is dropped, the numbers
    // already posted stay, and the list and cursor come back as after a walk.
    if (!walked && m_questions.isEditing())
        runGuarded([this] { m_questions.cancel(); });
    m_questions.enableControls();
    m_grid->setTable(&m_questions);
    // The bookmark keeps pointing at the same record even though its running number may have
    // changed; a negative mark means there was no current record, and the cursor is left where the
    // walk put it.
    runGuarded([this, mark] {
        if (mark >= 0)
            m_questions.gotoBookmark(mark);
    });
    QApplication::restoreOverrideCursor();
}

} // namespace kv::gui
