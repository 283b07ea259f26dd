/*
 * Runs the program's own draw end to end: it reads the questions and, for per-group counts, the
 * number of groups, then draws and stores the tickets. A read failure returns before any drawing.
 * A store failure turns the result not ok, and finishGeneration then clears the boxes the draw
 * checked.
 */
#include "GenerationRun.h"

#include "TicketStore.h"

#include "core/base/BaseTables.h"

#include <exception>
#include <utility>

namespace kv::generator {

namespace {

void report(GenerationResult &result, const GenerationCallbacks &callbacks,
            const GenerationMessage &message)
{
    result.messages.push_back(message);
    if (callbacks.showMessage)
        callbacks.showMessage(message);
}

} // namespace

GenerationTables GenerationTables::inFolder(const QString &folder)
{
    // The paths follow the struct's field order: questions, groups, tickets.
    return {base::tablePath(folder, base::kQuestionsFile),
            base::tablePath(folder, base::kGroupsFile),
            base::tablePath(folder, base::kTicketsFile)};
}

GenerationResult runGeneration(const GenerationTables &tables, const GenerationParams &params,
                               const GenerationCallbacks &callbacks)
{
    std::vector<SourceQuestion> questions;
    int groupCount = 0;
    try {
        questions = kv::base::readQuestions(tables.questions);
        if (params.useGroupCounts)
            groupCount = kv::base::countRecords(tables.groups);
    } catch (const std::exception &e) {
        GenerationResult failed;
        report(failed, callbacks, {kTitleError, generalError(e.what())});
        return failed;
    }

    // The questions are moved in, so each question's texts move into the first place that takes
    // them.
    GenerationResult result = generateTickets(std::move(questions), groupCount, params, callbacks);
    if (!result.ok)
        return result; // the boxes are already back
    try {
        storeTickets(tables.tickets, result.places);
        result.stored = true;
    } catch (const std::exception &e) {
        result.ok = false;
        report(result, callbacks, {kTitleError, generalError(e.what())});
    }
    // Runs after the store whether or not the store succeeded.
    finishGeneration(result, callbacks);
    return result;
}

} // namespace kv::generator
