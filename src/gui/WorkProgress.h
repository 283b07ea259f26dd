#pragma once
// The progress window of long work (generation, layout, similarity): it
// appears once the work has run for a while, shows how far it got and offers
// "Прервать". A message box that waits for the user during the work is never
// covered: while one is open every progress window hides and its clock
// stops, so the time spent reading the message does not count toward the
// delay (MessageService opens a MessageWaits around every box).

#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <optional>

class QProgressDialog;
class QWidget;

namespace kv::gui {

class WorkProgress
{
public:
    WorkProgress(QWidget *parent, const QString &title, const QString &label);
    ~WorkProgress();
    WorkProgress(const WorkProgress &) = delete;
    WorkProgress &operator=(const WorkProgress &) = delete;

    // Work time (without the time messages waited) before the window appears.
    void setDelay(int milliseconds);

    // `done` of `total` steps, with a new label when one is given. Window
    // events run at most every few tens of milliseconds while the window is
    // shown. False once the user has pressed "Прервать" (and from then on).
    bool step(qint64 done, qint64 total, const QString &label = {});

    bool stopped() const { return m_stopped; }
    // The window is on the screen now.
    bool visible() const;

    // While alive, a message waits for the user: see above.
    class MessageWaits
    {
    public:
        MessageWaits();
        ~MessageWaits();
        MessageWaits(const MessageWaits &) = delete;
        MessageWaits &operator=(const MessageWaits &) = delete;
    };

private:
    qint64 workTime() const;
    void pause();
    void resume();

    QWidget *m_parent;
    QString m_title;
    QString m_label;
    int m_delay = 1000;
    QElapsedTimer m_clock;
    qint64 m_pausedTotal = 0;
    qint64 m_pausedAt = 0;
    qint64 m_lastEvents = 0;
    bool m_stopped = false;
    bool m_hiddenForMessage = false;
    std::unique_ptr<QProgressDialog> m_dialog;
    struct NormalCursor;
    std::unique_ptr<NormalCursor> m_cursor;
};

} // namespace kv::gui
