/*
 * A base window for list imports: a menu bar with open, save and load actions over a bold caption
 * and a plain-text list editor, plus helpers a load uses. A derived constructor adds its own
 * widgets through body() and then calls finishLayout. setTarget later supplies the views, the
 * working folder and the result callback. The load action reaches the derived loadIntoBase, which
 * takes the lines with takeLines, runs the import inside an ImportWorkGuard and ends with loaded.
 * Open and save start in baseFolder.
 */
#include "ListImportDialog.h"

#include "core/base/BaseTables.h"
#include "core/import/DocumentList.h"
#include "core/import/TextList.h"
#include "gui/MessageService.h"
#include "platform/dbf/FileLookup.h"
#include "platform/store/Table.h"
#include "platform/text/Cp1251.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include <exception>

namespace kv::gui {

ListImportDialog::ListImportDialog(QWidget *parent, const QString &objectName,
                                   const QString &caption, const QString &labelText)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setMinimumSize(700, 500);
    resize(700, 500);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    openFileAction = menuBar->addAction(QStringLiteral("&Открыть файл"));
    openFileAction->setObjectName(QStringLiteral("openFileAction"));
    saveFileAction = menuBar->addAction(QStringLiteral("&Сохранить файл"));
    saveFileAction->setObjectName(QStringLiteral("saveFileAction"));
    loadAction = menuBar->addAction(QStringLiteral("&Загрузить в базу"));
    loadAction->setObjectName(QStringLiteral("loadAction"));
    connect(openFileAction, &QAction::triggered, this, &ListImportDialog::openFile);
    connect(saveFileAction, &QAction::triggered, this, &ListImportDialog::saveFile);
    connect(loadAction, &QAction::triggered, this, [this] { loadIntoBase(); });
    // As the layout's menu bar it sits on the top edge, outside the stretching part.
    layout->setMenuBar(menuBar);

    // Left empty here; its order is decided by the derived constructor and finishLayout.
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(m_body, 1);

    captionLabel = new QLabel(labelText, this);
    captionLabel->setObjectName(QStringLiteral("captionLabel"));
    QFont bold = captionLabel->font();
    bold.setBold(true);
    captionLabel->setFont(bold);
    // The instruction wraps rather than being cut in a narrow window.
    captionLabel->setWordWrap(true);

    // No wrapping and both scroll bars always on keep one screen line per list entry; Tab is typed
    // into the text rather than moving focus.
    listEdit = new QPlainTextEdit(this);
    listEdit->setObjectName(QStringLiteral("listEdit"));
    QFont memoFont(QStringLiteral("Times New Roman"));
    memoFont.setPixelSize(20);
    listEdit->setFont(memoFont);
    listEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    listEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    listEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    listEdit->setTabChangesFocus(false);

