/*
 * Builds the fair-draw group and keeps its feasibility report current. Each of the four option
 * boxes restarts a single-shot timer, so a burst of changes leads to one refresh. That refresh
 * calls the two functions given to setSources, checks the generation with the ticked options and
 * shows the report's text in a colour chosen by whether it is feasible. The generation run reads
 * options() and seedForRun() and shows its result through showSummary.
 */
#include "FairDrawPanel.h"
#include "gui/WidgetHelpers.h"

#include "widgets/DigitKeyFilter.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace kv::gui {

namespace gen = kv::generator;

namespace {

// Typing pauses this long before the check reads the base again.
constexpr int kRefreshDelayMs = 150;

// The analysis window's default percentage.
constexpr int kDefaultSimilarityPercent = 70;

// A borderless read-only text of `lines` lines on the window's background.
QPlainTextEdit *textLines(QWidget *parent, const char *name, int lines)
{
    auto *text = named(new QPlainTextEdit(parent), name);
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    // No focus, so Tab never stops on a text that cannot be edited.
    text->setFocusPolicy(Qt::NoFocus);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->viewport()->setAutoFillBackground(false);
    const QMargins m = text->contentsMargins();
    const int lineSpacing = text->fontMetrics().lineSpacing();
    // The height is the lines times the line spacing, plus half a line spare, both document
    // margins and the frame margins; for example, spacing 16, three lines, document margin 4 and
    // zero margins give 48 + 8 + 8 = 64 pixels.
    text->setFixedHeight(lineSpacing * lines + lineSpacing / 2 +
                         2 * int(text->document()->documentMargin()) + m.top() + m.bottom());
    return text;
}

} // namespace

FairDrawPanel::FairDrawPanel(QWidget *parent)
    : QGroupBox(QStringLiteral(" Справедливое составление билетов "), parent)
{
    setObjectName(QStringLiteral("fairDrawPanel"));
    auto *layout = new QVBoxLayout(this);

    feasibilityLines = textLines(this, "feasibilityLines", 3);
    layout->addWidget(feasibilityLines);

    exactCheck = named(new QCheckBox(QStringLiteral("Составлять без ослабления правил"), this),
                       "exactCheck");
    exactCheck->setToolTip(
        QStringLiteral("Билеты соблюдают все правила; если это невозможно, билеты не сохраняются"));
    evenCheck = named(new QCheckBox(QStringLiteral("Равномерно"), this), "evenCheck");
    evenCheck->setToolTip(
        QStringLiteral("Каждый вопрос используется почти одинаковое число раз, без лишних "
                       "повторов"));
    auto *firstRow = new QHBoxLayout;
    firstRow->addWidget(exactCheck);
    firstRow->addWidget(evenCheck);
    firstRow->addStretch(1);
    layout->addLayout(firstRow);

    apartCheck =
        named(new QCheckBox(QStringLiteral("Не ставить похожие вопросы в один билет"), this),
              "apartCheck");
    apartPercent = named(new QSpinBox(this), "apartPercent");
    apartPercent->setRange(0, 100);
    apartPercent->setSingleStep(5);
    apartPercent->setValue(kDefaultSimilarityPercent);
    apartPercent->setSuffix(QStringLiteral(" %"));
    // Off like apartCheck at the start; the toggled connection below keeps the two together.
    apartPercent->setEnabled(false);
    auto *apartRow = new QHBoxLayout;
    apartRow->addWidget(apartCheck);
    apartRow->addWidget(new QLabel(QStringLiteral("процент совпадения"), this));
    apartRow->addWidget(apartPercent);
    apartRow->addStretch(1);
    layout->addLayout(apartRow);

    excludeStoredCheck =
        named(new QCheckBox(QStringLiteral("Не брать вопросы из сохранённых билетов"), this),
              "excludeStoredCheck");
    layout->addWidget(excludeStoredCheck);

    auto *seedRow = new QHBoxLayout;
    seedRow->addWidget(new QLabel(QStringLiteral("Начальное число (пусто — по часам)"), this));
    seedEdit = named(new QLineEdit(this), "seedEdit");
    // Ten digits hold the largest 32-bit value, 4294967295; longer seeds cannot be typed, and
    // ten-digit ones that are too large are refused by typedSeed.
    seedEdit->setMaxLength(10);
    kv::widgets::DigitKeyFilter::install(seedEdit);
    seedRow->addWidget(seedEdit);
    seedRow->addStretch(1);
    layout->addLayout(seedRow);

    summaryLine = textLines(this, "summaryLine", 2);
    layout->addWidget(summaryLine);

    m_refreshTimer = new QTimer(this);
    // One shot per burst of changes: scheduleRefresh restarts it and refresh stops it.
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(kRefreshDelayMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &FairDrawPanel::refresh);
    connect(apartCheck, &QCheckBox::toggled, apartPercent, &QSpinBox::setEnabled);
    for (QCheckBox *box : {exactCheck, evenCheck, apartCheck, excludeStoredCheck})
        connect(box, &QCheckBox::toggled, this, &FairDrawPanel::scheduleRefresh);
}

void FairDrawPanel::setSources(std::function<gen::GenerationParams()> params,
                               std::function<gen::GenerationTables()> tables)
{
    m_params = std::move(params);
    m_tables = std::move(tables);
}

gen::FairDrawOptions FairDrawPanel::options() const
{
    gen::FairDrawOptions o;
    o.exact = exactCheck->isChecked();
    o.even = evenCheck->isChecked();
    // Without the tick, apartPercent keeps the default that FairDrawOptions gives it.
    if (apartCheck->isChecked())
        o.apartPercent = apartPercent->value();
    o.excludeStored = excludeStoredCheck->isChecked();
    return o;
}

std::optional<std::uint32_t> FairDrawPanel::typedSeed() const
{
    bool ok = false;
    // Leading and trailing spaces are ignored; text that is empty or not a number fails the
    // conversion and gives nullopt, as does any value above 4294967295; for example, " 42 " gives
    // 42.
    const qulonglong value = seedEdit->text().trimmed().toULongLong(&ok);
    if (!ok || value > 0xFFFFFFFFull)
        return std::nullopt;
    return std::uint32_t(value);
}

// The cast keeps the low 32 bits of the clock's millisecond count.
std::uint32_t FairDrawPanel::seedForRun() const
{
    // Milliseconds, so that two runs within one second draw differently.
    return typedSeed().value_or(std::uint32_t(QDateTime::currentMSecsSinceEpoch()));
}

void FairDrawPanel::refresh()
{
    // Stopping the timer keeps a pending scheduled check from running again right after this one.
    m_refreshTimer->stop();
    // Nothing is checked until setSources has given both functions.
    if (!m_params || !m_tables)
        return;
    // Both functions are called anew, so the check sees the current fields and the tables as they
    // are now.
    const gen::FeasibilityReport report = gen::checkGeneration(m_tables(), m_params(), options());
    feasibilityLines->setPlainText(QString::fromStdString(report.text));
    feasibilityLines->setStyleSheet(report.feasible ? QStringLiteral("color: #006000;")
                                                    : QStringLiteral("color: #a00000;"));
}

void FairDrawPanel::scheduleRefresh()
{
    // Changes at 0, 100 and 200 ms each restart the 150 ms timer, which gives one check at 350 ms.
    m_refreshTimer->start();
}

void FairDrawPanel::showSummary(const QString &line)
{
    summaryLine->setPlainText(line);
}

} // namespace kv::gui
