#pragma once
// The "Генерация билетов" tab: the counters, the count fields and their rule
// for the repeats box, the rule switches, the per-group counts and the
// ordering, the fair draw's options, and the generation run.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv::app {
struct ProgramSettings;
}

namespace kv::generator {
struct CountState;
}

namespace kv::gui {

class BaseViews;
class FairDrawPanel;

class GenerationTab : public QWidget
{
    Q_OBJECT
public:
    GenerationTab(BaseViews &views, QWidget *parent = nullptr);

    // The working folder whose tables a run replaces.
    void setWorkingFolder(const QString &folder) { m_folder = folder; }
    // How long a run works before its progress window appears.
    void setProgressDelay(int ms) { m_progressDelayMs = ms; }
    // The percentage the similarity listing uses, when it holds one: the fair
    // draw keeps such questions apart.
    void setSimilarityPercent(std::function<std::optional<int>()> percent)
    {
        m_similarityPercent = std::move(percent);
    }

    // The tab's controls from the settings read at start-up, each running its
    // change step as a user's change does; the order is the one Settings.h
    // describes (the order last, so that its stored value wins).
    void applySettings(const kv::app::ProgramSettings &settings);
    // The tab's part of the settings written at exit.
    void writeSettings(kv::app::ProgramSettings &settings) const;

    // The tab is shown: the counters are read again.
    void refreshCounts();
    // "Генерировать": draws the tickets and stores them.
    void generateTickets();
    // "Сгенерировать и просмотреть" is off while a layout runs.
    void setGenerateAndShowEnabled(bool enabled);

signals:
    // "Сгенерировать и просмотреть": after the run, the stored tickets are to
    // be laid out and shown, whatever the run's outcome.
    void showTicketsRequested();
    // A run stored its tickets: the summary line with the seed that draws them again.
    void ticketsStored(const QString &summary);

private:
    // The counts as typed, the total counter set from them; an unreadable
    // count is reported and gives nothing.
    std::optional<kv::generator::CountState> evaluateCounts();
    void countFieldChanged(QLineEdit *field);
    void orderQuestionsToggled();
    void useGroupCountsToggled();
    int orderIndex() const; // -1 when neither is selected
    void setOrderIndex(int index);
    kv::app::ProgramSettings controlSettings() const;
    int questionRecordCount() const;
    int groupRecordCount() const;
    // The repeats box from the teacher's own tick and the counts.
    void showRepeatsBox();
    // The line naming groups of questions that have no record.
    void refreshGroupsNote();

    BaseViews &m_views;
    QString m_folder;
    int m_progressDelayMs = 1000;
    std::function<std::optional<int>()> m_similarityPercent;

    QLineEdit *m_ticketCountEdit = nullptr;
    QLineEdit *m_questionsPerTicketEdit = nullptr;
    QLineEdit *m_groupCountsEdit = nullptr;
    QLabel *m_baseQuestionCountLabel = nullptr;
    QLabel *m_groupCountLabel = nullptr;
    QLabel *m_ticketQuestionCountLabel = nullptr;
    QLabel *m_forcedRepeatsNote = nullptr;
    QLabel *m_unrecordedGroupsNote = nullptr;
    // The repeats box as the teacher left it (a click, or the settings); the
    // box shows it whenever the counts do not force repeats.
    bool m_ownRepeatsTick = false;
    bool m_repeatsForced = false;
    QCheckBox *m_allowRepeatsCheck = nullptr;
    QCheckBox *m_allowGroupRepeatsCheck = nullptr;
    QCheckBox *m_useGroupCountsCheck = nullptr;
    QCheckBox *m_orderQuestionsCheck = nullptr;
    QGroupBox *m_orderBox = nullptr;
    QRadioButton *m_orderByNumberRadio = nullptr;
    QRadioButton *m_orderByGroupRadio = nullptr;
    FairDrawPanel *m_fairDrawPanel = nullptr;
    QPushButton *m_generateAndShowButton = nullptr;
};

} // namespace kv::gui
