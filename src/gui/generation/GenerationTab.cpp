/*
 * Builds the ticket-generation tab and runs a generation. Edits of the two count fields pass
 * through evaluateCounts, which updates the total counter and records whether repeats are forced.
 * showRepeatsBox combines that flag with m_ownRepeatsTick, the tick from the teacher's own clicks;
 * writeSettings saves that tick, while controlSettings, used by a run and by the fair-draw check,
 * takes the box as shown. applySettings and writeSettings move the fields to and from
 * ProgramSettings as Windows-1251 text. generateTickets checks the seed, seeds the random source,
 * closes the tickets view, runs the plain or fair generation with callbacks for messages, rule
 * boxes and progress, reopens the view and shows the summary.
 */
#include "GenerationTab.h"
#include "gui/WidgetHelpers.h"

#include "FairDrawPanel.h"

#include "core/app/ProjectInfo.h"
#include "core/app/Settings.h"
#include "core/base/GroupRecords.h"
#include "core/generator/CountRules.h"
#include "core/generator/FairDrawRun.h"
#include "core/generator/GenerationRun.h"
#include "core/generator/GenerationSettings.h"
#include "core/generator/RandomSource.h"
#include "gui/MessageService.h"
#include "gui/WorkProgress.h"
#include "gui/base/BaseViews.h"
#include "gui/base/ViewsSetAside.h"
#include "platform/text/Cp1251.h"
#include "widgets/DigitKeyFilter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace kv::gui {

namespace gen = kv::generator;

namespace {

// The normal cursor while a message box of the run is open.
class NormalCursor
{
public:
    // Pushed over the run's hourglass and popped when the message box closes, so the wait cursor
    // returns for the rest of the run.
    NormalCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~NormalCursor() { QApplication::restoreOverrideCursor(); }
    NormalCursor(const NormalCursor &) = delete;
    NormalCursor &operator=(const NormalCursor &) = delete;
};

} // namespace

