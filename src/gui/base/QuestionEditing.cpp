// Editing of questions ("Вопросы") and groups ("Группы"): the navigator steps
// before each command, the event steps of the table views that number and
// store new records, the save steps that derive the one-line texts, and the
// renumbering of the questions.

#include "core/base/Numbering.h"
#include "gui/MessageService.h"
#include "gui/app/MainWindow.h"
#include "platform/text/Cp1251.h"
#include "platform/text/TextHelpers.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBLookupComboBox.h"
#include "widgets/DBMemo.h"
#include "widgets/DBNavigator.h"

#include <QAction>
#include <QApplication>
#include <QCursor>

#include <array>

#include <utility>

namespace kv::gui {

using kv::store::Table;
using kv::widgets::NavButton;

namespace {

const char *const kEditModeStatus = "режим РЕДАКТИРОВАНИЯ";

// An editor's text as the program's 8-bit text with CR LF line breaks.
std::string editorBytes(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return kv::text::toCp1251(t);
}

// A group name on one line: every CR becomes ¶ and every LF is dropped. A ¶
// already in the name stays a ¶, so that the name never holds a line break.
std::string groupNameLine(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\r')
            out += '\xB6';
        else if (c != '\n')
            out += c;
    }
    return kv::text::CutToFieldWidth(out);
}

} // namespace

void MainWindow::setUpEditing()
{
    questions.beforeInsert = [this](Table &t) {
        m_newQuestion = -1;
        const kv::base::NextQuestionNumbers n = kv::base::nextQuestionNumbers(t);
        newQuestionNumber = static_cast<int>(n.npor);
        newGroupNumber = static_cast<int>(n.group);
    };
    questions.afterInsert = [this](Table &t) {
        // The new question is stored with its numbers at once; the user then
        // types its texts in edit mode.
        t.post();
        t.edit();
        t.setIntegerField("NPOR", newQuestionNumber);
        t.setIntegerField("NGRUPPY", newGroupNumber);
        t.post();
        t.edit();
        if (std::exchange(m_userInserts, false))
            m_newQuestion = t.bookmark();
    };
    questions.afterEdit = [this](Table &) {
        m_questionTyped = false;
        setStatusText(QString::fromUtf8(kEditModeStatus));
        setQuestionEditorsEditable(true);
    };
    questions.afterPost = [this](Table &t) {
        setStatusText(QString());
        setQuestionEditorsEditable(false);
        dropUntypedNewRecord(t, m_newQuestion, m_questionTyped);
        m_questionTyped = false;
    };
    questions.afterCancel = questions.afterPost;
    questions.afterDelete = [this](Table &) {
        if (renumberOnDeleteAction->isChecked() && !m_droppingUntypedRecord)
            renumberQuestions();
    };
    questions.afterClose = [this](Table &) {
        m_questionTyped = false;
        setStatusText(QString());
    };

    // The group steps serve the editing view and the lookup view alike.
    for (Table *view : {&groups, &groupNames}) {
        view->beforeInsert = [this](Table &t) {
            m_newGroup = -1;
            newGroupNumber = static_cast<int>(kv::base::nextGroupNumber(t));
            groupNumberEdit->setReadOnly(false);
            groupNameEdit->setReadOnly(false);
        };
        view->afterInsert = [this](Table &t) {
            t.post();
            t.last();
            t.edit();
            t.setIntegerField("NGRUPPY", newGroupNumber);
            t.post();
            t.edit();
            if (&t == &groups && std::exchange(m_userInserts, false))
                m_newGroup = t.bookmark();
        };
        view->afterEdit = [this](Table &) {
            m_groupTyped = false;
            setStatusText(QString::fromUtf8(kEditModeStatus));
            setGroupEditorsEditable(true);
        };
        view->afterPost = [this](Table &t) {
            setStatusText(QString());
            setGroupEditorsEditable(false);
            if (&t == &groups)
                dropUntypedNewRecord(t, m_newGroup, m_groupTyped);
            m_groupTyped = false;
        };
        view->afterCancel = view->afterPost;
        view->afterClose = [this](Table &) {
            m_groupTyped = false;
            setStatusText(QString());
            setGroupEditorsEditable(false);
        };
        view->afterDelete = nullptr;
    }

    // Text reaching an unlocked editor while its view edits is the user's.
    const auto typed = [](bool &flag, kv::widgets::DBMemo *memo, Table &view) {
        return [&flag, memo, &view] {
            if (!memo->isReadOnly() && view.isEditing())
                flag = true;
        };
    };
    connect(questionTextEdit, &QPlainTextEdit::textChanged, this,
            typed(m_questionTyped, questionTextEdit, questions));
    connect(groupNameEdit, &QPlainTextEdit::textChanged, this,
            typed(m_groupTyped, groupNameEdit, groups));
    connect(groupNumberEdit, &QLineEdit::textEdited, this, [this] {
        if (groups.isEditing())
            m_groupTyped = true;
    });
    connect(questionGroupCombo, &QComboBox::activated, this, [this] {
        if (questions.isEditing())
            m_questionTyped = true;
    });

    connect(questionsGrid, &kv::widgets::DBGrid::recordDoubleClicked, this,
            &MainWindow::questionsGridDoubleClicked);
    connect(groupsGrid, &kv::widgets::DBGrid::recordDoubleClicked, this,
            &MainWindow::groupsGridDoubleClicked);
    setUpBrowsing();
}

