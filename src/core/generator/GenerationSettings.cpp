/*
 * Turns the generation tab's settings into a run's parameters and keeps the rules between the
 * tab's controls in one place. settingsOnTab rebuilds the controls as start-up leaves them.
 * generationParams maps them to GenerationParams, and applyForcedRepeats adjusts the repeats flag
 * for the size of the base.
 */
#include "GenerationSettings.h"

#include "CountRules.h"

#include "core/base/BaseTables.h"
#include "platform/dbf/FileLookup.h"

#include <QFile>

namespace kv::generator {

void tickGroupCounts(app::ProgramSettings &settings)
{
    settings.useGroupCounts = true;
    settings.allowGroupRepeats = true;
    // Order 1 is the order by group, as generationParams maps it.
    settings.order = 1;
}

app::ProgramSettings settingsOnTab(app::ProgramSettings stored)
{
    if (stored.useGroupCounts) {
        // tickGroupCounts overwrites the order with 1, so the stored order is kept and put back
        // after it.
        const int order = stored.order;
        tickGroupCounts(stored);
        stored.order = order;
    }
    stored.ticketCount = normaliseCountText(stored.ticketCount);
    stored.questionsPerTicket = normaliseCountText(stored.questionsPerTicket);
    return stored;
}

app::ProgramSettings storedSettingsOnTab(const QString &folder)
{
    return settingsOnTab(app::loadSettingsFile(app::settingsFilePath(folder)));
}

GenerationParams generationParams(const app::ProgramSettings &settings)
{
    GenerationParams p;
    p.ticketCountText = settings.ticketCount;
    p.questionsPerTicketText = settings.questionsPerTicket;
    p.groupCountsText = settings.groupCounts;
    p.allowRepeats = settings.allowRepeats;
    p.allowGroupRepeats = settings.allowGroupRepeats;
    p.useGroupCounts = settings.useGroupCounts;
    p.orderQuestions = settings.orderQuestions;
    // Any stored value other than 0 or 1 means no ordering.
    p.order = settings.order == 0   ? TicketOrder::ByNumber
              : settings.order == 1 ? TicketOrder::ByGroup
                                    : TicketOrder::None;
    return p;
}

void applyForcedRepeats(GenerationParams &params, std::int64_t questionCount)
{
    // The counts are weighed against the base's size; when they cannot be read, allowRepeats stays
    // as given.
    const CountState counts =
        evaluateCounts(params.ticketCountText, params.questionsPerTicketText, questionCount);
    if (counts.readable)
        params.allowRepeats =
            repeatsBoxAfterCountChange(params.allowRepeats, counts.repeatsForced).checked;
}

} // namespace kv::generator
