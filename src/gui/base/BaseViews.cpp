/*
 * Gives each view an object name and the table file it reads. groupQuestions shares its file with
 * questions, and groupNames shares its file with groups, so each of those two files backs two
 * views.
 */
#include "BaseViews.h"

#include "core/base/BaseTables.h"

namespace kv::gui {

BaseViews::BaseViews()
{
    questions.setObjectName(QStringLiteral("questions"));
    questions.setFileName(kv::base::kQuestionsFile);
    groups.setObjectName(QStringLiteral("groups"));
    groups.setFileName(kv::base::kGroupsFile);
    tickets.setObjectName(QStringLiteral("tickets"));
    tickets.setFileName(kv::base::kTicketsFile);
    // Filtering starts switched on with an empty condition; the browsing page sets its own
    // condition when its number field changes.
    tickets.setFilter("");
    tickets.setFiltered(true);
    groupQuestions.setObjectName(QStringLiteral("groupQuestions"));
    groupQuestions.setFileName(kv::base::kQuestionsFile);
    groupQuestions.setFilter("");
    groupQuestions.setFiltered(true);
    groupNames.setObjectName(QStringLiteral("groupNames"));
    groupNames.setFileName(kv::base::kGroupsFile);
    groupNames.setReadOnly(true);
    groupNames.setFilter("");
    groupNames.setFiltered(true);
}

} // namespace kv::gui
