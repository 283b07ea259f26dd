#pragma once
// The operation log window (dormant: its menu item stays hidden and nothing
// adds entries). Each row of its list holds an operation text and a line
// text; the list can be cleared and saved to Log.txt beside the executable,
// and is saved there at exit when "Вести  журнал" is ticked.
// Created at start-up with the other windows; lives until the program ends.

#include <QDialog>
#include <QString>

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv::gui {

class LogWindow : public QDialog
{
    Q_OBJECT
public:
    // The log is saved into logFolder; an empty one means the folder of the
    // program's executable.
    explicit LogWindow(const QString &logFolder = QString(), QWidget *parent = nullptr);
    ~LogWindow() override;

    QCheckBox *keepLogCheck = nullptr;
    QPushButton *saveButton = nullptr;
    // Columns: row number, "Операция", "Строка". A row's sub-items are the
    // texts set in the second and third columns (a column never set is a
    // missing sub-item).
    QTreeWidget *entriesList = nullptr;
    QPushButton *clearButton = nullptr;
    QPushButton *okButton = nullptr;

    // Log.txt in the log's folder.
    QString logFilePath() const;

    // The hint of a row: its sub-items joined by LF.
    static QString entryHint(const QTreeWidgetItem *item);

public slots:
    void clearEntries();
    void okClicked();
    void saveLogClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The first column shows each row's 1-based position, kept current as
    // rows come and go.
    void numberRows();
    void saveLog();

    QString m_logFolder;
};

} // namespace kv::gui
