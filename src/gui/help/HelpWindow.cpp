/*
 * Puts together the help text from three tables of UTF-8 lines and shows it in a read-only text
 * view that fills the whole dialog. The lines of the template reference are indented with a hyphen
 * and placed between the opening block and the closing block. Each time the window is shown, the
 * caret and the scroll position go back to the top of the text.
 */
#include "HelpWindow.h"

#include <QPalette>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kv::gui {

namespace {

// The reference lines of the template language, each shown after two blanks,
// a hyphen and a blank.
const char *const kTemplateReference[] = {
    "#NBILETA# - метка в начале строки говорит о выводе этой строки перед выводом нового номера "
    "билета (если строка пустая, то после меток ставьте 1 пробел);",
    "#NGRUPPY# - метка в начале строки говорит о выводе этой строки перед выводом нового номера "
    "группы;",
    "#NVOPROSA# - метка в начале строки говорит о выводе этой строки перед выводом нового номера "
    "вопроса;",
    "#&ИМЯ_ПЕРЕМЕННОЙ# - метка в начале строки говорит о выводе этой строки в конце вопроса, "
    "группы или билета;",
    "%NBILETA% - номер билета;",
    "%NGRUPPY% - номер группы;",
    "%NVOPROSA% - номер вопроса;",
    "%NAMEGRUPPA% - название группы;",
    "%VOPRMEMO% - текст вопроса;",
    "%NPOR% - номер вопроса по порядку в базе;",
    "%NVOPROSAGRUPPY% - номер порядковый в одной группе из билета.",
};

// The opening block; its last entry introduces the template variables, so the reference lines must
// follow straight after it.
const char *const kBeforeReference[] = {
    "  Справка по программе",
    "",
    "Программа предназначена для автоматического формирования билетов из списка вопросов.",
    "Вопросы разбиты на группы по какому-либо признаку, например по сложности.",
    "Программа формирует билеты, в которых вопросы одной группы не встречаются в одном билете.",
    "",
    "Изменения в версии 1.3:",
    "- исправлен код для Windows 10, в которой не формировался список файлов шаблонов;",
    "- двойной щелчок по вопросу или группе переводит запись в режим редактирования.",
    "",
    "Изменения в версии 1.2:",
    "- исправлена ошибка в \"Получить билеты в текстовом виде\" при включенном флажке шаблонов.",
    "",
    "Изменения в версии 1.1:",
    "- добавлен флажок \"Задать кол. вопросов в билете из каждой группы (числа через пробел)\" "
    "и поле к нему на вкладке \"Генерация билетов\" для задания определенного количества "
    "вопросов из каждой группы; сумма чисел должна быть равна количеству вопросов в билете;",
    "- установленные флажки и некоторые параметры теперь запоминаются;",
    "- билеты можно печатать через шаблоны (на вкладке \"Печать билетов\" флажок шаблонов и "
    "выпадающий список файлов rtf, хранящихся в папке sys), шаблоны можно редактировать и "
    "создавать в любом редакторе RTF. Переменные (%ПЕРЕМЕННАЯ%), используемые в шаблонах:",
};

// Starts with an empty entry, which leaves a blank paragraph between the reference and this block.
const char *const kAfterReference[] = {
    "",
    "При случайном составлении билетов может получиться так, что в одном билете окажутся "
    "только легкие или только трудные вопросы.",
    "Программа помогает избежать этого.",
    "Она полезна и тогда, когда нужно составить много билетов с большим количеством вопросов "
    "из разных дисциплин.",
    "Для этого вопросы делятся на группы.",
    "Например, экзамен по десяти дисциплинам, в билете не более 5 вопросов: каждая дисциплина "
    "- отдельная группа.",
    "Другой пример: материал разбит на 8 равноценных разделов, и в каждом билете должно быть "
    "три вопроса из разных разделов.",
    "Начиная с версии 1.1 материал можно разбить на 3 раздела разного объема и брать из них 2, "
    "2 и 3 вопроса: для этого задается строка \"2 2 3\", а вопросов в билете 7.",
    "",
    "Порядок работы с программой такой:",
    "1. Составьте список вопросов.",
    "2. Сгруппируйте вопросы: сначала вопросы одной группы, затем пустая строка, затем вопросы "
    "следующей группы.",
    "3. Удалите все текущие вопросы и группы, например пунктом меню \"Настройка\\Удалить все "
    "вопросы и группы\".",
    "4. Загрузите вопросы и названия групп пунктами \"Файл\\Загрузить вопросы…\" и "
    "\"Файл\\Загрузить названия групп…\".",
    "5. Сохраните базу пунктом \"Файл\\Сохранить базу вопросов…\".",
    "6. На вкладке \"Генерация билетов\" задайте количество билетов и количество вопросов в "
    "билете и нажмите \"Генерировать\", затем посмотрите результат на вкладках \"Просмотр "
    "билетов\" и \"Печать билетов\".",
    "7. Снова сохраните базу под своим именем пунктом \"Файл\\Сохранить базу вопросов…\", так "
    "как теперь файл содержит и сгенерированный набор билетов.",
};

} // namespace

// Joins the tables in a fixed order: the opening block as it stands, each reference line behind "
// - ", then the closing block. Adjacent string literals join at compile time, so a sentence split
// over several source lines is still one entry. This gives 17 + 11 + 17 = 45 entries, for example
// "  - %NPOR% - номер вопроса по порядку в базе;".
QStringList HelpWindow::helpLines()
{
    QStringList lines;
    for (const char *line : kBeforeReference)
        lines << QString::fromUtf8(line);
    for (const char *line : kTemplateReference)
        lines << QStringLiteral("  - ") + QString::fromUtf8(line);
    for (const char *line : kAfterReference)
        lines << QString::fromUtf8(line);
    return lines;
}

HelpWindow::HelpWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Справка"));
    resize(713, 499);

    textView = new QTextEdit(this);
    textView->setObjectName(QStringLiteral("textView"));
    textView->setReadOnly(true);
    // Read-only, yet the caret is kept so that it can be put at the start.
    textView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The vertical scroll bar is always shown, so the text width does not change when the text
    // grows past the view's height.
    textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = textView->palette();
    // A fixed white Base and black Text make the text look the same under any system colour
    // scheme.
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    textView->setPalette(palette);
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(20);
    textView->setFont(font);
    // The text is laid out without wrapping here; fillText below switches to wrapping after the
    // text has been set.
    textView->setLineWrapMode(QTextEdit::NoWrap);
    // Joining with newlines makes each entry one paragraph of the document, and an empty entry
    // becomes an empty paragraph.
    textView->setPlainText(helpLines().join(QLatin1Char('\n')));
    auto *layout = new QVBoxLayout(this);
    // With no margins, the text view covers the whole dialog and resizes with it.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(textView);

    fillText();
}

void HelpWindow::fillText()
{
    // Long paragraphs now wrap at the view's width instead of scrolling sideways.
    textView->setLineWrapMode(QTextEdit::WidgetWidth);
}

void HelpWindow::showEvent(QShowEvent *event)
{
    // The base show runs first, and only then is the caret moved, so the scroll position is reset
    // after the view is visible.
    QDialog::showEvent(event);
    moveToStart();
}

void HelpWindow::moveToStart()
{
    // The view keeps the caret from the last time it was shown; moving it to the start and making
    // it visible scrolls back to the top.
    textView->moveCursor(QTextCursor::Start);
    textView->ensureCursorVisible();
}

} // namespace kv::gui
