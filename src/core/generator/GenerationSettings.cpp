#include "GenerationSettings.h"

#include "CountRules.h"

#include "core/base/BaseTables.h"
#include "platform/dbf/FileLookup.h"

#include <QFile>

namespace kv::generator {

void tickGroupCounts(app::ProgramSettings &settings)
{
    settings.CheckBox6 = true;
    settings.CheckBox3 = true;
    settings.RadioGroup1 = 1;
}

app::ProgramSettings settingsOnTab(app::ProgramSettings stored)
{
    if (stored.CheckBox6) {
        const int order = stored.RadioGroup1;
        tickGroupCounts(stored);
        stored.RadioGroup1 = order;
    }
    stored.EditKB = NormaliseCountText(stored.EditKB);
    stored.EditKVB = NormaliseCountText(stored.EditKVB);
    return stored;
}

app::ProgramSettings storedSettingsOnTab(const QString &folder)
{
    return settingsOnTab(app::LoadSettingsFile(app::settingsFilePath(folder)));
}

GenerationParams generationParams(const app::ProgramSettings &settings)
{
    GenerationParams p;
    p.ticketCountText = settings.EditKB;
    p.questionsPerTicketText = settings.EditKVB;
    p.groupCountsText = settings.EditKV;
    p.allowRepeats = settings.CheckBox1;
    p.allowGroupRepeats = settings.CheckBox3;
    p.useGroupCounts = settings.CheckBox6;
    p.orderQuestions = settings.CheckBox2;
    p.order = settings.RadioGroup1 == 0   ? TicketOrder::ByNumber
              : settings.RadioGroup1 == 1 ? TicketOrder::ByGroup
                                          : TicketOrder::None;
    return p;
}

void applyForcedRepeats(GenerationParams &params, std::int64_t questionCount)
{
    const CountState counts =
        EvaluateCounts(params.ticketCountText, params.questionsPerTicketText, questionCount);
    if (counts.readable)
        params.allowRepeats =
            RepeatsBoxAfterCountChange(params.allowRepeats, counts.repeatsForced).checked;
}

} // namespace kv::generator