    // Added to the outer layout right after m_body, so it stays at the bottom whatever
    // finishLayout puts into m_body later.
    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    layout->addWidget(statusBar);

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void ListImportDialog::finishLayout()
{
    // Runs after the derived window's own widgets went into m_body, so the caption and the editor,
    // which takes the stretch, come last.
    m_body->addWidget(captionLabel);
    m_body->addWidget(listEdit, 1);
}

void ListImportDialog::setTarget(BaseViews *views, const QString &folder,
                                 std::function<void()> showResult)
{
    // Only stores the values; with a null views pointer the derived loads return at once.
    m_views = views;
    m_folder = folder;
    m_showResult = std::move(showResult);
}

void ListImportDialog::loaded(const std::vector<std::string> &warnings)
{
    // Warnings are shown while the window is still up as their parent; the dialog is accepted
    // next, and only then does the callback, if any, run.
    showImportWarnings(warnings, this);
    accept();
    if (m_showResult)
        m_showResult();
}

QString ListImportDialog::baseFolder() const
{
    // With no folder set, the process's current directory is used, and existingPath gives the path
    // of kBaseFolder under it.
    const QString folder = m_folder.isEmpty() ? QDir::currentPath() : m_folder;
    return QString::fromStdString(kv::base::existingPath(folder, kv::base::kBaseFolder));
}

void ListImportDialog::openFile()
{
    const QString path =
        MessageService::openFileName({QString(), baseFolder(), QString(), openDialogSettings.filter,
                                      openDialogSettings.defaultSuffix},
                                     this);
    if (path.isEmpty())
        return;
    // setPlainText runs only after readListFile returns, so a failed read leaves the old text.
    runGuarded([&] {
        const QString text = kv::import::readListFile(path);
        listEdit->setPlainText(text);
    });
}

void ListImportDialog::saveFile()
{
    const QString path =
        MessageService::saveFileName({QString(), baseFolder(), QString(), saveDialogSettings.filter,
                                      saveDialogSettings.defaultSuffix},
                                     this);
    if (path.isEmpty())
        return;
    const QString text = listEdit->toPlainText();
    // Checked before writing so the user can cancel with nothing written.
    const QString lost = kv::text::unconvertibleCharacters(text);
    if (!lost.isEmpty() &&
        !MessageService::confirm(
            QStringLiteral("ВНИМАНИЕ"),
            QStringLiteral("Символы «%1» нельзя записать в файл %2 в кодировке Windows-1251: "
                           "они будут записаны как «?».\nПродолжить?")
                .arg(lost, path),
            this))
        return;
    runGuarded([&] { kv::import::writeTextListFile(path, text); });
}

bool ListImportDialog::takeLines(std::vector<std::string> &lines)
{
    QString lost;
    // linesOf puts what it could not convert into lost; the lines are filled even when the user
    // then cancels, so callers must act only on a true result.
    lines = kv::import::linesOf(listEdit->toPlainText(), &lost);
    return confirmLostCharacters(lost, this);
}

bool confirmLostCharacters(const QString &lost, QWidget *parent)
{
    // Nothing lost means no question.
    if (lost.isEmpty())
        return true;
    return MessageService::confirm(
        QStringLiteral("ВНИМАНИЕ"),
        QStringLiteral("Символы «%1» нельзя сохранить в базе (кодировка Windows-1251): "
                       "они будут заменены на «?».\nПродолжить загрузку?")
            .arg(lost),
        parent);
}

// m_detached is true only when the controls were enabled on entry, so a guard nested inside
// another on the same table leaves them to the outer one. m_uncaught stores the count of
// exceptions in flight at construction; the destructor compares against it.
ImportWorkGuard::ImportWorkGuard(kv::store::Table &table)
    : m_table(table), m_detached(!table.controlsDisabled()), m_uncaught(std::uncaught_exceptions())
{
    // Pushed here and popped in the destructor, one level each.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_detached)
        m_table.disableControls();
}

void showImportWarnings(const std::vector<std::string> &warnings, QWidget *parent)
{
    if (warnings.empty())
        return;
    QStringList lines;
    // All warnings go into one message, one per line, rather than one box per change.
    for (const std::string &w : warnings)
        lines << QString::fromStdString(w);
    MessageService::show(QStringLiteral("ВНИМАНИЕ"), lines.join(QLatin1Char('\n')),
                         MessageButtons::Ok, MessageIcon::Warning, parent);
}

// A higher count of uncaught exceptions than at construction means the scope is ending by a throw;
// only then is a record still in edit cancelled.
ImportWorkGuard::~ImportWorkGuard()
{
    // A record left half-made by a failed step is not stored.
    if (std::uncaught_exceptions() > m_uncaught && m_table.isEditing()) {
        try {
            // A throw escaping a destructor during unwinding would call std::terminate, so any
            // failure of cancel is swallowed.
            m_table.cancel();
        } catch (...) {
            // The failure being reported already says what went wrong.
        }
    }
    // Enabled only by the guard that disabled them.
    if (m_detached)
        m_table.enableControls();
    // Pops the cursor pushed by the constructor.
    QApplication::restoreOverrideCursor();
}

} // namespace kv::gui