void MainWindow::dropUntypedNewRecord(Table &view, kv::store::Bookmark &newRecord, bool typed)
{
    // A record is stored as soon as "+" is pressed (or a double click starts
    // an empty list), so that it has its numbers at once; one whose first
    // edit ends with nothing typed into it
    // (cancelled, saved as it was, left for another record, or another "+")
    // is taken back, so that clicks alone leave no empty record behind.
    const kv::store::Bookmark mark = std::exchange(newRecord, -1);
    if (mark < 0 || typed || view.isEditing() || view.bookmark() != mark)
        return;
    m_droppingUntypedRecord = true;
    runGuarded([&view] { view.remove(); });
    m_droppingUntypedRecord = false;
}

// --- questions ---------------------------------------------------------------------

void MainWindow::beforeQuestionsNavigation(NavButton button)
{
    m_userInserts = button == NavButton::Insert;
    switch (button) {
    case NavButton::Edit:
        setQuestionEditorsEditable(true);
        break;
    case NavButton::Post:
        saveQuestionEdit();
        break;
    case NavButton::Cancel:
    case NavButton::Refresh:
        setQuestionEditorsEditable(false);
        break;
    default:
        break;
    }
}

bool MainWindow::acceptUnconvertible(const QString &text)
{
    const QString lost = kv::text::unconvertibleCharacters(text);
    if (lost.isEmpty())
        return true;
    const QString message =
        QString::fromUtf8("Эти знаки нельзя сохранить в базе: %1\n"
                          "Вместо каждого из них будет записан знак \"?\". Сохранить?")
            .arg(lost);
    return MessageService::show(QString::fromUtf8("ВНИМАНИЕ"), message, MessageButtons::OkCancel,
                                MessageIcon::Warning, this) == MessageAnswer::Ok;
}

void MainWindow::saveQuestionEdit()
{
    // Leaving the full-text editor hands its text to the record.
    questionGroupCombo->setFocus();
    const QString text = questionTextEdit->toPlainText();
    if (!acceptUnconvertible(text))
        throw kv::widgets::CommandDeclined{};
    questions.setTextField("VOPROS", kv::text::MakeQuestionLine(editorBytes(text)));
    setQuestionEditorsEditable(false);
}

void MainWindow::questionsGridDoubleClicked()
{
    if (!questions.isEditing()) {
        m_userInserts = questions.recordCount() == 0; // an empty list starts a new record
        runGuarded([this] { questions.edit(); });
        m_userInserts = false;
    }
}

void MainWindow::renumberQuestionsClicked()
{
    renumberQuestions();
}

void MainWindow::renumberQuestions()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    repaint();
    const kv::store::Bookmark mark = questions.bookmark();
    questionsGrid->setTable(nullptr);
    // The bound editors follow the walk only at its end, not record by record.
    questions.disableControls();
    const bool walked = runGuarded([this] {
        const int count = questions.recordCount();
        if (count <= 0)
            return;
        questions.first();
        for (int n = 1; n <= count; ++n) {
            if (n > 1)
                questions.next();
            questions.edit();
            questions.setIntegerField("NPOR", n);
            questions.post();
        }
    });
    // A failed walk leaves its record unposted: it is dropped, the numbers
    // already posted stay, and the list and cursor come back as after a walk.
    if (!walked && questions.isEditing())
        runGuarded([this] { questions.cancel(); });
    questions.enableControls();
    questionsGrid->setTable(&questions);
    runGuarded([this, mark] {
        if (mark >= 0)
            questions.gotoBookmark(mark);
    });
    QApplication::restoreOverrideCursor();
}

