/*
 * A base window for list imports under a TForm1 parent: a menu bar with open, save and load
 * actions over a bold caption Label1 and the list editor Memo1, plus helpers a load uses. A
 * derived constructor adds its widgets through the body layout and then calls finishLayout.
 * N3_Zagr reaches the derived N3_ZagrClick, which takes the lines with takeLines and runs the
 * import inside an ImportWorkGuard. Open and save start in baseFolder.
 */
#include "ListImportWindow.h"

#include "core/import/DocumentList.h"
#include "core/import/TextList.h"
#include "gui/MessageService.h"
#include "gui/app/MainWindow.h"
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

// Form1 is null when the parent is not a TForm1 or there is none; baseFolder then falls back to
// the current directory.
ListImportWindow::ListImportWindow(QWidget *parent, const QString &objectName,
                                   const QString &caption, const QString &labelText)
    : QDialog(parent), Form1(qobject_cast<TForm1 *>(parent))
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setMinimumSize(700, 500);
    resize(700, 500);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    N1_Open = MainMenu1->addAction(QStringLiteral("&Открыть файл"));
    N1_Open->setObjectName(QStringLiteral("N1_Open"));
    N2_Save = MainMenu1->addAction(QStringLiteral("&Сохранить файл"));
    N2_Save->setObjectName(QStringLiteral("N2_Save"));
    N3_Zagr = MainMenu1->addAction(QStringLiteral("&Загрузить в базу"));
    N3_Zagr->setObjectName(QStringLiteral("N3_Zagr"));
    connect(N1_Open, &QAction::triggered, this, &ListImportWindow::N1_OpenClick);
    connect(N2_Save, &QAction::triggered, this, &ListImportWindow::N2_SaveClick);
    connect(N3_Zagr, &QAction::triggered, this, [this] { N3_ZagrClick(); });
    // As the menu bar of the layout it stays on the top edge, outside the stretch.
    layout->setMenuBar(MainMenu1);

    // Filled later by the derived constructor and finishLayout, which decide the order of its
    // widgets.
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(m_body, 1);

    Label1 = new QLabel(labelText, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    // The instruction wraps rather than being cut in a narrow window.
    Label1->setWordWrap(true);

    // No wrapping and both scroll bars always on keep one screen line per entry; Tab is typed into
    // the text.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    QFont memoFont(QStringLiteral("Times New Roman"));
    memoFont.setPixelSize(20);
    Memo1->setFont(memoFont);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setTabChangesFocus(false);

    // Added right after m_body, so it stays at the bottom whatever goes into m_body later.
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    layout->addWidget(StatusBar1);

    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void ListImportWindow::finishLayout()
{
    // Comes after the derived window's widgets, so the caption and the stretching Memo1 are last.
    m_body->addWidget(Label1);
    m_body->addWidget(Memo1, 1);
}

QString ListImportWindow::baseFolder() const
{
    // The Base folder under ProgramDir, e.g. "/opt/kv" plus "/Base", as resolvePathNoCase gives
    // it.
    const std::string programDir = Form1 ? Form1->ProgramDir : QDir::currentPath().toStdString();
    const std::string folder = kv::dbf::resolvePathNoCase(programDir + "/Base");
    return QString::fromStdString(folder);
}

void ListImportWindow::N1_OpenClick()
{
    const QString path = MessageService::openFileName(
        {QString(), baseFolder(), QString(), OpenDialog1.filter, OpenDialog1.defaultSuffix}, this);
    if (path.isEmpty())
        return;
    // Memo1 is set only after readListFile returns, so a failed read keeps the old text.
    runGuarded([&] {
        const QString text = kv::import::readListFile(path);
        Memo1->setPlainText(text);
    });
}

void ListImportWindow::N2_SaveClick()
{
    const QString path = MessageService::saveFileName(
        {QString(), baseFolder(), QString(), SaveDialog1.filter, SaveDialog1.defaultSuffix}, this);
    if (path.isEmpty())
        return;
    const QString text = Memo1->toPlainText();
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

bool ListImportWindow::takeLines(std::vector<std::string> &lines)
{
    QString lost;
    // The lines are filled even if the user then cancels, so callers act only on a true result.
    lines = kv::import::linesOf(Memo1->toPlainText(), &lost);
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

// m_detached is true only when the controls were enabled on entry, so a nested guard on the same
// table leaves them to the outer one; m_uncaught stores the count of exceptions in flight at
// construction for the destructor to compare.
ImportWorkGuard::ImportWorkGuard(kv::store::Table &table)
    : m_table(table), m_detached(!table.controlsDisabled()), m_uncaught(std::uncaught_exceptions())
{
    // Pushed here, popped in the destructor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_detached)
        m_table.disableControls();
}

void showImportWarnings(const std::vector<std::string> &warnings, QWidget *parent)
{
    if (warnings.empty())
        return;
    // One message with one line per warning.
    QStringList lines;
    for (const std::string &w : warnings)
        lines << QString::fromStdString(w);
    MessageService::show(QStringLiteral("ВНИМАНИЕ"), lines.join(QLatin1Char('\n')),
                         MessageButtons::Ok, MessageIcon::Warning, parent);
}

// A higher count of uncaught exceptions than at construction means the scope ends by a throw; only
// then is an edited record cancelled.
ImportWorkGuard::~ImportWorkGuard()
{
    // A record left half-made by a failed step is not stored.
    if (std::uncaught_exceptions() > m_uncaught && m_table.isEditing()) {
        try {
            // A throw escaping a destructor while unwinding would call std::terminate, so a
            // failing cancel is swallowed.
            m_table.cancel();
        } catch (...) {
            // The failure being reported already says what went wrong.
        }
    }
    // Only the guard that disabled the controls enables them.
    if (m_detached)
        m_table.enableControls();
    // Pops the cursor pushed in the constructor.
    QApplication::restoreOverrideCursor();
}

} // namespace kv::gui
