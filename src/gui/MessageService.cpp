/*
 * Routes every message box, file dialog, print dialog and URL opening through static functions
 * that share one function-local State. In normal mode each call builds and runs the matching Qt
 * dialog, parented to the given widget or to the active window. In scripted mode nothing opens:
 * calls append what they were asked to the records and take the next queued answer or file name
 * instead. Tests switch the mode with beginScripted and endScripted, or with a ScriptedMessages
 * guard, queue answers before the code under test runs, and read the records afterwards. show
 * holds a WorkProgress::MessageWaits in both modes, so progress windows pause while a message is
 * pending.
 */
#include "MessageService.h"

#include "WorkProgress.h"
#include "core/app/ProjectInfo.h"
#include "widgets/UiHooks.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <deque>

namespace kv::gui {

namespace {
// Shared by every function below through state(). The queues are consumed from the front, and the
// record lists only grow until they are cleared.
struct State
{
    // When true, no dialog opens; calls read the queues and append to the records instead.
    bool scripted = false;
    // Answers taken by show in queue order; when the queue is empty, show answers Ok.
    std::deque<MessageAnswer> answers;
    // One queue serves both file dialogs and choosePrinter, so the order of those calls decides
    // which name each one gets.
    std::deque<QString> fileNames;
    QList<FileDialogRequest> fileDialogs;
    QList<ShownMessage> shown;
    QList<QUrl> urls;
    // Called by show with the message it has just recorded, before show returns its answer.
    std::function<void(const ShownMessage &)> hook;
};

State &state()
{
    // A function-local static, built on first use; the whole program shares this one instance.
    static State s;
    return s;
}

// Stop maps to Critical; None falls through to NoIcon.
QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Stop:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// "Описание (*.ext )|*.ext|..." to the dialog's name filters.
QStringList nameFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Reads the filter as description/pattern pairs and drops a trailing part that has no pattern.
    // For example, "Text|*.txt|All|*" gives "Text (*.txt)" and "All (*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // A description that already holds a parenthesis is kept as it is, so the form "Описание
        // (*.ext )" does not get its pattern twice.
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
        result << description;
    }
    return result;
}

QString fileDialog(const FileDialogRequest &request, QWidget *parent, bool save)
{
    State &s = state();
    // The request is recorded even when the name queue is empty, and an empty queue means the
    // dialog was cancelled.
    if (s.scripted) {
        s.fileDialogs.append(request);
        if (s.fileNames.empty())
            return {};
        // For example, a queued "report" with default suffix "pdf" comes back as "report.pdf". A
        // queued empty name comes back empty, which callers read as cancelled.
        QString name = s.fileNames.front();
        s.fileNames.pop_front();
        // As the dialog does: a name without extension gets the default one.
        if (!name.isEmpty() && !request.defaultSuffix.isEmpty() &&
            QFileInfo(name).suffix().isEmpty())
            name += QLatin1Char('.') + request.defaultSuffix;
        return name;
    }
    if (!parent)
        parent = QApplication::activeWindow();
    QFileDialog dialog(parent, request.title, request.folder);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(nameFilters(request.filter));
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // A rejected dialog, or one with nothing selected, gives the empty string that callers read as
    // cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
} // namespace

MessageAnswer MessageService::show(const QString &title, const QString &text,
                                   MessageButtons buttons, MessageIcon icon, QWidget *parent)
{
    // No progress window covers the message while it waits for the user.
    WorkProgress::MessageWaits waits;
    State &s = state();
    // The MessageWaits above is alive here as well, so progress windows stay paused while the hook
    // runs.
    if (s.scripted) {
        s.shown.append({title, text, buttons, icon});
        MessageAnswer answer = MessageAnswer::Ok;
        // An Ok-only box still takes a queued answer and then answers Ok regardless. For example,
        // queue Cancel and then call showError: the Cancel is used up and Ok is returned.
        if (!s.answers.empty()) {
            answer = s.answers.front();
            s.answers.pop_front();
        }
        if (buttons == MessageButtons::Ok)
            answer = MessageAnswer::Ok;
        if (s.hook)
            s.hook(s.shown.constLast());
        return answer;
    }
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::NoButton, parent);
    // The buttons say Russian words whatever translation is installed.
    const auto button = [&box](QMessageBox::StandardButton which, const char *caption) {
        box.addButton(which)->setText(QString::fromUtf8(caption));
    };
    switch (buttons) {
    case MessageButtons::Ok:
        button(QMessageBox::Ok, "OK");
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case MessageButtons::OkCancel:
        button(QMessageBox::Ok, "OK");
        button(QMessageBox::Cancel, "Отмена");
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case MessageButtons::SaveDiscardCancel:
        button(QMessageBox::Save, "Сохранить");
        button(QMessageBox::Discard, "Не сохранять");
        button(QMessageBox::Cancel, "Отмена");
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // Save is reported as Ok, so a SaveDiscardCancel caller saves on Ok. Any result not listed
    // becomes Cancel.
    switch (box.exec()) {
    case QMessageBox::Ok:
    case QMessageBox::Save:
        return MessageAnswer::Ok;
    case QMessageBox::Discard:
        return MessageAnswer::Discard;
    default:
        return MessageAnswer::Cancel;
    }
}

