/*
 * Builds and runs the ticket printing tab: option boxes and a slider on top, the tickets as
 * editable text in the middle, and a row of command buttons below. layOutTickets fills the text
 * view from m_views.tickets with the current options. Through markLaidOut it records the choices
 * it used and the tickets file's size and time, and layOutIfStale compares these with the present
 * ones to decide whether a new layout is needed. The print, preview and save commands all work
 * from the shown document, the per-sheet choice and m_templatePageSettings, which a layout updates
 * whenever it returns page settings. m_layoutRunning and the disabled buttons in m_commands keep
 * one layout from starting inside another, and applySettings and writeSettings move the options to
 * and from ProgramSettings.
 */
#include "PrintTab.h"
#include "gui/WidgetHelpers.h"

#include "core/app/Settings.h"
#include "core/base/GroupLookup.h"
#include "core/base/Schema.h"
#include "core/output/IndentLimit.h"
#include "core/output/TicketFile.h"
#include "core/output/TicketLayout.h"
#include "core/output/TicketPdf.h"
#include "gui/MessageService.h"
#include "gui/WorkProgress.h"
#include "gui/base/BaseViews.h"
#include "gui/base/ViewsSetAside.h"
#include "platform/text/Cp1251.h"
#include "widgets/DropDownComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace kv::gui {

