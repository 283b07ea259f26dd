// The "Печать билетов" tab: the tickets laid out as text (plainly or through
// a template), the indent slider, printing, saving and opening the RTF file;
// and "Сгенерировать и просмотреть" on the generation tab.
#include "gui/app/MainWindow.h"

#include "core/base/BaseTables.h"
#include "core/base/GroupLookup.h"
#include "core/output/TicketFile.h"
#include "core/output/TicketLayout.h"
#include "gui/MessageService.h"
#include "gui/WorkProgress.h"
#include "gui/base/ViewsSetAside.h"
#include "platform/text/Cp1251.h"
#include "widgets/DropDownComboBox.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

#include <memory>

namespace kv::gui {

void MainWindow::setUpPrintTab()
{
    connect(indentSlider, &QSlider::valueChanged, this, &MainWindow::indentChanged);
    connect(templateCombo, &kv::widgets::DropDownComboBox::dropDown, this,
            &MainWindow::listTemplates);
}

void MainWindow::setOutputCommandsEnabled(bool enabled)
{
    for (QPushButton *b : {layOutButton, generateAndShowButton, printButton, saveAsButton,
                           saveAndOpenButton, savePdfButton, sheetButton})
        b->setEnabled(enabled);
}

std::string MainWindow::lookupGroupName(std::int64_t group)
{
    return kv::base::LookupGroupName(groupNames, group);
}

void MainWindow::layOutTickets()
{
    // One layout at a time: the commands stay disabled while it runs, and
    // the progress dialog lets window events through.
    if (m_layoutRunning)
        return;
    m_layoutRunning = true;
    setOutputCommandsEnabled(false);
    {
        WaitCursor busy;
        ticketsView->clear();
        ticketsView->setLineWrapMode(QTextEdit::NoWrap);

        kv::output::LayoutOptions options;
        options.groupNumbers = groupNumberCheck->isChecked();
        options.runningNumbers = questionNumberCheck->isChecked();
        options.indent = indentSlider->value();
        options.useTemplate = useTemplateCheck->isChecked();
        options.templateName = kv::text::toCp1251(templateCombo->currentText());
        // Indents in screen pixels, so that the area shows what will print.
        options.unitsPerPoint = kv::output::ScreenUnitsPerPoint();

        // A long layout shows its progress after a second and may be stopped;
        // what was laid out until then stays.
        WorkProgress progress(this, QStringLiteral("Печать билетов"),
                              QStringLiteral("Получение билетов в текстовом виде..."));
        progress.setDelay(progressDelayMs);
        const auto step = [&progress](int done, int total) { return progress.step(done, total); };
        const QString sys = QDir(QString::fromStdString(programFolder))
                                .filePath(QString::fromLatin1(kv::base::kSysFolder));
        const kv::output::LayoutResult result = kv::output::LayOutTickets(
            tickets, *ticketsView->document(), options, sys,
            [this](std::int64_t group) { return lookupGroupName(group); }, step);
        if (result.pageSettings)
            templatePageSettings = *result.pageSettings;
        if (result.kind == kv::output::LayoutKind::MissingTemplate)
            templateCombo->setEditText(QString());

        ticketsView->setLineWrapMode(QTextEdit::WidgetWidth);
        ticketsView->viewport()->repaint();
    }
    setOutputCommandsEnabled(true);
    m_layoutRunning = false;
}

void MainWindow::generateAndShow()
{
    // Whatever the generation's outcome, the stored tickets are shown.
    generateTickets();
    tabs->setCurrentWidget(printTab);
    layOutTickets();
}

void MainWindow::indentChanged()
{
    kv::output::SetStartIndent(*ticketsView->document(), indentSlider->value(),
                               kv::output::ScreenUnitsPerPoint());
}

void MainWindow::listTemplates()
{
    const QString text = templateCombo->currentText();
    templateCombo->clear();
    const QString sys = QDir(QString::fromStdString(programFolder))
                            .filePath(QString::fromLatin1(kv::base::kSysFolder));
    for (const QString &name : kv::output::TemplateNames(sys))
        templateCombo->addItem(name);
    templateCombo->setEditText(text);
}

void MainWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setCollateCopies(true);
    if (!MessageService::choosePrinter(printer, this))
        return;
    printer.setDocName(QString());
    WaitCursor busy;
    kv::output::PrintTickets(*ticketsView->document(), printer);
}

QString MainWindow::saveTickets()
{
    FileDialogRequest request;
    request.fileName = m_lastSaveName;
    request.filter = QStringLiteral("Текст в формате RTF (*.rtf )|*.rtf");
    request.defaultSuffix = QStringLiteral("rtf");
    const QString path = MessageService::saveFileName(request, this);
    if (path.isEmpty())
        return {};
    m_lastSaveName = path;
    if (QFile::exists(path) &&
        MessageService::show(QStringLiteral("Файл уже существует!"),
                             QStringLiteral("Заменить его новым?"), MessageButtons::OkCancel,
                             MessageIcon::None, this) != MessageAnswer::Ok)
        return path;
    if (!kv::output::SaveTicketsRtf(*ticketsView->document(), templatePageSettings, path, nullptr,
                                    kv::output::ScreenUnitsPerPoint()))
        MessageService::show(QStringLiteral("ОШИБКА"),
                             QStringLiteral("Файл возможно занят другой программой!"),
                             MessageButtons::Ok, MessageIcon::None, this);
    return path;
}

void MainWindow::saveAs()
{
    saveTickets();
}

void MainWindow::saveAndOpen()
{
    const QString path = saveTickets();
    if (!path.isEmpty() && QFile::exists(path))
        MessageService::openUrl(QUrl::fromLocalFile(path));
}

} // namespace kv::gui
