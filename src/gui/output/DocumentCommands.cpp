// Documents of the "Печать билетов" tab beside the RTF file: the tickets as
// PDF and as a Word document, and the examiner's sheet.
#include "PrintTab.h"

#include "core/basefile/BaseTransfer.h"
#include "core/output/ExaminerSheet.h"
#include "core/output/TicketDocx.h"
#include "core/output/TicketLayout.h"
#include "core/output/TicketPdf.h"
#include "gui/MessageService.h"
#include "gui/base/BaseViews.h"
#include "gui/base/ViewsSetAside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextEdit>

namespace kv::gui {

namespace {

// Asks for a file of one type to save; an existing file is replaced only
// when the user agrees. Empty when cancelled or declined.
QString chooseFileToReplace(const QString &offered, const QString &filter, const QString &suffix,
                            QWidget *parent)
{
    FileDialogRequest request;
    request.fileName = offered;
    request.filter = filter;
    request.defaultSuffix = suffix;
    const QString path = MessageService::saveFileName(request, parent);
    if (path.isEmpty())
        return {};
    // The replace question comes after the file dialog, so declining returns empty just as
    // cancelling does, and the caller saves nothing.
    if (QFile::exists(path) &&
        MessageService::show(QStringLiteral("Файл уже существует!"),
                             QStringLiteral("Заменить его новым?"), MessageButtons::OkCancel,
                             MessageIcon::None, parent) != MessageAnswer::Ok)
        return {};
    return path;
}

// Shared by the ticket savers and the examiner sheet; the path is shown with the platform's own
// separators.
void reportSaveFailure(const QString &path, const QString &error, QWidget *parent)
{
    MessageService::show(QStringLiteral("ОШИБКА"),
                         QStringLiteral("Не удалось сохранить файл %1: %2")
                             .arg(QDir::toNativeSeparators(path), error),
                         MessageButtons::Ok, MessageIcon::None, parent);
}

// The name last used for the RTF file, with another extension.
QString withSuffix(const QString &path, const QString &suffix)
{
    // Without an earlier RTF name nothing is offered, and the dialog opens with an empty name.
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    // completeBaseName drops only the last extension: "C:/b/tickets.v2.rtf" with "pdf" gives
    // "C:/b/tickets.v2.pdf".
    return info.dir().filePath(info.completeBaseName() + u'.' + suffix);
}

} // namespace

// Holds the steps shared by PDF and DOCX: the tickets must be shown, a file is chosen, and then
// save writes it and fills error on failure. m_lastSaveName is read here but not set, so the
// offered name follows the last RTF save.
void PrintTab::saveTicketsAs(const QString &suffix, const QString &filter, const TicketSaver &save)
{
    if (!hasTicketsFor("сохранения"))
        return;
    const QString path =
        chooseFileToReplace(withSuffix(m_lastSaveName, suffix), filter, suffix, window());
    if (path.isEmpty())
        return;
    QString error;
    bool saved = false;
    {
        // The wait cursor lives only for the save, so it is gone before either message appears.
        WaitCursor busy;
        saved = save(path, error);
    }
    if (saved)
        reportSaved("Билеты сохранены", path);
    else
        reportSaveFailure(path, error, window());
}

void PrintTab::savePdf()
{
    // The filter is made of "description|pattern" pairs; the lambda hands saveTicketsPdf the shown
    // document, the last template's page settings and the per-sheet choice.
    saveTicketsAs(QStringLiteral("pdf"), QStringLiteral("Документ PDF (*.pdf )|*.pdf"),
                  [this](const QString &path, QString &error) {
                      return kv::output::saveTicketsPdf(*m_ticketsView->document(),
                                                        m_templatePageSettings, path, perSheet(),
                                                        &error);
                  });
}

void PrintTab::saveDocx()
{
    saveTicketsAs(QStringLiteral("docx"), QStringLiteral("Документ Word (*.docx )|*.docx"),
                  [this](const QString &path, QString &error) {
                      // Unlike the PDF call, DOCX also takes screenUnitsPerPoint, the same scale
                      // the layout uses for indents, so the written indents match the shown ones.
                      return kv::output::saveTicketsDocx(*m_ticketsView->document(),
                                                         m_templatePageSettings, path, perSheet(),
                                                         &error, kv::output::screenUnitsPerPoint());
                  });
}

void PrintTab::saveExaminerSheet()
{
    // The sheet is built from the stored base, not from the shown text, so there is no
    // hasTicketsFor check and no offered name.
    const QString path = chooseFileToReplace(
        QString(),
        QStringLiteral("Документ RTF (*.rtf )|*.rtf|Документ PDF (*.pdf )|*.pdf|"
                       "Таблица CSV (*.csv )|*.csv"),
        QStringLiteral("rtf"), window());
    if (path.isEmpty())
        return;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Example: "Sheet.PDF" lowers to "pdf" and gives Pdf, and "csv" gives Csv; any other suffix,
    // or none, falls to Rtf.
    const kv::output::SheetFormat format =
        suffix == QLatin1String("pdf")   ? kv::output::SheetFormat::Pdf
        : suffix == QLatin1String("csv") ? kv::output::SheetFormat::Csv
                                         : kv::output::SheetFormat::Rtf;
    QString error;
    bool saved = false;
    {
        WaitCursor busy;
        kv::basefile::BaseData base;
        // && stops after a failed collectBaseData, so no sheet is made and error holds the
        // collection's reason.
        saved = kv::basefile::collectBaseData(m_views.questions, m_views.groups, m_views.tickets,
                                              base, &error) &&
                kv::output::saveExaminerSheet(kv::output::makeExaminerSheet(base), format, path,
                                              &error);
    }
    if (!saved)
        reportSaveFailure(path, error, window());
    else
        reportSaved("Ведомость билетов сохранена", path);
}

} // namespace kv::gui
