// "Открыть базу вопросов..." and "Сохранить базу вопросов..." of the "&Файл"
// menu, and the automatic save of the current base under its own name.

#include "ViewsSetAside.h"
#include "gui/WidgetHelpers.h"

#include "core/base/BaseTables.h"
#include "core/basefile/BaseFile.h"
#include "core/basefile/BaseTransfer.h"
#include "gui/MessageService.h"
#include "gui/app/MainWindow.h"
#include "gui/generation/GenerationTab.h"
#include "platform/dbf/FileLookup.h"
#include "platform/text/SafeFile.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace kv::gui {

namespace {

const char *const kBaseFileFilter = "Текстовый файл базы вопросов (*.txb )|*.txb";
const char *const kBaseFileSuffix = "txb";
const char *const kDefaultBaseFileName = "default.txb";

} // namespace

QString MainWindow::baseFolder() const
{
    return QString::fromStdString(
        kv::base::existingPath(QString::fromStdString(m_programFolder), kv::base::kBaseFolder));
}

void MainWindow::showBaseFileName()
{
    m_baseFileShown = true;
    showCaption();
}

// The base as the views show it (a record being edited as typed) into the
// file `path`. Nothing is written unless the whole base could be read.
void MainWindow::writeBaseFile(const QString &path)
{
    for (const kv::store::Table *view : {&m_views.questions, &m_views.groups, &m_views.tickets}) {
        if (!view->isOpen())
            throw std::runtime_error(
                u("Таблица %1 не открыта: база вопросов не может быть сохранена в файл %2")
                    .arg(QString::fromStdString(view->fileName()), path)
                    .toStdString());
    }
    kv::basefile::BaseData base;
    QString error;
    if (!kv::basefile::collectBaseData(m_views.questions, m_views.groups, m_views.tickets, base,
                                       &error))
        throw std::runtime_error(
            u("База вопросов не сохранена в файл %1: %2").arg(path, error).toStdString());
    kv::basefile::BaseFileWriter writer;
    if (!writer.write(path, base))
        throw std::runtime_error(writer.errorString().toStdString());
}

void MainWindow::saveCurrentBase()
{
    const QString folder = baseFolder();
    if (!QDir().mkpath(folder))
        throw std::runtime_error(u("Не удалось создать папку %1").arg(folder).toStdString());
    const QString path = QString::fromStdString(
        kv::dbf::resolvePathNoCase(folder.toStdString() + "/" + m_baseFileName));
    // Saved without asking where, so only as the program's own file: a link
    // in its place (a received folder) is not written through.
    if (kv::text::isSymbolicLink(path))
        throw std::runtime_error(u("Старая база вопросов не сохранена в файл %1: %2")
                                     .arg(path, QString::fromUtf8(kv::text::kSymbolicLinkRefused))
                                     .toStdString());
    writeBaseFile(path);
    showBaseFileName();
}

void MainWindow::openBase()
{
    // Only decides whether the old base is saved first.
    if (MessageService::show(u("ВНИМАНИЕ !!!"), u("Сохранить старую базу вопросов?"),
                             MessageButtons::OkCancel, MessageIcon::None,
                             this) == MessageAnswer::Ok) {
        WaitCursor wait;
        if (!runGuarded([this] { saveCurrentBase(); }))
            return;
    }

    const QString path =
        MessageService::openFileName({u("Загрузить базу вопросов"), baseFolder(),
                                      m_openBaseFileName, u(kBaseFileFilter), u(kBaseFileSuffix)},
                                     this);
    if (path.isEmpty())
        return;
    m_openBaseFileName = path;

    WaitCursor wait;
    // The whole file is read and checked before the tables are touched.
    kv::basefile::BaseFileReader reader;
    if (!reader.read(path)) {
        MessageService::showError(reader.errorString(), this);
        return;
    }
    QString error;
    bool loaded = false;
    {
        ViewsSetAside aside({&m_views.questions, &m_views.groups, &m_views.tickets,
                             &m_views.groupQuestions, &m_views.groupNames});
        loaded = kv::basefile::replaceBaseTables(QString::fromStdString(m_programFolder),
                                                 reader.data(), &error);
    }
    if (!loaded) {
        MessageService::showError(u("База вопросов не загружена из файла %1: %2").arg(path, error),
                                  this);
        return;
    }
    m_baseFileName = QFileInfo(path).fileName().toStdString();
    showBaseFileName();
    m_generationTab->refreshCounts();
}

void MainWindow::saveBase()
{
    // The current name is offered unless it is still the start-up name.
    const QString preset = m_baseFileName != kDefaultBaseFileName
                               ? QString::fromStdString(m_baseFileName)
                               : m_saveBaseFileName;
    const QString path =
        MessageService::saveFileName({u("Сохранить базу вопросов"), saveFolder(baseFolder()),
                                      preset, u(kBaseFileFilter), u(kBaseFileSuffix)},
                                     this);
    if (path.isEmpty())
        return;
    m_saveBaseFileName = path;

    if (QFileInfo::exists(path) &&
        MessageService::show(u("ВНИМАНИЕ !!!"), u("Такой файл существует. Перезаписать?"),
                             MessageButtons::OkCancel, MessageIcon::None,
                             this) != MessageAnswer::Ok)
        return;

    WaitCursor wait;
    if (!runGuarded([&] { writeBaseFile(path); }))
        return;
    m_baseFileName = QFileInfo(path).fileName().toStdString();
    showBaseFileName();
}

} // namespace kv::gui