// --- groups ------------------------------------------------------------------------

void MainWindow::beforeGroupsNavigation(NavButton button)
{
    m_userInserts = button == NavButton::Insert;
    switch (button) {
    case NavButton::Insert:
    case NavButton::Edit:
        setGroupEditorsEditable(true);
        break;
    case NavButton::Post:
        saveGroupEdit();
        break;
    case NavButton::Cancel:
    case NavButton::Refresh:
        setGroupEditorsEditable(false);
        break;
    default:
        break;
    }
}

void MainWindow::saveGroupEdit()
{
    const QString number = groupNumberEdit->text();
    const std::optional<std::int64_t> value = kv::text::ParseInteger(number.toStdString());
    if (!value)
        throw std::runtime_error(QString::fromUtf8("\"%1\" не является допустимым целым числом")
                                     .arg(number)
                                     .toStdString());
    const QString name = groupNameEdit->toPlainText();
    if (!acceptUnconvertible(name))
        throw kv::widgets::CommandDeclined{};
    groups.setIntegerField("NGRUPPY", *value);
    groups.setTextField("NAMEGRUPPA", groupNameLine(editorBytes(name)));
    setGroupEditorsEditable(false);
}

void MainWindow::groupsGridDoubleClicked()
{
    if (!groups.isEditing()) {
        m_userInserts = groups.recordCount() == 0; // an empty list starts a new record
        runGuarded([this] { groups.edit(); });
        m_userInserts = false;
    }
}

// --- closing the program -------------------------------------------------------

std::array<MainWindow::PendingEdit, 2> MainWindow::pendingEdits()
{
    return {{
        {&questions, &m_questionTyped, "Вопрос редактируется и не сохранён. Сохранить изменения?",
         &MainWindow::saveQuestionEdit},
        {&groups, &m_groupTyped, "Группа редактируется и не сохранена. Сохранить изменения?",
         &MainWindow::saveGroupEdit},
    }};
}

bool MainWindow::resolvePendingEditsBeforeClose()
{
    // Typed text is never dropped without a word: the user saves it, drops
    // it, or goes back to the window (Cancel, Escape), where nothing changed.
    for (const PendingEdit &p : pendingEdits()) {
        if (!p.view->isOpen() || !p.view->isEditing())
            continue;
        if (!*p.typed) {
            // Nothing typed: the edit ends as moving away ends it (a new
            // record made by clicks alone is taken back).
            if (!runGuarded([&p] { p.view->cancel(); }))
                return false;
            continue;
        }
        switch (MessageService::show(QString::fromUtf8("ВНИМАНИЕ"), QString::fromUtf8(p.question),
                                     MessageButtons::SaveDiscardCancel, MessageIcon::Question,
                                     this)) {
        case MessageAnswer::Ok:
            try {
                (this->*p.save)();
                p.view->post();
            } catch (const kv::widgets::CommandDeclined &) {
                return false;
            } catch (const std::exception &e) {
                MessageService::showError(e, this);
                return false;
            }
            break;
        case MessageAnswer::Discard:
            // Dropped as if never typed: a new record goes as well.
            *p.typed = false;
            if (!runGuarded([&p] { p.view->cancel(); }))
                return false;
            break;
        case MessageAnswer::Cancel:
            return false;
        }
    }
    return true;
}

void MainWindow::savePendingEditsOnExit()
{
    // The program ends without the window being closed first (the
    // desktop session ends): OK saves, Cancel drops.
    for (const PendingEdit &p : pendingEdits()) {
        if (!p.view->isOpen() || !p.view->isEditing())
            continue;
        if (!*p.typed || !MessageService::confirm(QString::fromUtf8("ВНИМАНИЕ"),
                                                  QString::fromUtf8(p.question), this)) {
            *p.typed = false;
            runGuarded([&p] { p.view->cancel(); });
            continue;
        }
        try {
            (this->*p.save)();
            p.view->post();
        } catch (const kv::widgets::CommandDeclined &) {
        } catch (const std::exception &e) {
            MessageService::showError(e, this);
        }
    }
}

} // namespace kv::gui