bool MessageService::confirm(const QString &title, const QString &text, QWidget *parent)
{
    // Any answer other than Ok, including Cancel, gives false.
    return show(title, text, MessageButtons::OkCancel, MessageIcon::Question, parent) ==
           MessageAnswer::Ok;
}

void MessageService::showError(const QString &text, QWidget *parent)
{
    show(QString::fromUtf8(kv::app::kApplicationTitle), text, MessageButtons::Ok, MessageIcon::Stop,
         parent);
}

void MessageService::showError(const std::exception &error, QWidget *parent)
{
    // The exception's what() text passes through errorText before it is shown.
    showError(kv::widgets::errorText(error.what()), parent);
}

QString MessageService::openFileName(const FileDialogRequest &request, QWidget *parent)
{
    return fileDialog(request, parent, false);
}

QString MessageService::saveFileName(const FileDialogRequest &request, QWidget *parent)
{
    return fileDialog(request, parent, true);
}

bool MessageService::choosePrinter(QPrinter &printer, QWidget *parent)
{
    State &s = state();
    if (s.scripted) {
        // A scripted printer choice takes from the same name queue as the file dialogs and records
        // nothing.
        if (s.fileNames.empty())
            return false;
        // Output goes to a PDF file with exactly the queued name; the default-suffix step of the
        // file dialogs does not apply here.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(s.fileNames.front());
        s.fileNames.pop_front();
        return true;
    }
    QPrintDialog dialog(&printer, parent ? parent : QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

bool MessageService::openUrl(const QUrl &url)
{
    State &s = state();
    if (s.scripted) {
        // The URL is recorded and reported as opened, but nothing is launched.
        s.urls.append(url);
        return true;
    }
    return QDesktopServices::openUrl(url);
}

void MessageService::installWidgetHooks()
{
    // Both hooks call confirm and showError with no parent, so the active window becomes their
    // parent.
    kv::widgets::setUiHooks({
        [](const QString &title, const QString &text) { return confirm(title, text); },
        [](const QString &text) { showError(text); },
    });
}

void MessageService::beginScripted()
{
    State &s = state();
    s.scripted = true;
    // Clears the queues and all three record lists; the hook is kept.
    s.answers.clear();
    s.fileNames.clear();
    s.shown.clear();
    s.urls.clear();
    s.fileDialogs.clear();
}

void MessageService::endScripted()
{
    State &s = state();
    // Clears the queues and the hook but leaves shown, urls and fileDialogs in place, so they can
    // still be read after the mode ends.
    s.scripted = false;
    s.answers.clear();
    s.fileNames.clear();
    s.hook = nullptr;
}

bool MessageService::scripted()
{
    return state().scripted;
}

void MessageService::queueAnswer(MessageAnswer answer)
{
    state().answers.push_back(answer);
}

void MessageService::queueFileName(const QString &fileName)
{
    state().fileNames.push_back(fileName);
}

const QList<FileDialogRequest> &MessageService::fileDialogs()
{
    return state().fileDialogs;
}

const QList<ShownMessage> &MessageService::shown()
{
    return state().shown;
}

const QList<QUrl> &MessageService::openedUrls()
{
    return state().urls;
}

void MessageService::setScriptedHook(std::function<void(const ShownMessage &)> hook)
{
    state().hook = std::move(hook);
}

void MessageService::clearShown()
{
    // Clears only the records; queued answers, queued names and the hook stay.
    state().shown.clear();
    state().urls.clear();
    state().fileDialogs.clear();
}

// m_wasScripted is read before beginScripted runs. beginScripted clears the queues and records
// even if scripted mode was already on.
ScriptedMessages::ScriptedMessages() : m_wasScripted(MessageService::scripted())
{
    MessageService::beginScripted();
}

ScriptedMessages::~ScriptedMessages()
{
    // Only a guard that started from normal mode ends scripted mode, so a nested guard leaves an
    // enclosing scripted run on.
    if (!m_wasScripted)
        MessageService::endScripted();
}

} // namespace kv::gui
