// "Импорт вопросов…" and "Экспорт вопросов…" of the "Файл" menu: the
// questions of the base to and from Moodle XML and GIFT files.
#include "gui/app/MainWindow.h"

#include "core/basefile/BaseTransfer.h"
#include "core/exchange/GiftFormat.h"
#include "core/exchange/MoodleXml.h"
#include "core/exchange/QuestionSet.h"
#include "core/import/TextList.h"
#include "gui/MessageService.h"
#include "gui/base/ViewsSetAside.h"
#include "gui/import/ListImportDialog.h"
#include "platform/store/Table.h"
#include "platform/text/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>

#include <stdexcept>

namespace kv::gui {

namespace {

// One filter for import and export, with Moodle XML listed first and GIFT under two suffixes.
const QString kExchangeFilter =
    QStringLiteral("Moodle XML (*.xml )|*.xml|GIFT (*.gift *.txt )|*.gift;*.txt|Все (*.*)|*.*");

// A GIFT file by its name; anything else is taken for Moodle XML on saving.
bool isGiftName(const QString &path)
{
    // Lowered first, so the test ignores case: "a.GIFT" and "b.txt" are GIFT, while "c.xml" or a
    // name without a suffix is not.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("gift") || suffix == QLatin1String("txt");
}

// Moodle XML by its content: its first character that is not blank is "<".
bool looksLikeXml(const QByteArray &bytes)
{
    // A leading UTF-8 byte order mark is skipped, then the first byte that is not a space, tab, CR
    // or LF decides; e.g. "\n  <quiz>" is XML and "::Q1::" is not.
    for (const char c : bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        return c == '<';
    }
    // An empty or all-blank file is not XML, so it goes to the GIFT reader.
    return false;
}

} // namespace

void MainWindow::importQuestions()
{
    FileDialogRequest request;
    request.filter = kExchangeFilter;
    request.defaultSuffix = QStringLiteral("xml");
    // No folder is set, so the dialog picks its own starting place.
    const QString path = MessageService::openFileName(request, this);
    if (path.isEmpty())
        return;
    kv::exchange::QuestionSet set;
    // Reading and parsing both run guarded, so a bad file stops the command before any question is
    // asked.
    const bool read = runGuarded([&] {
        const QByteArray bytes = kv::import::readWholeFile(path);
        set = looksLikeXml(bytes) ? kv::exchange::readMoodleXml(bytes, path)
                                  : kv::exchange::readGift(bytes, path);
    });
    if (!read)
        return;
    // The unconvertible characters are shown before anything is stored; cancelling leaves the base
    // unchanged.
    if (!confirmLostCharacters(kv::exchange::unconvertibleCharacters(set), this))
        return;
    kv::exchange::ExchangeImportResult result;
    const bool added = runGuarded([&] {
        // Both views stay detached while addToBase may add to either; the guards are destroyed in
        // reverse order.
        ImportWorkGuard groupsGuard(m_views.groups);
        ImportWorkGuard questionsGuard(m_views.questions);
        result = kv::exchange::addToBase(m_views.groups, m_views.questions, set);
    });
    if (!added)
        return;
    QString report = QStringLiteral("Добавлено вопросов: %1, групп: %2.")
                         .arg(result.questions)
                         .arg(result.groups);
    // The skipped questions from reading are listed after the counts, one per line.
    if (!set.skipped.isEmpty())
        report += QStringLiteral("\nПропущены вопросы:\n") + set.skipped.join(u'\n');
    MessageService::show(QStringLiteral("Импорт вопросов"), report, MessageButtons::Ok,
                         MessageIcon::Information, this);
    showQuestionsTab();
}

void MainWindow::exportQuestions()
{
    FileDialogRequest request;
    request.folder = saveFolder(QString());
    request.filter = kExchangeFilter;
    request.defaultSuffix = QStringLiteral("xml");
    const QString path = MessageService::saveFileName(request, this);
    if (path.isEmpty())
        return;
    // The replace question comes before the busy cursor and any work; only Ok goes on.
    if (QFile::exists(path) &&
        MessageService::show(QStringLiteral("Файл уже существует!"),
                             QStringLiteral("Заменить его новым?"), MessageButtons::OkCancel,
                             MessageIcon::None, this) != MessageAnswer::Ok)
        return;
    runGuarded([&] {
        WaitCursor busy;
        kv::basefile::BaseData base;
        QString error;
        // A failure to collect is thrown, so runGuarded handles it the same way as a failed save.
        if (!kv::basefile::collectBaseData(m_views.questions, m_views.groups, m_views.tickets, base,
                                           &error))
            throw std::runtime_error(error.toStdString());
        const kv::exchange::QuestionSet set = kv::exchange::questionsOfBase(base);
        // The format follows the chosen file name, not the selected filter; anything other than
        // .gift or .txt is written as Moodle XML.
        const QByteArray bytes =
            isGiftName(path) ? kv::exchange::writeGift(set) : kv::exchange::writeMoodleXml(set);
        if (!kv::text::saveFileSafely(path, bytes, &error))
            throw std::runtime_error(QStringLiteral("Не удалось сохранить файл %1: %2")
                                         .arg(QDir::toNativeSeparators(path), error)
                                         .toStdString());
    });
}

} // namespace kv::gui
