#include "GenerationArgs.h"

#include "Args.h"

#include "core/app/Settings.h"
#include "platform/dbf/FileLookup.h"
#include "platform/text/Cp1251.h"

#include <QString>

namespace kv::cli {

namespace {

// The parameters as the window holds them after reading the settings file at
// start-up: a ticked per-group box has ticked the group box and chosen the
// order by group, then the stored order is applied last.
kv::generator::GenerationParams paramsFromSettings()
{
    using kv::generator::TicketOrder;
    const std::string file = kv::dbf::resolvePathNoCase(kv::app::kSettingsFile);
    const kv::app::ProgramSettings s = kv::app::LoadSettingsFile(QString::fromStdString(file));
    kv::generator::GenerationParams p;
    p.ticketCountText = s.ticketCount.empty() ? "0" : s.ticketCount;
    p.questionsPerTicketText = s.questionsPerTicket.empty() ? "0" : s.questionsPerTicket;
    p.groupCountsText = s.groupCounts;
    p.allowRepeats = s.allowRepeats;
    p.allowGroupRepeats = s.allowGroupRepeats || s.useGroupCounts;
    p.useGroupCounts = s.useGroupCounts;
    p.orderQuestions = s.orderQuestions;
    p.order = s.order == 0   ? TicketOrder::ByNumber
              : s.order == 1 ? TicketOrder::ByGroup
                             : TicketOrder::None;
    return p;
}

} // namespace

const char *const kGenerationOptionsHelp =
    "  --tickets T              количество билетов (16)\n"
    "  --questions K            количество вопросов в билете (9)\n"
    "  --allow-repeats          разрешить одинаковые вопросы в разных билетах\n"
    "  --allow-group-repeats    разрешить более 1-го вопроса из группы в билете\n"
    "  --group-counts \"2 2 3\"  количество вопросов из каждой группы (через пробел)\n"
    "  --order number|group|none  порядок вопросов в билете (по № п/п)\n"
    "  --seed S                 начальное значение случайных чисел (иначе часы)\n"
    "Справедливое составление (любой из этих ключей включает --exact):\n"
    "  --exact                  составлять без ослабления правил: когда правила\n"
    "                           невыполнимы, билеты не сохраняются\n"
    "  --even                   равномерно: каждый вопрос используется почти\n"
    "                           одинаковое число раз, без лишних повторов\n"
    "  --apart P                не ставить в один билет вопросы, похожие\n"
    "                           на P процентов и более (как анализ совпадения)\n"
    "  --exclude-stored         не брать вопросы из сохранённых билетов\n";

GenerationRequest readGenerationRequest(const std::vector<std::string> &arguments)
{
    using namespace kv::generator;
    const Args args(
        arguments,
        {"--allow-repeats", "--allow-group-repeats", "--exact", "--even", "--exclude-stored"},
        {"--tickets", "--questions", "--group-counts", "--order", "--seed", "--apart"});
    if (!args.positional().empty())
        throw UsageError("лишний аргумент " + args.positional()[0]);

    GenerationRequest request;
    GenerationParams &params = request.params;
    params = paramsFromSettings();
    if (const auto t = args.number("--tickets"))
        params.ticketCountText = std::to_string(*t);
    if (const auto k = args.number("--questions"))
        params.questionsPerTicketText = std::to_string(*k);
    if (args.has("--allow-repeats"))
        params.allowRepeats = true;
    if (args.has("--allow-group-repeats"))
        params.allowGroupRepeats = true;
    if (const auto counts = args.value("--group-counts")) {
        // Ticking the per-group box also ticks the group box and orders by group.
        params.useGroupCounts = true;
        params.allowGroupRepeats = true;
        params.order = TicketOrder::ByGroup;
        params.groupCountsText = kv::text::toCp1251(QString::fromStdString(*counts));
    }
    if (const auto order = args.value("--order")) {
        if (*order == "number")
            params.order = TicketOrder::ByNumber, params.orderQuestions = true;
        else if (*order == "group")
            params.order = TicketOrder::ByGroup, params.orderQuestions = true;
        else if (*order == "none")
            params.orderQuestions = false;
        else
            throw UsageError("--order принимает number, group или none");
    }
    if (const auto seed = args.number("--seed"))
        request.seed = std::uint32_t(*seed);

    FairDrawOptions &fair = request.fair;
    fair.exact = args.has("--exact");
    fair.even = args.has("--even");
    fair.excludeStored = args.has("--exclude-stored");
    if (const auto percent = args.number("--apart")) {
        if (*percent > 100)
            throw UsageError("--apart принимает число от 0 до 100");
        fair.apartPercent = int(*percent);
    }
    return request;
}

} // namespace kv::cli
