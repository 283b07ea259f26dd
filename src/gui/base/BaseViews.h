#pragma once
// The window's five views of the base in the working folder: the questions
// and the groups for editing, the tickets and the questions of one group for
// browsing (both filtered by their browsing page), and a read-only view of
// the groups for looking up group names. The main window owns them and hands
// each tab and window the views it works on.

#include "platform/store/Table.h"

#include <array>

namespace kv::gui {

class BaseViews
{
public:
    BaseViews();
    BaseViews(const BaseViews &) = delete;
    BaseViews &operator=(const BaseViews &) = delete;

    kv::store::Table questions;
    kv::store::Table groups;
    kv::store::Table tickets;
    kv::store::Table groupQuestions;
    kv::store::Table groupNames;

    // The views opened at start-up, in their order.
    std::array<kv::store::Table *, 4> openedAtStartUp()
    {
        return {&questions, &groups, &tickets, &groupQuestions};
    }
    // Every view, in the order they are closed at the end.
    std::array<kv::store::Table *, 5> all()
    {
        return {&questions, &groups, &groupNames, &tickets, &groupQuestions};
    }
};

} // namespace kv::gui
