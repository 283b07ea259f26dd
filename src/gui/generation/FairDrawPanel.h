#pragma once
// The generation tab's group "Справедливое составление билетов": the live
// report whether the rules can be kept with the current parameters, the fair
// draw's options, the optional seed and the summary of the last generation.
// The tab gives it its parameters and tables through two functions and asks
// it for a refresh whenever a parameter changes.

#include "core/generator/FairDrawRun.h"

#include <QGroupBox>

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QLineEdit;
class QSpinBox;
class QTimer;

namespace kv::gui {

class FairDrawPanel : public QGroupBox
{
    Q_OBJECT
public:
    explicit FairDrawPanel(QWidget *parent = nullptr);

    // Where the check reads the parameters and the tables from.
    void setSources(std::function<kv::generator::GenerationParams()> params,
                    std::function<kv::generator::GenerationTables()> tables);

    // The options as ticked.
    kv::generator::FairDrawOptions options() const;
    // The seed typed in the seed field; nullopt when it is empty.
    std::optional<std::uint32_t> typedSeed() const;
    // The seed of the next run: the typed one, otherwise one from the clock.
    std::uint32_t seedForRun() const;

    // The check again, at once (a parameter changed long enough ago, or the
    // base changed).
    void refresh();
    // The check again, shortly after the last of several quick changes.
    void scheduleRefresh();
    // Shows the summary line of the last generation.
    void showSummary(const QString &line);

    // Read-only text areas of a fixed number of lines, so that the tab keeps
    // its size whatever they say.
    QPlainTextEdit *feasibilityLines = nullptr;
    QCheckBox *exactCheck = nullptr;
    QCheckBox *evenCheck = nullptr;
    QCheckBox *apartCheck = nullptr;
    QSpinBox *apartPercent = nullptr;
    QCheckBox *excludeStoredCheck = nullptr;
    QLineEdit *seedEdit = nullptr;
    QPlainTextEdit *summaryLine = nullptr;

private:
    std::function<kv::generator::GenerationParams()> m_params;
    std::function<kv::generator::GenerationTables()> m_tables;
    QTimer *m_refreshTimer = nullptr;
};

} // namespace kv::gui
