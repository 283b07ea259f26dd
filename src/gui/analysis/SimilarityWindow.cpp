/*
 * Dialog that runs the question-similarity analysis on the questions table under m_folder and
 * lists the result lines. The percentage field and its stepper are kept in step through
 * percentChanged, which clamps typed values to 0..100. The start button runs analyse, which reads
 * the table, runs the analysis under a WorkProgress that can stop it, converts the CP1251 lines to
 * text, and reports in the status bar when the run stopped early.
 */
#include "SimilarityWindow.h"

#include "core/analysis/Similarity.h"
#include "core/base/BaseTables.h"
#include "gui/MessageService.h"
#include "gui/WorkProgress.h"
#include "gui/base/ViewsSetAside.h"
#include "platform/text/Cp1251.h"
#include "widgets/DigitKeyFilter.h"
#include "widgets/UpDown.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace kv::gui {

namespace {

namespace an = kv::analysis;

// Initial value of both the field and the stepper, so the two agree at start.
constexpr int kDefaultPercent = 70;

} // namespace

SimilarityWindow::SimilarityWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("similarityWindow"));
    setWindowTitle(QStringLiteral("Анализ совпадения вопросов"));
    // Although it is a QDialog, it gets the flags of a top-level window with minimise, maximise
    // and close buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setMinimumSize(700, 500);
    resize(700, 500);

    percentLabel = new QLabel(QStringLiteral("Процент совпадения"), this);
    percentLabel->setObjectName(QStringLiteral("percentLabel"));
    percentEdit = new QLineEdit(QString::number(kDefaultPercent), this);
    percentEdit->setObjectName(QStringLiteral("percentEdit"));
    percentEdit->setMaximumWidth(60);
    kv::widgets::DigitKeyFilter::install(percentEdit);
    percentStepper = new kv::widgets::UpDown(this);
    percentStepper->setObjectName(QStringLiteral("percentStepper"));
    // The stepper is tied to the field; its 0..100 range matches the clamping in percentChanged.
    percentStepper->setAssociate(percentEdit);
    percentStepper->setMinimum(0);
    percentStepper->setMaximum(100);
    percentStepper->setIncrement(5);
    percentStepper->setPosition(kDefaultPercent);
    startButton = new QPushButton(QStringLiteral("Начать анализ"), this);
    startButton->setObjectName(QStringLiteral("startButton"));
    QFont bold = startButton->font();
    bold.setBold(true);
    startButton->setFont(bold);
    // As the default button, it is pressed by Enter in the dialog.
    startButton->setDefault(true);

    listingView = new QPlainTextEdit(this);
    listingView->setObjectName(QStringLiteral("listingView"));
    listingView->setReadOnly(true);
    listingView->setLineWrapMode(QPlainTextEdit::NoWrap);
    listingView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    listingView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    statusBar->setSizeGripEnabled(false);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(6, 0, 6, 0);
    top->addWidget(percentLabel);
    top->addWidget(percentEdit);
    top->addWidget(percentStepper);
    top->addSpacing(16);
    top->addWidget(startButton);
    top->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(listingView, 1);
    layout->addWidget(statusBar);

    // Every text change, whether typed or written by code, passes through percentChanged.
    connect(percentEdit, &QLineEdit::textChanged, this, &SimilarityWindow::percentChanged);
    connect(startButton, &QPushButton::clicked, this, &SimilarityWindow::analyse);
}

void SimilarityWindow::percentChanged()
{
    const QString text = percentEdit->text();
    // An empty field is a number being typed.
    if (text.trimmed().isEmpty())
        return;
    bool ok = false;
    // Surrounding whitespace is trimmed before parsing. For example, "12x" is not an integer: it
    // raises the error box and the text stays as typed.
    const int value = text.trimmed().toInt(&ok);
    if (!ok) {
        MessageService::showError(
            QString::fromUtf8("\"%1\" не является допустимым целым числом").arg(text), this);
        return;
    }
    // Each write runs this step again.
    if (value > 100) {
        // For example, "150" is written back as "100", and the re-run caused by that write sets
        // the stepper to 100.
        percentEdit->setText(QStringLiteral("100"));
        return;
    }
    if (value < 0) {
        percentEdit->setText(QStringLiteral("0"));
        return;
    }
    // Only values inside 0..100 reach the stepper.
    percentStepper->setPosition(value);
}

std::optional<int> SimilarityWindow::percent() const
{
    bool ok = false;
    // Parses the field's text as it stands; if it does not parse, the result is nullopt.
    const int value = percentEdit->text().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

void SimilarityWindow::analyse()
{
    // Does nothing while a run is in progress or when no folder is set.
    if (m_running || m_folder.isEmpty())
        return;
    m_running = true;
    listingView->clear();
    statusBar->clearMessage();

    WaitCursor wait;
    an::AnalysisResult result;
    // The progress callback writes these so the stop message can report how far the run got; they
    // stay 0 if the callback never ran.
    std::uint64_t doneAtStop = 0, totalPairs = 0;
    // Failures end the analysis quietly: a table that cannot be read or a
    // percentage that is no whole number lists nothing.
    try {
        const std::vector<an::AnalysisQuestion> questions =
            an::readAnalysisQuestions(kv::base::tablePath(m_folder, kv::base::kQuestionsFile));
        bool ok = false;
        const int percent = percentEdit->text().trimmed().toInt(&ok);
        if (ok) {
            // Scoped to the analysis, so the progress window is destroyed as soon as
            // analyseSimilarity returns.
            WorkProgress dialog(this, windowTitle(), QString());
            dialog.setDelay(progressDelayMs);
            const auto progress = [&](std::uint64_t done, std::uint64_t total) {
                doneAtStop = done;
                totalPairs = total;
                const bool goOn =
                    dialog.step(qint64(done), qint64(total),
                                QStringLiteral("Сравнение вопросов: проверено пар %1 из %2")
                                    .arg(done)
                                    .arg(total));
                // Once "Прервать" has been pressed, step returns false, which asks the analysis to
                // stop.
                return goOn ? an::AnalysisStep::Continue : an::AnalysisStep::Stop;
            };
            result = an::analyseSimilarity(questions, percent, progress);
        }
    } catch (const std::exception &) {
        // Resets the result to its default, the same value a non-integer percentage leaves.
        result = {};
    }

    QStringList lines;
    lines.reserve(qsizetype(result.lines.size()));
    for (const std::string &line : result.lines)
        lines << kv::text::fromCp1251(line);
    listingView->setPlainText(lines.join(QLatin1Char('\n')));
    // Scrolls the listing back to its first line.
    listingView->moveCursor(QTextCursor::Start);
    // Only an incomplete result gets this message. For example, a run stopped at 1200 of 4950
    // pairs shows those two numbers.
    if (!result.complete)
        statusBar->showMessage(
            QStringLiteral("Анализ прерван: проверено пар %1 из %2, показаны совпадения, "
                           "найденные до остановки.")
                .arg(doneAtStop)
                .arg(totalPairs));
    // Reached after the catch, so the next click can start a new run.
    m_running = false;
}

} // namespace kv::gui
