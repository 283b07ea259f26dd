/*
 * Turns the generation options into a GenerationRequest. It starts from the generation tab's
 * stored settings for the folder and overlays each option that was given. Only then does it
 * convert the settings into generation parameters. The seed and the fair draw options bypass the
 * settings and go straight into the request.
 */
#include "GenerationArgs.h"

#include "Args.h"

#include "core/generator/GenerationSettings.h"
#include "platform/text/Cp1251.h"

#include <QString>

namespace kv::cli {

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

GenerationRequest readGenerationRequest(const std::vector<std::string> &arguments,
                                        const QString &folder)
{
    using namespace kv::generator;
    // The first five names are flags without a value; the other six each take a value.
    const Args args(
        arguments,
        {"--allow-repeats", "--allow-group-repeats", "--exact", "--even", "--exclude-stored"},
        {"--tickets", "--questions", "--group-counts", "--order", "--seed", "--apart"});
    if (!args.positional().empty())
        throw UsageError("лишний аргумент " + args.positional()[0]);

    GenerationRequest request;
    // The options change the settings as the controls of the tab would.
    kv::app::ProgramSettings settings = storedSettingsOnTab(folder);
    // Counts are stored as text in the settings, as the tab holds them: --tickets 20 becomes "20".
    if (const auto t = args.number("--tickets"))
        settings.ticketCount = std::to_string(*t);
    if (const auto k = args.number("--questions"))
        settings.questionsPerTicket = std::to_string(*k);
    if (args.has("--allow-repeats"))
        settings.allowRepeats = true;
    if (args.has("--allow-group-repeats"))
        settings.allowGroupRepeats = true;
    if (const auto counts = args.value("--group-counts")) {
        // tickGroupCounts is applied to the settings first; then the typed list is stored as
        // Windows-1251 text.
        tickGroupCounts(settings);
        settings.groupCounts = kv::text::toCp1251(QString::fromStdString(*counts));
    }
    if (const auto order = args.value("--order")) {
        // "number" sets order 0 and "group" sets order 1, and both turn ordering on. "none" only
        // turns ordering off and leaves the stored order value as it was.
        if (*order == "number")
            settings.order = 0, settings.orderQuestions = true;
        else if (*order == "group")
            settings.order = 1, settings.orderQuestions = true;
        else if (*order == "none")
            settings.orderQuestions = false;
        else
            throw UsageError("--order принимает number, group или none");
    }
    // The parameters are derived once, after every settings change; the options read below never
    // pass through the settings.
    request.params = generationParams(settings);
    // The cast keeps the low 32 bits, so --seed 4294967297 gives seed 1.
    if (const auto seed = args.number("--seed"))
        request.seed = std::uint32_t(*seed);

    FairDrawOptions &fair = request.fair;
    // Each flag is read on its own here; any relation between them is left to the fair draw code.
    fair.exact = args.has("--exact");
    fair.even = args.has("--even");
    fair.excludeStored = args.has("--exclude-stored");
    if (const auto percent = args.number("--apart")) {
        // Only the upper bound is checked here; 100 is accepted and 101 is rejected.
        if (*percent > 100)
            throw UsageError("--apart принимает число от 0 до 100");
        // Set only when given; otherwise apartPercent keeps the value from FairDrawOptions.
        fair.apartPercent = int(*percent);
    }
    return request;
}

} // namespace kv::cli
