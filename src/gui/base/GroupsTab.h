#pragma once
// The "Группы" tab: the list of groups, its navigator, the group's number and
// its name. A new group takes the number after the last group's. The same
// numbering serves groups added through the read-only lookup view of the
// group names.

#include "RecordEditingTab.h"

#include <cstdint>

namespace kv::widgets {
class DBEdit;
class DBMemo;
} // namespace kv::widgets

namespace kv::gui {

class BaseViews;

class GroupsTab : public RecordEditingTab
{
    Q_OBJECT
public:
    GroupsTab(BaseViews &views, QWidget *parent = nullptr);

protected:
    void lockEditors(bool locked) override;
    void saveEdit() override;
    QWidget *textEditor() const override;

private:
    kv::store::Table &m_groups;
    kv::widgets::DBEdit *m_numberEdit = nullptr;
    kv::widgets::DBMemo *m_nameEdit = nullptr;
    // The number of the group being inserted, between its two steps.
    std::int64_t m_newNumber = 0;
};

} // namespace kv::gui
