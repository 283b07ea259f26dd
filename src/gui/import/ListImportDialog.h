#pragma once
// What the two list import windows share: the menu bar "&Открыть файл",
// "&Сохранить файл", "&Загрузить в базу", the bold caption over the list, the
// list editor listEdit, the two file dialogs and an unused status bar. The
// windows are created at start-up and live until the program ends, so the
// text stays from one opening to the next.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QStatusBar;
class QVBoxLayout;

namespace kv::store {
class Table;
}

namespace kv::gui {

class BaseViews;

// The settings of a standard file dialog.
struct FileDialogSettings
{
    QString filter;        // "description|pattern|..."
    QString defaultSuffix; // without the dot
};

class ListImportDialog : public QDialog
{
    Q_OBJECT
public:
    // The views the import fills, the working folder whose Base folder the
    // file dialogs start in, and what shows the result after a load (the
    // tab of the filled table). Without views, loading does nothing.
    void setTarget(BaseViews *views, const QString &folder, std::function<void()> showResult);

    QMenuBar *menuBar = nullptr;
    QAction *openFileAction = nullptr, *saveFileAction = nullptr, *loadAction = nullptr;
    QLabel *captionLabel = nullptr;
    QPlainTextEdit *listEdit = nullptr;
    QStatusBar *statusBar = nullptr;
    FileDialogSettings openDialogSettings{QStringLiteral("Текстовые (*.txt )|*.txt|Все (*.*)|*.*"),
                                          QStringLiteral("txt")};
    FileDialogSettings saveDialogSettings{QStringLiteral("Текст (*.txt )|*.txt|Все (*.*)|*.*"),
                                          QStringLiteral("txt")};

public slots:
    // Replaces the list by the lines of a chosen file; cancelling changes
    // nothing, an unreadable file is reported and leaves the list.
    void openFile();
    // Writes the list to a chosen file (Windows-1251, CR LF after every line,
    // an existing file replaced without asking).
    void saveFile();
    virtual void loadIntoBase() = 0;

protected:
    ListImportDialog(QWidget *parent, const QString &objectName, const QString &caption,
                     const QString &labelText);

    // The layout under the menu bar; the list caption and listEdit are added by
    // finishLayout after what the window puts above them.
    QVBoxLayout *body() const { return m_body; }
    void finishLayout();

    // The lines of listEdit as Windows-1251 text. Characters the code page cannot
    // hold are named to the user first: OK takes them as '?', Cancel returns
    // false and nothing is to be done.
    bool takeLines(std::vector<std::string> &lines);

    // After a load that stored every line: the changes made to lines are
    // listed, the window closes and the filled table's tab is shown.
    void loaded(const std::vector<std::string> &warnings);

    // The folder the file dialogs start in: the base folder of the program.
    QString baseFolder() const;

    BaseViews *m_views = nullptr;
    QString m_folder;
    std::function<void()> m_showResult;

private:
    QVBoxLayout *m_body = nullptr;
};

// Names the characters `lost` that Windows-1251 cannot hold before they go
// into the base as '?': true when the user goes on (or nothing is lost).
bool confirmLostCharacters(const QString &lost, QWidget *parent);

// After an import that changed some characters of its lines: one message
// that lists the changes (nothing when there were none).
void showImportWarnings(const std::vector<std::string> &warnings, QWidget *parent);

// While alive: the hourglass cursor, and the list grids over `table`
// detached; both are restored however the work ends.
class ImportWorkGuard
{
public:
    explicit ImportWorkGuard(kv::store::Table &table);
    ~ImportWorkGuard();
    ImportWorkGuard(const ImportWorkGuard &) = delete;
    ImportWorkGuard &operator=(const ImportWorkGuard &) = delete;

private:
    kv::store::Table &m_table;
    bool m_detached;
    int m_uncaught;
};

} // namespace kv::gui
