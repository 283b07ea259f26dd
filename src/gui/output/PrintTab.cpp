#include "PrintTab.h"
#include "gui/WidgetHelpers.h"

#include "core/app/Settings.h"
#include "core/base/GroupLookup.h"
#include "core/base/Schema.h"
#include "core/output/TicketFile.h"
#include "core/output/TicketLayout.h"
#include "gui/MessageService.h"
#include "gui/WorkProgress.h"
#include "gui/base/BaseViews.h"
#include "gui/base/ViewsSetAside.h"
#include "platform/text/Cp1251.h"
#include "widgets/DropDownComboBox.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPrinter>
#include <QPushButton>
#include <QSlider>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace kv::gui {

PrintTab::PrintTab(BaseViews &views, QWidget *parent) : QWidget(parent), m_views(views)
{
    setObjectName(QStringLiteral("printTab"));
    auto *layout = new QVBoxLayout(this);

    auto *options = new QGridLayout;
    auto *layOut =
        named(new QPushButton(u("Получить билеты в текстовом виде"), this), "layOutButton");
    connect(layOut, &QPushButton::clicked, this, &PrintTab::layOutTickets);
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
    options->addWidget(m_templateCombo, 3, 0, 1, 2);
    m_indentSlider = named(new QSlider(Qt::Horizontal, this), "indentSlider");
    m_indentSlider->setRange(0, 80);
    m_indentSlider->setValue(0);
    m_indentSlider->setTickPosition(QSlider::TicksAbove);
    m_indentSlider->setToolTip(u("Отступ"));
    options->addWidget(m_indentSlider, 4, 0, 1, 2);
    options->setColumnStretch(2, 1);
    layout->addLayout(options);

    m_ticketsView = named(new QTextEdit(this), "ticketsView");
    m_ticketsView->setLineWrapMode(QTextEdit::NoWrap);
    m_ticketsView->setTabChangesFocus(false);
    m_ticketsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_ticketsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_ticketsView->setFont(kv::output::outputFont());
    layout->addWidget(m_ticketsView, 1);

    auto *buttons = new QHBoxLayout;
    const auto command = [this, buttons](const char *name, const char *caption,
                                         void (PrintTab::*slot)()) {
        auto *b = named(new QPushButton(u(caption), this), name);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        m_commands.append(b);
    };
    command("printButton", "Печатать", &PrintTab::print);
    command("saveAsButton", "Сохранить в файл", &PrintTab::saveAs);
    command("saveAndOpenButton", "Сохранить и открыть", &PrintTab::saveAndOpen);
    command("savePdfButton", "Сохранить PDF…", &PrintTab::savePdf);
    command("saveDocxButton", "Сохранить DOCX…", &PrintTab::saveDocx);
    command("sheetButton", "Ведомость билетов…", &PrintTab::saveExaminerSheet);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(m_indentSlider, &QSlider::valueChanged, this, &PrintTab::indentChanged);
    connect(m_templateCombo, &kv::widgets::DropDownComboBox::dropDown, this,
            &PrintTab::listTemplates);
}

QString PrintTab::sysFolder() const
{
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
}

void PrintTab::writeSettings(kv::app::ProgramSettings &s) const
{
    s.templateName = kv::text::toCp1251(m_templateCombo->currentText());
    s.questionNumbers = m_questionNumberCheck->isChecked();
    s.groupNumbers = m_groupNumberCheck->isChecked();
    s.useTemplate = m_useTemplateCheck->isChecked();
}

void PrintTab::layOutTickets()
{
    // One layout at a time: the commands stay disabled while it runs, and
    // the progress window lets window events through.
    if (m_layoutRunning)
        return;
    m_layoutRunning = true;
    setCommandsEnabled(false);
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
        // Indents in screen pixels, so that the area shows what will print.
        options.unitsPerPoint = kv::output::screenUnitsPerPoint();

        // A long layout shows its progress after a second and may be stopped;
        // what was laid out until then stays.
        WorkProgress progress(window(), QStringLiteral("Печать билетов"),
                              QStringLiteral("Получение билетов в текстовом виде..."));
        progress.setDelay(m_progressDelayMs);
        const auto step = [&progress](int done, int total) { return progress.step(done, total); };
        kv::store::Table &groupNames = m_views.groupNames;
        const kv::output::LayoutResult result = kv::output::layOutTickets(
            m_views.tickets, *m_ticketsView->document(), options, sysFolder(),
            [&groupNames](std::int64_t group) {
                return kv::base::lookupGroupName(groupNames, group);
            },
            step);
        if (result.pageSettings)
            m_templatePageSettings = *result.pageSettings;
        if (result.kind == kv::output::LayoutKind::MissingTemplate)
            m_templateCombo->setEditText(QString());

        m_ticketsView->setLineWrapMode(QTextEdit::WidgetWidth);
        m_ticketsView->viewport()->repaint();
    }
    setCommandsEnabled(true);
    emit layoutRunning(false);
    m_layoutRunning = false;
}

void PrintTab::repaintTickets()
{
    m_ticketsView->viewport()->repaint();
}

void PrintTab::indentChanged()
{
    kv::output::setStartIndent(*m_ticketsView->document(), m_indentSlider->value(),
                               kv::output::screenUnitsPerPoint());
}

void PrintTab::listTemplates()
{
    const QString text = m_templateCombo->currentText();
    m_templateCombo->clear();
    for (const QString &name : kv::output::templateNames(sysFolder()))
        m_templateCombo->addItem(name);
    m_templateCombo->setEditText(text);
}

void PrintTab::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setCollateCopies(true);
    if (!MessageService::choosePrinter(printer, window()))
        return;
    printer.setDocName(QString());
    WaitCursor busy;
    kv::output::printTickets(*m_ticketsView->document(), printer);
}

QString PrintTab::saveTickets()
{
    FileDialogRequest request;
    request.fileName = m_lastSaveName;
    request.filter = QStringLiteral("Текст в формате RTF (*.rtf )|*.rtf");
    request.defaultSuffix = QStringLiteral("rtf");
    const QString path = MessageService::saveFileName(request, window());
    if (path.isEmpty())
        return {};
    m_lastSaveName = path;
    if (QFile::exists(path) &&
        MessageService::show(QStringLiteral("Файл уже существует!"),
                             QStringLiteral("Заменить его новым?"), MessageButtons::OkCancel,
                             MessageIcon::None, window()) != MessageAnswer::Ok)
        return path;
    if (!kv::output::saveTicketsRtf(*m_ticketsView->document(), m_templatePageSettings, path,
                                    nullptr, kv::output::screenUnitsPerPoint()))
        MessageService::show(QStringLiteral("ОШИБКА"),
                             QStringLiteral("Файл возможно занят другой программой!"),
                             MessageButtons::Ok, MessageIcon::None, window());
    return path;
}

void PrintTab::saveAs()
{
    saveTickets();
}

void PrintTab::saveAndOpen()
{
    const QString path = saveTickets();
    if (!path.isEmpty() && QFile::exists(path))
        MessageService::openUrl(QUrl::fromLocalFile(path));
}

} // namespace kv::gui
