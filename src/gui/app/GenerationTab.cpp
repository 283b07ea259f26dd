// The "Генерация билетов" tab: the counters, the count fields and their
// rule for the repeats box, the switches of the per-group counts and of the
// ordering, the generation run, and the settings that keep the tab's (and the
// print tab's) controls between program runs.
#include "MainWindow.h"

#include "core/app/ProjectInfo.h"
#include "core/app/Settings.h"
#include "core/base/BaseTables.h"
#include "core/generator/CountRules.h"
#include "core/generator/FairDrawRun.h"
#include "core/generator/GenerationRun.h"
#include "core/generator/RandomSource.h"
#include "gui/MessageService.h"
#include "gui/WorkProgress.h"
#include "gui/analysis/SimilarityWindow.h"
#include "gui/app/StatusHistoryWindow.h"
#include "gui/base/ViewsSetAside.h"
#include "gui/generation/FairDrawPanel.h"
#include "platform/dbf/FileLookup.h"
#include "platform/text/Cp1251.h"
#include "widgets/DropDownComboBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

namespace kv::gui {

namespace gen = kv::generator;

namespace {

QString u(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// The normal cursor while a message box of the run is open.
class NormalCursor
{
public:
    NormalCursor() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~NormalCursor() { QApplication::restoreOverrideCursor(); }
    NormalCursor(const NormalCursor &) = delete;
    NormalCursor &operator=(const NormalCursor &) = delete;
};

} // namespace

void MainWindow::setUpGenerationTab()
{
    connect(ticketCountEdit, &QLineEdit::textChanged, this, &MainWindow::ticketCountChanged);
    connect(questionsPerTicketEdit, &QLineEdit::textChanged, this,
            &MainWindow::questionsPerTicketChanged);
    connect(orderQuestionsCheck, &QCheckBox::toggled, this, &MainWindow::orderQuestionsToggled);
    connect(useGroupCountsCheck, &QCheckBox::toggled, this, &MainWindow::useGroupCountsToggled);

    // The fair draw's check follows every parameter as it is typed.
    fairDrawPanel->setSources(
        [this] { return generationParams(); },
        [this] { return gen::GenerationTables::inFolder(QString::fromStdString(programFolder)); });
    for (QLineEdit *field : {ticketCountEdit, questionsPerTicketEdit, groupCountsEdit})
        connect(field, &QLineEdit::textChanged, fairDrawPanel, &FairDrawPanel::scheduleRefresh);
    for (QCheckBox *box : {allowRepeatsCheck, allowGroupRepeatsCheck, useGroupCountsCheck})
        connect(box, &QCheckBox::toggled, fairDrawPanel, &FairDrawPanel::scheduleRefresh);
    // Similar questions are those the analysis window calls similar: its
    // percentage is taken when the option is ticked.
    connect(fairDrawPanel->apartCheck, &QCheckBox::toggled, this, [this](bool on) {
        bool ok = false;
        auto *analysis = qobject_cast<SimilarityWindow *>(similarityWindow);
        const int percent = analysis ? analysis->percentEdit->text().toInt(&ok) : 0;
        if (on && ok)
            fairDrawPanel->apartPercent->setValue(percent);
    });
}

// --- counters and count fields ---------------------------------------------------------

int MainWindow::questionRecordCount() const
{
    return questions.isOpen() ? questions.recordCount() : 0;
}

int MainWindow::groupRecordCount() const
{
    return groups.isOpen() ? groups.recordCount() : 0;
}

void MainWindow::generationTabShown()
{
    baseQuestionCountLabel->setText(u(gen::QuestionsInBaseLabel(questionRecordCount())));
    groupCountLabel->setText(u(gen::GroupsLabel(groupRecordCount())));
    // Each write runs the field's change step.
    if (questionsPerTicketEdit->text().isEmpty())
        questionsPerTicketEdit->setText(QStringLiteral("0"));
    if (ticketCountEdit->text().isEmpty())
        ticketCountEdit->setText(QStringLiteral("0"));
    const gen::CountState state = gen::EvaluateCounts(
        kv::text::toCp1251(ticketCountEdit->text()),
        kv::text::toCp1251(questionsPerTicketEdit->text()), questionRecordCount());
    if (!state.readable) {
        MessageService::showError(u(state.error), this);
        return;
    }
    ticketQuestionCountLabel->setText(u(state.totalLabel));
    fairDrawPanel->refresh();
}

void MainWindow::ticketCountChanged()
{
    countFieldChanged(ticketCountEdit);
}

void MainWindow::questionsPerTicketChanged()
{
    countFieldChanged(questionsPerTicketEdit);
}

void MainWindow::countFieldChanged(QLineEdit *field)
{
    if (field->text().isEmpty()) {
        // The write runs this step again with "0", which does the rest.
        field->setText(QStringLiteral("0"));
        return;
    }
    const gen::CountState state = gen::EvaluateCounts(
        kv::text::toCp1251(ticketCountEdit->text()),
        kv::text::toCp1251(questionsPerTicketEdit->text()), questionRecordCount());
    if (!state.readable) {
        // Pasted or stored text that is no count: the counter and the
        // repeats box stay as they are.
        MessageService::showError(u(state.error), this);
        return;
    }
    ticketQuestionCountLabel->setText(u(state.totalLabel));
    const gen::RepeatsBoxState box =
        gen::RepeatsBoxAfterCountChange(allowRepeatsCheck->isChecked(), state.repeatsForced);
    allowRepeatsCheck->setChecked(box.checked);
    allowRepeatsCheck->setEnabled(box.enabled);
    forcedRepeatsNote->setVisible(!box.enabled);
}

// --- switches --------------------------------------------------------------------------

void MainWindow::orderQuestionsToggled()
{
    orderBox->setEnabled(orderQuestionsCheck->isChecked());
}

void MainWindow::useGroupCountsToggled()
{
    // The field's background follows its enabled state (silver when
    // disabled, the window colour otherwise).
    if (useGroupCountsCheck->isChecked()) {
        groupCountsEdit->setEnabled(true);
        allowGroupRepeatsCheck->setChecked(true);
        setOrderIndex(1);
    } else {
        groupCountsEdit->setEnabled(false);
    }
}

int MainWindow::orderIndex() const
{
    if (orderByNumberRadio->isChecked())
        return 0;
    if (orderByGroupRadio->isChecked())
        return 1;
    return -1;
}

void MainWindow::setOrderIndex(int index)
{
    index = std::clamp(index, -1, 1);
    if (index < 0) {
        // Exclusive buttons cannot all be cleared while exclusive.
        for (QRadioButton *b : {orderByNumberRadio, orderByGroupRadio}) {
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
        return;
    }
    (index == 0 ? orderByNumberRadio : orderByGroupRadio)->setChecked(true);
}

// --- the generation run ----------------------------------------------------------------

gen::GenerationParams MainWindow::generationParams() const
{
    gen::GenerationParams params;
    params.ticketCountText = kv::text::toCp1251(ticketCountEdit->text());
    params.questionsPerTicketText = kv::text::toCp1251(questionsPerTicketEdit->text());
    params.allowRepeats = allowRepeatsCheck->isChecked();
    params.allowGroupRepeats = allowGroupRepeatsCheck->isChecked();
    params.useGroupCounts = useGroupCountsCheck->isChecked();
    params.groupCountsText = kv::text::toCp1251(groupCountsEdit->text());
    params.orderQuestions = orderQuestionsCheck->isChecked();
    switch (orderIndex()) {
    case 0:
        params.order = gen::TicketOrder::ByNumber;
        break;
    case 1:
        params.order = gen::TicketOrder::ByGroup;
        break;
    default:
        params.order = gen::TicketOrder::None;
        break;
    }
    return params;
}

void MainWindow::generateTickets()
{
    if (!fairDrawPanel->seedEdit->text().trimmed().isEmpty() && !fairDrawPanel->typedSeed()) {
        MessageService::showError(u("Начальное число должно быть целым числом от 0 до 4294967295."),
                                  this);
        return;
    }
    kv::gui::WaitCursor wait;
    repaint();

    const gen::GenerationParams params = generationParams();
    const gen::FairDrawOptions fair = fairDrawPanel->options();
    const std::uint32_t seed = fairDrawPanel->seedForRun();
    gen::SeedRandom(seed);

    gen::GenerationCallbacks callbacks;
    callbacks.showMessage = [this](const gen::GenerationMessage &m) {
        NormalCursor normal;
        const QString title =
            m.title.empty() ? QString::fromUtf8(kv::app::kApplicationTitle) : u(m.title);
        MessageIcon icon = MessageIcon::None;
        if (m.title == gen::kTitleError)
            icon = MessageIcon::Stop;
        else if (m.title == gen::kTitleAttention)
            icon = MessageIcon::Warning;
        MessageService::show(title, u(m.text), MessageButtons::Ok, icon, this);
    };
    callbacks.setBox = [this](gen::RuleBox box, bool checked) {
        (box == gen::RuleBox::Repeats ? allowRepeatsCheck : allowGroupRepeatsCheck)
            ->setChecked(checked);
    };
    // A long drawing shows its progress after a second and may be stopped;
    // a stopped run stores nothing.
    WorkProgress progress(this, QStringLiteral("Генерация билетов"),
                          QStringLiteral("Составление билетов..."));
    progress.setDelay(progressDelayMs);
    callbacks.progress = [&progress](int done, int total) { return progress.step(done, total); };

    // The run replaces the tickets file: its views are closed meanwhile and
    // reopened after, with their filter as it was.
    const bool ticketsOpen = tickets.isOpen();
    if (ticketsOpen && !runGuarded([this] { tickets.close(); }))
        return;
    gen::GenerationResult result;
    std::size_t pool = std::size_t(questionRecordCount());
    runGuarded([&] {
        const auto tables = gen::GenerationTables::inFolder(QString::fromStdString(programFolder));
        if (fair.any()) {
            gen::FairGenerationResult run = gen::RunFairGeneration(tables, params, fair, callbacks);
            result = std::move(run.result);
            pool = run.pool;
        } else {
            result = gen::RunGeneration(tables, params, callbacks);
        }
    });
    if (ticketsOpen)
        runGuarded([this] { tickets.open(); });
    if (result.stored) {
        // What came out, with the seed that draws it again.
        const QString summary = u(gen::GenerationSummary(result, pool, seed));
        fairDrawPanel->showSummary(summary);
        if (auto *history = qobject_cast<StatusHistoryWindow *>(statusHistoryWindow))
            history->historyEdit->appendPlainText(summary);
        if (fair.excludeStored)
            fairDrawPanel->refresh(); // the stored questions changed
    }
}

// --- settings --------------------------------------------------------------------------

QString MainWindow::settingsPath() const
{
    const std::string path = kv::dbf::resolvePathNoCase(
        kv::base::tablePath(QString::fromStdString(programFolder), kv::app::kSettingsFile));
    return QFile::decodeName(QByteArray::fromStdString(path));
}

void MainWindow::loadSettings()
{
    const kv::app::ProgramSettings s = kv::app::LoadSettingsFile(settingsPath());
    using kv::text::fromCp1251;
    // Each value runs its control's change or click step; the order matters
    // (see Settings.h): the radio group comes last so that its stored index
    // wins over the per-group switch.
    ticketCountEdit->setText(fromCp1251(s.ticketCount));
    questionsPerTicketEdit->setText(fromCp1251(s.questionsPerTicket));
    groupCountsEdit->setText(fromCp1251(s.groupCounts));
    templateCombo->setCurrentText(fromCp1251(s.templateName));
    allowRepeatsCheck->setChecked(s.allowRepeats);
    orderQuestionsCheck->setChecked(s.orderQuestions);
    allowGroupRepeatsCheck->setChecked(s.allowGroupRepeats);
    questionNumberCheck->setChecked(s.questionNumbers);
    groupNumberCheck->setChecked(s.groupNumbers);
    useGroupCountsCheck->setChecked(s.useGroupCounts);
    useTemplateCheck->setChecked(s.useTemplate);
    setOrderIndex(s.order);
    m_settingsRead = true;
}

void MainWindow::saveSettings()
{
    using kv::text::toCp1251;
    kv::app::ProgramSettings s;
    s.ticketCount = toCp1251(ticketCountEdit->text());
    s.questionsPerTicket = toCp1251(questionsPerTicketEdit->text());
    s.groupCounts = toCp1251(groupCountsEdit->text());
    s.templateName = toCp1251(templateCombo->currentText());
    s.allowRepeats = allowRepeatsCheck->isChecked();
    s.orderQuestions = orderQuestionsCheck->isChecked();
    s.allowGroupRepeats = allowGroupRepeatsCheck->isChecked();
    s.questionNumbers = questionNumberCheck->isChecked();
    s.groupNumbers = groupNumberCheck->isChecked();
    s.useGroupCounts = useGroupCountsCheck->isChecked();
    s.useTemplate = useTemplateCheck->isChecked();
    s.order = orderIndex();
    QString error;
    if (!kv::app::SaveSettingsFile(settingsPath(), s, &error))
        MessageService::showError(error, this);
}

} // namespace kv::gui