GenerationTab::GenerationTab(BaseViews &views, QWidget *parent) : QWidget(parent), m_views(views)
{
    setObjectName(QStringLiteral("generationTab"));
    auto *layout = new QVBoxLayout(this);

    auto *counts = new QGridLayout;
    counts->addWidget(new QLabel(u("Количество билетов"), this), 0, 0);
    // The defaults are set before the textChanged connections further down, so they run no count
    // step; refreshCounts and applySettings evaluate the counts later.
    m_ticketCountEdit = named(new QLineEdit(u("16"), this), "ticketCountEdit");
    kv::widgets::DigitKeyFilter::install(m_ticketCountEdit);
    counts->addWidget(m_ticketCountEdit, 1, 0);
    counts->addWidget(new QLabel(u("Количество вопросов в билете"), this), 2, 0);
    m_questionsPerTicketEdit = named(new QLineEdit(u("9"), this), "questionsPerTicketEdit");
    kv::widgets::DigitKeyFilter::install(m_questionsPerTicketEdit);
    counts->addWidget(m_questionsPerTicketEdit, 3, 0);
    // Makes a bold counter label, right-aligned when `right` is set; refreshCounts and
    // evaluateCounts replace the placeholder texts.
    const auto counter = [this](const char *name, const char *text, bool right) {
        auto *l = named(new QLabel(u(text), this), name);
        l->setStyleSheet(QStringLiteral("font-weight: bold;"));
        if (right)
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    m_baseQuestionCountLabel = counter("baseQuestionCountLabel", "Всего вопросов в базе - 0", true);
    m_groupCountLabel = counter("groupCountLabel", "Групп - 0", false);
    m_ticketQuestionCountLabel =
        counter("ticketQuestionCountLabel", "Всего вопросов в билетах - 0", true);
    counts->addWidget(m_baseQuestionCountLabel, 1, 1);
    counts->addWidget(m_groupCountLabel, 1, 2);
    counts->addWidget(m_ticketQuestionCountLabel, 3, 1);
    // Column 3 is empty and takes all spare width, so the counter columns keep their natural size.
    counts->setColumnStretch(3, 1);
    // The counters stand apart, so that "... - 24" and "Групп - 3" never run together.
    counts->setHorizontalSpacing(fontMetrics().horizontalAdvance(QStringLiteral("MMM")));
    layout->addLayout(counts);

    auto *frame =
        named(new QGroupBox(u(" Параметры генерации билетов "), this), "generationOptions");
    auto *fl = new QVBoxLayout(frame);
    auto *rules = new QHBoxLayout;
    m_allowRepeatsCheck =
        named(new QCheckBox(u("Разрешить одинаковые вопросы в разных билетах"), frame),
              "allowRepeatsCheck");
    m_allowGroupRepeatsCheck =
        named(new QCheckBox(u("Разрешить более 1-го вопроса из группы в билете"), frame),
              "allowGroupRepeatsCheck");
    rules->addWidget(m_allowRepeatsCheck);
    rules->addWidget(m_allowGroupRepeatsCheck);
    rules->addStretch(1);
    fl->addLayout(rules);
    // Said next to the repeats box whenever the counts force it on.
    m_forcedRepeatsNote =
        named(new QLabel(u("Вопросов меньше, чем мест в билетах: повторы разрешены."), frame),
              "forcedRepeatsNote");
    m_forcedRepeatsNote->setStyleSheet(QStringLiteral("color: #a00000;"));
    // Hidden until showRepeatsBox finds the repeats box disabled.
    m_forcedRepeatsNote->setVisible(false);
    fl->addWidget(m_forcedRepeatsNote);
    // Said while per-group counts are in force and questions sit in groups
    // that have no record: the sum of the counts leaves them out.
    m_unrecordedGroupsNote = named(new QLabel(frame), "unrecordedGroupsNote");
    m_unrecordedGroupsNote->setStyleSheet(QStringLiteral("color: #a00000;"));
    m_unrecordedGroupsNote->setWordWrap(true);
    // Shown by refreshGroupsNote when it has a note.
    m_unrecordedGroupsNote->setVisible(false);
    fl->addWidget(m_unrecordedGroupsNote);
    m_useGroupCountsCheck =
        named(new QCheckBox(
                  u("Задать кол. вопросов в билете из каждой группы (числа через пробел)"), frame),
              "useGroupCountsCheck");
    fl->addWidget(m_useGroupCountsCheck);
    m_groupCountsEdit = named(new QLineEdit(frame), "groupCountsEdit");
    // Off until the per-group box is ticked; useGroupCountsToggled switches it.
    m_groupCountsEdit->setEnabled(false);
    m_groupCountsEdit->setStyleSheet(QStringLiteral("QLineEdit:disabled { background: silver; }"));
    fl->addWidget(m_groupCountsEdit);
    m_orderQuestionsCheck =
        named(new QCheckBox(u("Упорядочить вопросы в билете "), frame), "orderQuestionsCheck");
    // Ticked from the start, which matches the order box being created enabled;
    // orderQuestionsToggled keeps the two together afterwards.
    m_orderQuestionsCheck->setChecked(true);
    fl->addWidget(m_orderQuestionsCheck);
    m_orderBox = named(new QGroupBox(frame), "orderBox");
    auto *rl = new QHBoxLayout(m_orderBox);
    m_orderByNumberRadio = named(new QRadioButton(u("По № п/п"), m_orderBox), "orderByNumberRadio");
    m_orderByGroupRadio = named(new QRadioButton(u("По группе"), m_orderBox), "orderByGroupRadio");
    m_orderByNumberRadio->setChecked(true);
    rl->addWidget(m_orderByNumberRadio);
    rl->addWidget(m_orderByGroupRadio);
    rl->addStretch(1);
    fl->addWidget(m_orderBox);
    layout->addWidget(frame);
    m_fairDrawPanel = new FairDrawPanel(this);
    layout->addWidget(m_fairDrawPanel);

    auto *buttons = new QHBoxLayout;
    const QIcon ok = style()->standardIcon(QStyle::SP_DialogOkButton);
    auto *generate = named(new QPushButton(ok, u("Генерировать"), this), "generateButton");
    m_generateAndShowButton =
        named(new QPushButton(ok, u("Сгенерировать и просмотреть"), this), "generateAndShowButton");
    connect(generate, &QPushButton::clicked, this, &GenerationTab::generateTickets);
    connect(m_generateAndShowButton, &QPushButton::clicked, this, [this] {
        generateTickets();
        emit showTicketsRequested();
    });
    buttons->addWidget(generate);
    buttons->addWidget(m_generateAndShowButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // Each count field passes itself, so countFieldChanged can refill an emptied field with "0".
    connect(m_ticketCountEdit, &QLineEdit::textChanged, this,
            [this] { countFieldChanged(m_ticketCountEdit); });
    connect(m_questionsPerTicketEdit, &QLineEdit::textChanged, this,
            [this] { countFieldChanged(m_questionsPerTicketEdit); });
    // Only the teacher's own clicks change the own tick; the counts and a
    // run set the box without it.
    connect(m_allowRepeatsCheck, &QCheckBox::clicked, this,
            [this](bool checked) { m_ownRepeatsTick = checked; });
    connect(m_orderQuestionsCheck, &QCheckBox::toggled, this,
            &GenerationTab::orderQuestionsToggled);
    connect(m_useGroupCountsCheck, &QCheckBox::toggled, this,
            &GenerationTab::useGroupCountsToggled);

    // The fair draw's check follows every parameter as it is typed.
    m_fairDrawPanel->setSources([this] { return gen::generationParams(controlSettings()); },
                                [this] { return gen::GenerationTables::inFolder(m_folder); });
    for (QLineEdit *field : {m_ticketCountEdit, m_questionsPerTicketEdit, m_groupCountsEdit})
        connect(field, &QLineEdit::textChanged, m_fairDrawPanel, &FairDrawPanel::scheduleRefresh);
    for (QCheckBox *box : {m_allowRepeatsCheck, m_allowGroupRepeatsCheck, m_useGroupCountsCheck})
        connect(box, &QCheckBox::toggled, m_fairDrawPanel, &FairDrawPanel::scheduleRefresh);
    // Similar questions are those the analysis window calls similar: its
    // percentage is taken when the option is ticked.
    connect(m_fairDrawPanel->apartCheck, &QCheckBox::toggled, this, [this](bool on) {
        // m_similarityPercent may be unset or return nothing, and then the spin box keeps its
        // value; for example, with the analysis window at 80, ticking sets 80, and unticking
        // changes nothing.
        const std::optional<int> percent =
            m_similarityPercent ? m_similarityPercent() : std::nullopt;
        if (on && percent)
            m_fairDrawPanel->apartPercent->setValue(*percent);
    });
}

// --- counters and count fields ---------------------------------------------------------

int GenerationTab::questionRecordCount() const
{
    // A view that is not open counts as 0, so the counters and the count check still work before a
    // base is opened.
    return m_views.questions.isOpen() ? m_views.questions.recordCount() : 0;
}

int GenerationTab::groupRecordCount() const
{
    return m_views.groups.isOpen() ? m_views.groups.recordCount() : 0;
}

void GenerationTab::refreshCounts()
{
    m_baseQuestionCountLabel->setText(u(gen::questionsInBaseLabel(questionRecordCount())));
    m_groupCountLabel->setText(u(gen::groupsLabel(groupRecordCount())));
    // Each write runs the field's change step.
    if (m_questionsPerTicketEdit->text().isEmpty())
        m_questionsPerTicketEdit->setText(QStringLiteral("0"));
    if (m_ticketCountEdit->text().isEmpty())
        m_ticketCountEdit->setText(QStringLiteral("0"));
    // evaluateCounts returns nothing on unreadable text, after showing the error; the fair-draw
    // check is then left as it was.
    if (evaluateCounts())
        m_fairDrawPanel->refresh();
    refreshGroupsNote();
}

void GenerationTab::refreshGroupsNote()
{
    // A table that cannot be read is reported where it is used; the line
    // then says nothing.
    std::string note;
    try {
        // The folder is searched only while per-group counts are ticked; with no folder set the
        // current directory is used, and an empty note hides the line.
        if (m_useGroupCountsCheck->isChecked())
            note = kv::base::groupsWithoutRecordNote(
                kv::base::groupsWithoutRecord(m_folder.isEmpty() ? QDir::currentPath() : m_folder));
    } catch (const std::exception &) {
    }
    m_unrecordedGroupsNote->setText(u(note));
    m_unrecordedGroupsNote->setVisible(!note.empty());
}

std::optional<gen::CountState> GenerationTab::evaluateCounts()
{
    // The counts go in as 8-bit text, together with the number of question records, and come back
    // as the total label, the forced-repeats flag or an error.
    const gen::CountState state = gen::evaluateCounts(
        kv::text::toCp1251(m_ticketCountEdit->text()),
        kv::text::toCp1251(m_questionsPerTicketEdit->text()), questionRecordCount());
    if (!state.readable) {
        // The counter stays as it is.
        MessageService::showError(u(state.error), this);
        return std::nullopt;
    }
    m_ticketQuestionCountLabel->setText(u(state.totalLabel));
    return state;
}

void GenerationTab::countFieldChanged(QLineEdit *field)
{
    if (field->text().isEmpty()) {
        // The write runs this step again with "0", which does the rest.
        field->setText(QStringLiteral("0"));
        return;
    }
    // Pasted or stored text that is no count: the repeats box stays as it is.
    const std::optional<gen::CountState> state = evaluateCounts();
    if (!state)
        return;
    // Kept so that showRepeatsBox, which applySettings also calls, combines the own tick with the
    // last readable counts.
    m_repeatsForced = state->repeatsForced;
    showRepeatsBox();
}

void GenerationTab::showRepeatsBox()
{
    // The box's tick and enabled state come from the own tick and the forced flag; the note is
    // shown exactly when the box is disabled.
    const gen::RepeatsBoxState box =
        gen::repeatsBoxAfterCountChange(m_ownRepeatsTick, m_repeatsForced);
    m_allowRepeatsCheck->setChecked(box.checked);
    m_allowRepeatsCheck->setEnabled(box.enabled);
    m_forcedRepeatsNote->setVisible(!box.enabled);
}

// --- switches --------------------------------------------------------------------------

void GenerationTab::orderQuestionsToggled()
{
    m_orderBox->setEnabled(m_orderQuestionsCheck->isChecked());
}

void GenerationTab::useGroupCountsToggled()
{
    // The field's background follows its enabled state (silver when
    // disabled, the window colour otherwise).
    if (m_useGroupCountsCheck->isChecked()) {
        m_groupCountsEdit->setEnabled(true);
        // tickGroupCounts works on a copy of the current controls; only its group-repeats tick and
        // its order are taken back into the widgets.
        kv::app::ProgramSettings s = controlSettings();
        gen::tickGroupCounts(s);
        m_allowGroupRepeatsCheck->setChecked(s.allowGroupRepeats);
        setOrderIndex(s.order);
    } else {
        m_groupCountsEdit->setEnabled(false);
    }
    refreshGroupsNote();
}

int GenerationTab::orderIndex() const
{
    if (m_orderByNumberRadio->isChecked())
        return 0;
    if (m_orderByGroupRadio->isChecked())
        return 1;
    // Neither button is checked, as setOrderIndex(-1) leaves them.
    return -1;
}

void GenerationTab::setOrderIndex(int index)
{
    // Stored values outside the range are pulled in: 5 becomes 1 (by group) and -3 becomes -1
    // (none checked).
    index = std::clamp(index, -1, 1);
    if (index < 0) {
        // Exclusive buttons cannot all be cleared while exclusive.
        for (QRadioButton *b : {m_orderByNumberRadio, m_orderByGroupRadio}) {
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
        return;
    }
    (index == 0 ? m_orderByNumberRadio : m_orderByGroupRadio)->setChecked(true);
}

// --- settings --------------------------------------------------------------------------

void GenerationTab::applySettings(const kv::app::ProgramSettings &s)
{
    using kv::text::fromCp1251;
    // Each setText that changes a count field runs countFieldChanged, which may report unreadable
    // stored text and updates m_repeatsForced before showRepeatsBox below.
    m_ticketCountEdit->setText(fromCp1251(s.ticketCount));
    m_questionsPerTicketEdit->setText(fromCp1251(s.questionsPerTicket));
    m_groupCountsEdit->setText(fromCp1251(s.groupCounts));
    // The own tick is set after the count fields, so showRepeatsBox sees both the stored choice
    // and the forced flag of the stored counts.
    m_ownRepeatsTick = s.allowRepeats;
    showRepeatsBox();
    m_orderQuestionsCheck->setChecked(s.orderQuestions);
    m_allowGroupRepeatsCheck->setChecked(s.allowGroupRepeats);
    // Ticking this may run useGroupCountsToggled, which sets the order from tickGroupCounts;
    // setOrderIndex afterwards puts the stored order back.
    m_useGroupCountsCheck->setChecked(s.useGroupCounts);
    setOrderIndex(s.order);
}

void GenerationTab::writeSettings(kv::app::ProgramSettings &s) const
{
    using kv::text::toCp1251;
    s.ticketCount = toCp1251(m_ticketCountEdit->text());
    s.questionsPerTicket = toCp1251(m_questionsPerTicketEdit->text());
    s.groupCounts = toCp1251(m_groupCountsEdit->text());
    // The teacher's own tick, not one the counts forced.
    s.allowRepeats = m_ownRepeatsTick;
    s.orderQuestions = m_orderQuestionsCheck->isChecked();
    s.allowGroupRepeats = m_allowGroupRepeatsCheck->isChecked();
    s.useGroupCounts = m_useGroupCountsCheck->isChecked();
    s.order = orderIndex();
}

kv::app::ProgramSettings GenerationTab::controlSettings() const
{
    // A run and the fair draw's check take the box as it shows.
    kv::app::ProgramSettings s;
    writeSettings(s);
    s.allowRepeats = m_allowRepeatsCheck->isChecked();
    return s;
}

// --- the generation run ----------------------------------------------------------------

void GenerationTab::setGenerateAndShowEnabled(bool enabled)
{
    m_generateAndShowButton->setEnabled(enabled);
}

void GenerationTab::generateTickets()
{
    // Non-empty text that typedSeed refuses stops the run before anything changes, while empty
    // text means a seed from the clock; for example, "4294967296" is refused.
    if (!m_fairDrawPanel->seedEdit->text().trimmed().isEmpty() && !m_fairDrawPanel->typedSeed()) {
        MessageService::showError(u("Начальное число должно быть целым числом от 0 до 4294967295."),
                                  this);
        return;
    }
    WaitCursor wait;
    // repaint() draws the window at once, before the run keeps the event loop busy.
    window()->repaint();

    const gen::GenerationParams params = gen::generationParams(controlSettings());
    const gen::FairDrawOptions fair = m_fairDrawPanel->options();
    // The seed is fixed once, so the value in the summary is exactly the one the random source was
    // seeded with.
    const std::uint32_t seed = m_fairDrawPanel->seedForRun();
    gen::seedRandom(seed);

    gen::GenerationCallbacks callbacks;
    // An empty title becomes the application's title; the error and attention titles pick the stop
    // and warning icons, and any other title gets none.
    callbacks.showMessage = [this](const gen::GenerationMessage &m) {
        NormalCursor normal;
        const QString title =
            m.title.empty() ? QString::fromUtf8(kv::app::kApplicationTitle) : u(m.title);
        MessageIcon icon = MessageIcon::None;
        if (m.title == gen::kTitleError)
            icon = MessageIcon::Stop;
        else if (m.title == gen::kTitleAttention)
            icon = MessageIcon::Warning;
        MessageService::show(title, u(m.text), MessageButtons::Ok, icon, window());
    };
    // setChecked, unlike a click, leaves m_ownRepeatsTick alone, so a tick the run sets is not
    // saved as the teacher's.
    callbacks.setBox = [this](gen::RuleBox box, bool checked) {
        (box == gen::RuleBox::Repeats ? m_allowRepeatsCheck : m_allowGroupRepeatsCheck)
            ->setChecked(checked);
    };
    // A long drawing shows its progress after a second and may be stopped;
    // a stopped run stores nothing.
    WorkProgress progress(window(), QStringLiteral("Генерация билетов"),
                          QStringLiteral("Составление билетов..."));
    // The member m_progressDelayMs sets how long the progress window waits before it appears; the
    // return value of step goes back to the run.
    progress.setDelay(m_progressDelayMs);
    callbacks.progress = [&progress](int done, int total) { return progress.step(done, total); };

    // The run replaces the tickets file: its view is closed meanwhile and
    // reopened after, with its filter as it was.
    kv::store::Table &tickets = m_views.tickets;
    const bool ticketsOpen = tickets.isOpen();
    // Only a view that was open is closed and reopened; if closing fails, nothing is run.
    if (ticketsOpen && !runGuarded([&tickets] { tickets.close(); }))
        return;
    gen::GenerationResult result;
    // The pool named in the summary is the number of question records unless the fair run reports
    // its own.
    std::size_t pool = std::size_t(questionRecordCount());
    // runGuarded returns instead of throwing, so the tickets view is reopened below even after a
    // failed run.
    runGuarded([&] {
        const auto tables = gen::GenerationTables::inFolder(m_folder);
        // Any ticked fair-draw option sends the run through the fair generation; otherwise the
        // plain one runs.
        if (fair.any()) {
            gen::FairGenerationResult run = gen::runFairGeneration(tables, params, fair, callbacks);
            result = std::move(run.result);
            pool = run.pool;
        } else {
            result = gen::runGeneration(tables, params, callbacks);
        }
    });
    if (ticketsOpen)
        runGuarded([&tickets] { tickets.open(); });
    // Only a stored result updates the summary line and emits ticketsStored; otherwise the last
    // summary stays.
    if (result.stored) {
        // What came out, with the seed that draws it again.
        const QString summary = u(gen::generationSummary(result, pool, seed));
        m_fairDrawPanel->showSummary(summary);
        emit ticketsStored(summary);
        // Which questions are free depends on the stored tickets, so the check runs again at once.
        if (fair.excludeStored)
            m_fairDrawPanel->refresh(); // the stored questions changed
    }
}

} // namespace kv::gui
