#pragma once
// The similarity analysis window: lists the pairs of questions whose texts
// overlap by at least the chosen percentage. It only reads the question base.
// Shown without blocking the main window. Created at start-up with the other
// windows; lives until the program ends.

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace kv::widgets {
class UpDown;
}

namespace kv::gui {

class SimilarityWindow : public QDialog
{
    Q_OBJECT
public:
    explicit SimilarityWindow(QWidget *parent = nullptr);

    // The working folder whose questions the analysis reads (empty: none).
    void setWorkingFolder(const QString &folder) { m_folder = folder; }
    // The percentage typed, when it is a whole number.
    std::optional<int> percent() const;

    QLabel *percentLabel = nullptr;
    QLineEdit *percentEdit = nullptr;              // percentage, 0..100
    kv::widgets::UpDown *percentStepper = nullptr; // steps percentEdit by 5
    QPushButton *startButton = nullptr;            // "Начать анализ"
    QPlainTextEdit *listingView = nullptr;         // the listing
    QStatusBar *statusBar = nullptr;               // says when an analysis was stopped

    // How long an analysis runs before its progress window appears.
    int progressDelayMs = 1000;

public slots:
    void analyse();
    void percentChanged();

private:
    bool m_running = false;
    QString m_folder;
};

} // namespace kv::gui
