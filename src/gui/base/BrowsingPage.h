#pragma once
// A browsing page ("Просмотр групп", "Просмотр билетов"): a number field
// with a step control filters the view to one group or one ticket,
// "Показать все" lifts the filter; the list, a navigator that only moves, the
// group name of the current record and its full text, all read-only. The
// group page also counts the questions it shows.

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;

namespace kv::store {
class Table;
}

namespace kv::widgets {
class DBGrid;
class DBNavigator;
class UpDown;
struct GridColumn;
} // namespace kv::widgets

namespace kv::gui {

class BrowsingPage : public QWidget
{
    Q_OBJECT
public:
    struct Setup
    {
        const char *name;          // the page's object name; its controls' names start so
        const char *numberCaption; // "№ группы", "№ билета"
        const char *showAllHint;   // the hint of "Показать все"
        const char *filterField;   // the field the number filters
        bool counts;               // "Всего вопросов показано - N"
        std::vector<kv::widgets::GridColumn> columns;
    };
    BrowsingPage(const Setup &setup, kv::store::Table &view, kv::store::Table &groups,
                 QWidget *parent = nullptr);

    // The tab is shown: the list is read again when the view is open.
    void refreshList();
    // "Удалить запись?" before a delete.
    void setConfirmDelete(bool confirm);

private:
    void applyFilter();
    void showAll();
    void refreshCount();

    kv::store::Table &m_view;
    const char *m_filterField;
    QLineEdit *m_numberEdit = nullptr;
    kv::widgets::UpDown *m_stepper = nullptr;
    QLabel *m_countLabel = nullptr; // null on a page that does not count
    kv::widgets::DBNavigator *m_navigator = nullptr;
};

} // namespace kv::gui
