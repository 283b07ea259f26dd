/*
 * Shows a delayed, cancellable progress window for long work and keeps it hidden while any message
 * box waits for the user. Each WorkProgress registers itself in a file-wide registry. MessageWaits
 * counts open messages; when the first one opens it pauses every registered progress, and when the
 * last one closes it resumes them. step creates the window lazily once work time passes the delay,
 * throttles label and value updates together with event processing, and turns a cancel into a
 * false result from then on. Time spent paused is subtracted from work time.
 */
#include "WorkProgress.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>
#include <vector>

namespace kv::gui {

namespace {

// The dialog's range; progress is scaled to 0..1000 whatever the total is.
constexpr int kProgressSteps = 1000;
// While the window is up, window events run at least this often.
constexpr qint64 kEventIntervalMs = 50;

// Every progress window alive, and how many messages wait for the user.
struct Registry
{
    std::vector<WorkProgress *> alive;
    // A count, so nested message boxes cause one pause and one resume.
    int messagesOpen = 0;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

// The pointer must reach "Прервать" while the work shows the hourglass.
struct WorkProgress::NormalCursor
{
    NormalCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~NormalCursor() { QApplication::restoreOverrideCursor(); }
};

WorkProgress::WorkProgress(QWidget *parent, const QString &title, const QString &label)
    : m_parent(parent), m_title(title), m_label(label)
{
    m_clock.start();
    // Registered so that a MessageWaits opened later pauses it. If a message is already open, it
    // starts paused, so its waiting time is not counted.
    registry().alive.push_back(this);
    if (registry().messagesOpen > 0)
        pause();
}

WorkProgress::~WorkProgress()
{
    auto &alive = registry().alive;
    // Removed before destruction so that no later MessageWaits reaches a destroyed object.
    alive.erase(std::remove(alive.begin(), alive.end(), this), alive.end());
    m_dialog.reset();
    m_cursor.reset();
}

void WorkProgress::setDelay(int milliseconds)
{
    m_delay = milliseconds;
}

qint64 WorkProgress::workTime() const
{
    const qint64 now = m_clock.elapsed();
    // While paused, the still-open pause is excluded too. For example, with the clock at 3000,
    // paused at 2000 and 500 ms paused before, work time is 3000 - 500 - 1000 = 1500.
    const qint64 waiting = registry().messagesOpen > 0 ? now - m_pausedAt : 0;
    return now - m_pausedTotal - waiting;
}

bool WorkProgress::visible() const
{
    return m_dialog && m_dialog->isVisible();
}

bool WorkProgress::step(qint64 done, qint64 total, const QString &label)
{
    if (!label.isEmpty())
        m_label = label;
    if (m_dialog && m_dialog->wasCanceled())
        m_stopped = true;
    if (m_stopped)
        return false;
    // No window while a message waits: it would cover the message and take
    // its keyboard and mouse.
    if (registry().messagesOpen > 0)
        return true;
    const qint64 now = m_clock.elapsed();
    if (!m_dialog) {
        // Work that stays under the delay, or whose final step arrives first, never shows a
        // window.
        if (workTime() < m_delay || done >= total)
            return true;
        m_dialog = std::make_unique<QProgressDialog>(m_parent);
        m_dialog->setWindowTitle(m_title);
        m_dialog->setLabelText(m_label);
        m_dialog->setCancelButtonText(QStringLiteral("Прервать"));
        m_dialog->setRange(0, kProgressSteps);
        m_dialog->setMinimumDuration(0);
        // Reaching the end must not reset the dialog: a reset forgets that
        // "Прервать" was pressed.
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setWindowModality(Qt::ApplicationModal);
        // Cancel is caught both by this signal and by the wasCanceled checks, and m_stopped never
        // goes back to false.
        QObject::connect(m_dialog.get(), &QProgressDialog::canceled, [this] { m_stopped = true; });
        m_cursor = std::make_unique<NormalCursor>();
        m_dialog->show();
        // Back-dated by one interval so the update below runs at once.
        m_lastEvents = now - kEventIntervalMs;
    }
    if (now - m_lastEvents >= kEventIntervalMs || done >= total) {
        m_lastEvents = now;
        m_dialog->setLabelText(m_label);
        // For example, 3 done of 7 gives 3 * 1000 / 7 = 428. A done value past the total is
        // capped, and a total of 0 shows 0.
        m_dialog->setValue(int(total > 0 ? std::min(done, total) * kProgressSteps / total : 0));
        QCoreApplication::processEvents();
    }
    if (m_dialog->wasCanceled())
        m_stopped = true;
    return !m_stopped;
}

void WorkProgress::pause()
{
    m_pausedAt = m_clock.elapsed();
    if (m_dialog && m_dialog->isVisible()) {
        m_hiddenForMessage = true;
        m_dialog->hide();
    }
}

void WorkProgress::resume()
{
    m_pausedTotal += m_clock.elapsed() - m_pausedAt;
    // A stopped dialog is not shown again after a message closes.
    if (m_hiddenForMessage && m_dialog && !m_stopped) {
        m_hiddenForMessage = false;
        m_dialog->show();
    }
}

WorkProgress::MessageWaits::MessageWaits()
{
    // Only the first open message pauses the progress windows, but the count rises every time.
    if (registry().messagesOpen++ == 0)
        for (WorkProgress *p : registry().alive)
            p->pause();
}

WorkProgress::MessageWaits::~MessageWaits()
{
    if (--registry().messagesOpen == 0)
        for (WorkProgress *p : registry().alive)
            p->resume();
}

} // namespace kv::gui