namespace {

// The choices of the per-sheet box, in its order: the number of tickets on
// a sheet as the settings keep it (0: as many as fit).
struct PerSheetChoice
{
    const char *caption;
    int count;
    kv::output::TicketsPerSheet perSheet;
};
// perSheet returns the first entry whose count matches, and the combo box shows the captions in
// this order, so index 0 is the Fit entry.
constexpr PerSheetChoice kPerSheetChoices[] = {
    {"сколько поместится", 0, kv::output::TicketsPerSheet::Fit},
    {"1", 1, kv::output::TicketsPerSheet::One},
    {"2", 2, kv::output::TicketsPerSheet::Two},
    {"4", 4, kv::output::TicketsPerSheet::Four},
};

// A caption before a control, which it names to the user and to
// accessibility (and focuses on its Alt key).
QLabel *labelFor(const char *caption, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(u(caption), parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

PrintTab::PrintTab(BaseViews &views, QWidget *parent) : QWidget(parent), m_views(views)
{
    setObjectName(QStringLiteral("printTab"));
    auto *layout = new QVBoxLayout(this);

    auto *options = new QGridLayout;
    auto *layOut =
        named(new QPushButton(u("Получить билеты в текстовом виде"), this), "layOutButton");
    connect(layOut, &QPushButton::clicked, this, &PrintTab::layOutTickets);
    // The layout button joins m_commands, so it is disabled during a layout like the buttons
    // below.
    m_commands.append(layOut);
    options->addWidget(layOut, 0, 0);
    m_groupNumberCheck =
        named(new QCheckBox(u("Указать в скобках номер группы"), this), "groupNumberCheck");
    m_questionNumberCheck = named(new QCheckBox(u("Указать в скобках общий номер вопроса"), this),
                                  "questionNumberCheck");
    options->addWidget(m_groupNumberCheck, 0, 1);
    options->addWidget(m_questionNumberCheck, 1, 1);
    m_useTemplateCheck = named(
        new QCheckBox(u("Использовать шаблон (ДОЖДИТЕСЬ ЗАВЕРШЕНИЯ ПРИ ПОЛУЧЕНИИ БИЛЕТОВ)"), this),
        "useTemplateCheck");
    options->addWidget(m_useTemplateCheck, 2, 0, 1, 2);
    m_templateCombo = named(new kv::widgets::DropDownComboBox(this), "templateCombo");
    m_templateCombo->setEditable(true);
    m_templateCombo->setInsertPolicy(QComboBox::InsertAlphabetically);
    m_indentSlider = named(new QSlider(Qt::Horizontal, this), "indentSlider");
    // The slider runs from 0 to kLargestSliderIndent and starts at 0; indentChanged and the layout
    // may still use a smaller indent that fits the page.
    m_indentSlider->setRange(0, kv::output::kLargestSliderIndent);
    m_indentSlider->setValue(0);
    m_indentSlider->setTickPosition(QSlider::TicksAbove);
    m_indentSlider->setToolTip(u("Отступ"));
    m_perSheetCombo = named(new QComboBox(this), "perSheetCombo");
    for (const PerSheetChoice &choice : kPerSheetChoices)
        m_perSheetCombo->addItem(u(choice.caption), choice.count);
    // A list that cannot be typed in is otherwise known by its current item.
    m_perSheetCombo->setAccessibleName(u("Билетов на листе"));
    // The captions stand in a column of their own before their controls.
    auto *fields = new QGridLayout;
    fields->addWidget(named(labelFor("&Шаблон:", m_templateCombo, this), "templateLabel"), 0, 0);
    fields->addWidget(m_templateCombo, 0, 1);
    fields->addWidget(named(labelFor("&Отступ:", m_indentSlider, this), "indentLabel"), 1, 0);
    fields->addWidget(m_indentSlider, 1, 1);
    fields->addWidget(named(labelFor("&Билетов на листе:", m_perSheetCombo, this), "perSheetLabel"),
                      2, 0);
    fields->addWidget(m_perSheetCombo, 2, 1, Qt::AlignLeft);
    fields->setColumnStretch(1, 1);
    options->addLayout(fields, 3, 0, 1, 2);
    options->setColumnStretch(2, 1);
    layout->addLayout(options);

    m_ticketsView = named(new QTextEdit(this), "ticketsView");
    m_ticketsView->setLineWrapMode(QTextEdit::NoWrap);
    // With this off, the Tab key types a tab into the tickets text instead of moving focus.
    m_ticketsView->setTabChangesFocus(false);
    m_ticketsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_ticketsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The view is filled without wrapping and switched to widget-width wrapping once a layout
    // ends.
    m_ticketsView->setFont(kv::output::outputFont());
    layout->addWidget(m_ticketsView, 1);

    auto *buttons = new QHBoxLayout;
    const auto command = [this, buttons](const char *name, const char *caption,
                                         void (PrintTab::*slot)()) {
        auto *b = named(new QPushButton(u(caption), this), name);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        // Each bottom button is also kept in m_commands, so a running layout disables it.
        m_commands.append(b);
    };
    command("printButton", "Печатать", &PrintTab::print);
    command("previewButton", "Предварительный просмотр", &PrintTab::preview);
    command("saveAsButton", "Сохранить в файл", &PrintTab::saveAs);
    command("saveAndOpenButton", "Сохранить и открыть", &PrintTab::saveAndOpen);
    command("savePdfButton", "Сохранить PDF…", &PrintTab::savePdf);
    command("saveDocxButton", "Сохранить DOCX…", &PrintTab::saveDocx);
    command("sheetButton", "Ведомость билетов…", &PrintTab::saveExaminerSheet);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(m_indentSlider, &QSlider::valueChanged, this, &PrintTab::indentChanged);
    // The template list is read again from the folder each time the box drops down.
    connect(m_templateCombo, &kv::widgets::DropDownComboBox::dropDown, this,
            &PrintTab::listTemplates);
    // What goes on a sheet shapes the text itself (a page break before each
    // ticket for one a sheet): the shown area follows the choice at once.
    connect(m_perSheetCombo, &QComboBox::currentIndexChanged, this, [this] {
        // While hidden, the new choice only differs from m_laidOutChoices, and a later
        // layOutIfStale notices that difference.
        if (isVisible())
            layOutIfStale();
    });
}

QString PrintTab::sysFolder() const
{
    // Templates are looked up in this subfolder of m_folder.
    return QDir(m_folder).filePath(QString::fromLatin1(kv::base::kSysFolder));
}

void PrintTab::setCommandsEnabled(bool enabled)
{
    for (QPushButton *b : m_commands)
        b->setEnabled(enabled);
}

void PrintTab::applySettings(const kv::app::ProgramSettings &s)
{
    m_templateCombo->setCurrentText(kv::text::fromCp1251(s.templateName));
    m_questionNumberCheck->setChecked(s.questionNumbers);
    m_groupNumberCheck->setChecked(s.groupNumbers);
    m_useTemplateCheck->setChecked(s.useTemplate);
    const int perSheet = m_perSheetCombo->findData(s.ticketsPerSheet);
    // A stored count missing from the box, such as 3, finds no item (-1) and falls back to index
    // 0. Changing the index here emits currentIndexChanged, which lays the tickets out again if
    // the tab is shown.
    m_perSheetCombo->setCurrentIndex(perSheet < 0 ? 0 : perSheet);
}

void PrintTab::writeSettings(kv::app::ProgramSettings &s) const
{
    s.templateName = kv::text::toCp1251(m_templateCombo->currentText());
    s.questionNumbers = m_questionNumberCheck->isChecked();
    s.groupNumbers = m_groupNumberCheck->isChecked();
    s.useTemplate = m_useTemplateCheck->isChecked();
    s.ticketsPerSheet = m_perSheetCombo->currentData().toInt();
}

kv::output::TicketsPerSheet PrintTab::perSheet() const
{
    const int count = m_perSheetCombo->currentData().toInt();
    for (const PerSheetChoice &choice : kPerSheetChoices)
        if (choice.count == count)
            return choice.perSheet;
    // A count with no entry gives Fit, the same as index 0.
    return kv::output::TicketsPerSheet::Fit;
}

PrintTab::LayoutChoices PrintTab::layoutChoices() const
{
    LayoutChoices c;
    c.groupNumbers = m_groupNumberCheck->isChecked();
    c.runningNumbers = m_questionNumberCheck->isChecked();
    c.useTemplate = m_useTemplateCheck->isChecked();
    // Trimmed, so a space typed around the template name does not make the text stale.
    c.templateName = m_templateCombo->currentText().trimmed();
    c.perSheet = perSheet();
    return c;
}

PrintTab::TicketsStamp PrintTab::ticketsStamp() const
{
    const QFileInfo file(QString::fromStdString(m_views.tickets.fileName()));
    if (!file.exists())
        return {};
    // A missing file gives the default stamp; once the file exists, a new size or modification
    // time marks the laid-out text stale.
    return {file.size(), file.lastModified()};
}

void PrintTab::markLaidOut()
{
    // Records what the shown text stands for; layOutIfStale compares every one of these fields.
    m_laidOut = true;
    m_ticketsChanged = false;
    m_laidOutChoices = layoutChoices();
    m_laidOutStamp = ticketsStamp();
}

void PrintTab::ticketsStored()
{
    // Marked even while hidden, so the next layOutIfStale lays out again whatever the stamp says.
    m_ticketsChanged = true;
    if (isVisible())
        layOutIfStale();
}

void PrintTab::layOutIfStale()
{
    // Does nothing while a layout runs, since the progress window lets events such as this signal
    // through, or while no tickets file is open.
    if (m_layoutRunning || !m_views.tickets.isOpen())
        return;
    const bool stale = !m_laidOut || m_ticketsChanged || m_laidOutChoices != layoutChoices() ||
                       m_laidOutStamp != ticketsStamp();
    // Example: after m_groupNumberCheck is ticked, layoutChoices differs from m_laidOutChoices and
    // a layout runs; an empty view is laid out even when nothing is stale.
    if (stale || !kv::output::hasVisibleText(*m_ticketsView->document()))
        layOutTickets();
}

void PrintTab::layOutTickets()
{
    // One layout at a time: the commands stay disabled while it runs, and
    // the progress window lets window events through.
    if (m_layoutRunning)
        return;
    QTextDocument &document = *m_ticketsView->document();
    // Asks only when the user has edited non-empty text; the layout itself and indentChanged both
    // leave the document unmodified.
    if (document.isModified() && kv::output::hasVisibleText(document) &&
        MessageService::show(QStringLiteral("ВНИМАНИЕ"),
                             QStringLiteral("Текст билетов изменён вручную. Заменить его "
                                            "билетами, полученными заново?"),
                             MessageButtons::OkCancel, MessageIcon::Question,
                             window()) != MessageAnswer::Ok) {
        // The user keeps the text: it stands for what is stored now, and
        // showing the tab again does not ask again.
        markLaidOut();
        return;
    }
    m_layoutRunning = true;
    setCommandsEnabled(false);
    // The flag is set and the commands are disabled before the progress window can let events
    // through.
    emit layoutRunning(true);
    {
        WaitCursor busy;
        m_ticketsView->clear();
        m_ticketsView->setLineWrapMode(QTextEdit::NoWrap);

        kv::output::LayoutOptions options;
        options.groupNumbers = m_groupNumberCheck->isChecked();
        options.runningNumbers = m_questionNumberCheck->isChecked();
        options.indent = m_indentSlider->value();
        options.useTemplate = m_useTemplateCheck->isChecked();
        options.templateName = kv::text::toCp1251(m_templateCombo->currentText());
        options.perSheet = perSheet();
        // Indents in screen pixels, so that the area shows what will print.
        options.unitsPerPoint = kv::output::screenUnitsPerPoint();

        // A long layout shows its progress after a second and may be stopped;
        // what was laid out until then stays.
        WorkProgress progress(window(), QStringLiteral("Печать билетов"),
                              QStringLiteral("Получение билетов в текстовом виде..."));
        progress.setDelay(m_progressDelayMs);
        // progress.step's answer is passed back to the layout, which is how the user's stop
        // request reaches it.
        const auto step = [&progress](int done, int total) { return progress.step(done, total); };
        kv::store::Table &groupNames = m_views.groupNames;
        const kv::output::LayoutResult result = kv::output::layOutTickets(
            m_views.tickets, *m_ticketsView->document(), options, sysFolder(),
            [&groupNames](std::int64_t group) {
                // Group numbers are turned into names through m_views.groupNames.
                return kv::base::lookupGroupName(groupNames, group);
            },
            step);
        // Page settings change only when the layout returns them; otherwise those of the last
        // template stay in use for printing and saving.
        if (result.pageSettings)
            m_templatePageSettings = *result.pageSettings;
        // A missing template clears the name before markLaidOut, so the recorded choices already
        // hold the empty name and the next visit is not stale for it.
        if (result.kind == kv::output::LayoutKind::MissingTemplate)
            m_templateCombo->setEditText(QString());
        // Example: asked for 40 while only 25 fitted, the status line reports both numbers.
        if (result.indent < options.indent)
            emit statusReport(
                QStringLiteral("Отступ %1 не помещается на странице: билеты получены с отступом %2")
                    .arg(options.indent)
                    .arg(result.indent));
        // Cleared before markLaidOut so that the fresh text is not taken for a hand edit by the
        // question at the start of the next layout.
        document.setModified(false);
        markLaidOut();

        m_ticketsView->setLineWrapMode(QTextEdit::WidgetWidth);
        m_ticketsView->viewport()->repaint();
    }
    setCommandsEnabled(true);
    emit layoutRunning(false);
    // The flag is cleared last, after the commands are enabled again and listeners are told.
    m_layoutRunning = false;
}

void PrintTab::repaintTickets()
{
    m_ticketsView->viewport()->repaint();
}

void PrintTab::indentChanged()
{
    // Moving the slider is no edit of the text; an indent past the page's
    // right margin is limited, as at layout.
    QTextDocument &document = *m_ticketsView->document();
    // The flag is saved and put back around setStartIndent, so earlier hand edits still count and
    // a slider move alone never brings up the replace question.
    const bool modified = document.isModified();
    const int asked = m_indentSlider->value();
    const int used = kv::output::usableIndent(asked, m_templatePageSettings, perSheet());
    kv::output::setStartIndent(document, used, kv::output::screenUnitsPerPoint());
    document.setModified(modified);
    // Example: if usableIndent turns an asked 60 into 35, the text is shifted by 35 and both
    // numbers go to the status line.
    if (used < asked)
        emit statusReport(QStringLiteral("Отступ %1 не помещается на странице: текст сдвинут на "
                                         "отступ %2")
                              .arg(asked)
                              .arg(used));
}

void PrintTab::listTemplates()
{
    const QString text = m_templateCombo->currentText();
    // clear() empties the edit text along with the items, which is why the typed name is saved
    // first and put back afterwards.
    m_templateCombo->clear();
    for (const QString &name : kv::output::templateNames(sysFolder()))
        m_templateCombo->addItem(name);
    m_templateCombo->setEditText(text);
}

bool PrintTab::hasTicketsFor(const char *purpose)
{
    // Judged by the text shown, not by m_laidOut, so hand-typed text can be printed or saved as
    // well.
    if (kv::output::hasVisibleText(*m_ticketsView->document()))
        return true;
    MessageService::show(QStringLiteral("ВНИМАНИЕ"),
                         QStringLiteral("Нет билетов для %1: сгенерируйте билеты на вкладке "
                                        "«Генерация билетов» и получите их здесь кнопкой "
                                        "«Получить билеты в текстовом виде».")
                             .arg(u(purpose)),
                         MessageButtons::Ok, MessageIcon::Warning, window());
    return false;
}

void PrintTab::reportSaved(const char *whatSaved, const QString &path)
{
    emit statusReport(
        QStringLiteral("%1 в файл %2").arg(u(whatSaved), QDir::toNativeSeparators(path)));
}

void PrintTab::print()
{
    if (!hasTicketsFor("печати"))
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setCollateCopies(true);
    // Cancelling the printer choice returns without a message.
    if (!MessageService::choosePrinter(printer, window()))
        return;
    // An empty document name is set after the printer is chosen, right before printing.
    printer.setDocName(QString());
    QString error;
    bool printed = false;
    {
        WaitCursor busy;
        printed = kv::output::printTickets(*m_ticketsView->document(), printer, perSheet(), &error);
    }
    if (!printed)
        MessageService::show(QStringLiteral("ОШИБКА"),
                             QStringLiteral("Билеты не напечатаны: %1").arg(error),
                             MessageButtons::Ok, MessageIcon::None, window());
}

void PrintTab::preview()
{
    if (!hasTicketsFor("просмотра"))
        return;
    // The pages of the PDF, which are those of the template last used.
    QPrinter printer(QPrinter::HighResolution);
    // The preview pages take the page layout of m_templatePageSettings.
    printer.setPageLayout(kv::output::ticketsPageLayout(m_templatePageSettings));
    printer.setDocName(QString());
    QPrintPreviewDialog dialog(&printer, window());
    dialog.setObjectName(QStringLiteral("printPreviewDialog"));
    dialog.setWindowTitle(QStringLiteral("Предварительный просмотр"));
    // Large enough to read a page, as the main window is.
    dialog.resize(window()->size() * 9 / 10);
    QString error;
    bool refused = false;
    const kv::output::TicketsPerSheet sheet = perSheet();
    // The handler uses locals by reference, and exec() below returns before they go out of scope;
    // once refused is set, later paint requests do nothing.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter *target) {
        if (refused)
            return;
        WaitCursor busy;
        if (!kv::output::printTickets(*m_ticketsView->document(), *target, sheet, &error)) {
            // The pages cannot be made: the dialog closes as soon as it
            // opens, and the reason is shown instead.
            refused = true;
            // Queued, so reject runs from exec's event loop after this handler has returned.
            QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
        }
    });
    dialog.exec();
    // The message waits until the dialog has closed, with the reason kept in error.
    if (refused)
        MessageService::show(QStringLiteral("ОШИБКА"),
                             QStringLiteral("Билеты нельзя показать: %1").arg(error),
                             MessageButtons::Ok, MessageIcon::None, window());
}

QString PrintTab::saveTickets()
{
    if (!hasTicketsFor("сохранения"))
        return {};
    FileDialogRequest request;
    // The last RTF name chosen is offered again.
    request.fileName = m_lastSaveName;
    request.filter = QStringLiteral("Текст в формате RTF (*.rtf )|*.rtf");
    request.defaultSuffix = QStringLiteral("rtf");
    const QString path = MessageService::saveFileName(request, window());
    if (path.isEmpty())
        return {};
    // Recorded before the replace question, so a declined name is still offered next time and
    // becomes the base withSuffix uses for PDF and DOCX.
    m_lastSaveName = path;
    if (QFile::exists(path) &&
        MessageService::show(QStringLiteral("Файл уже существует!"),
                             QStringLiteral("Заменить его новым?"), MessageButtons::OkCancel,
                             MessageIcon::None, window()) != MessageAnswer::Ok)
        return path;
    const kv::output::TicketsPerSheet sheet = perSheet();
    QString error;
    if (kv::output::saveTicketsRtf(*m_ticketsView->document(), m_templatePageSettings, path, sheet,
                                   &error, kv::output::screenUnitsPerPoint()))
        reportSaved("Билеты сохранены", path);
    else if (sheet == kv::output::TicketsPerSheet::Two ||
             sheet == kv::output::TicketsPerSheet::Four)
        // Halves and quarters may fail before the file: the reason says why.
        MessageService::show(
            QStringLiteral("ОШИБКА"),
            QStringLiteral("Файл %1 не сохранён: %2").arg(QDir::toNativeSeparators(path), error),
            MessageButtons::Ok, MessageIcon::None, window());
    else
        MessageService::show(QStringLiteral("ОШИБКА"),
                             QStringLiteral("Файл возможно занят другой программой!"),
                             MessageButtons::Ok, MessageIcon::None, window());
    // The path is returned even after a failed save; it is empty only when there are no tickets or
    // the dialog was cancelled.
    return path;
}

void PrintTab::saveAs()
{
    saveTickets();
}

void PrintTab::saveAndOpen()
{
    const QString path = saveTickets();
    // Only a path that now exists is opened: after a declined replace the old file opens, and a
    // first save that failed opens nothing.
    if (!path.isEmpty() && QFile::exists(path))
        MessageService::openUrl(QUrl::fromLocalFile(path));
}

} // namespace kv::gui
