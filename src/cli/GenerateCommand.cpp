// generate: draws and stores a ticket set as the generation tab does.
#include "Commands.h"
#include "GenerationArgs.h"
#include "Progress.h"

#include "core/base/BaseRecords.h"
#include "core/generator/CountRules.h"
#include "core/generator/FairDrawRun.h"
#include "core/generator/GenerationRun.h"
#include "core/generator/GenerationSettings.h"
#include "core/generator/RandomSource.h"

#include <QDir>

#include <ctime>
#include <string_view>

namespace kv::cli {

int runGenerate(Context &context)
{
    using namespace kv::generator;
    const GenerationRequest request = readGenerationRequest(context.args, context.folder);
    GenerationParams params = request.params;
    const std::uint32_t seed = request.seed.value_or(std::uint32_t(std::time(nullptr)));
    seedRandom(seed);

    const GenerationTables tables = GenerationTables::inFolder(context.folder);
    // A base smaller than the tickets need forces repeats, as the count
    // fields of the tab do.
    const int questionCount = kv::base::countRecords(tables.questions);
    applyForcedRepeats(params, questionCount);

    TerminalProgress progress(context.err, context.errIsTerminal, "Генерация билетов");
    GenerationCallbacks callbacks;
    callbacks.progress = [&](int done, int total) {
        progress.update(std::uint64_t(done), std::uint64_t(total));
        return true;
    };
    callbacks.showMessage = [&](const GenerationMessage &m) {
        progress.clear();
        // One line for each message: its lines run on as sentences.
        std::string line;
        for (const char c : m.text) {
            if (c == '\r')
                continue;
            if (c == '\n') {
                if (!line.empty() &&
                    std::string_view(".:!?").find(line.back()) == std::string_view::npos)
                    line += '.';
                line += ' ';
            } else {
                line += c;
            }
        }
        context.err << line << '\n';
    };
    GenerationResult result;
    std::size_t pool = 0;
    if (request.fair.any()) {
        FairGenerationResult fair = runFairGeneration(tables, params, request.fair, callbacks);
        result = std::move(fair.result);
        pool = fair.pool;
    } else {
        result = runGeneration(tables, params, callbacks);
        pool = std::size_t(questionCount); // the command holds the base: no one changed it
    }
    progress.clear();
    if (!result.stored)
        return kExitFailed;
    context.err << generationSummary(result, pool, seed) << '\n';
    context.out << "Билетов: " << result.tickets
                << ", вопросов в билете: " << result.questionsPerTicket << "\n";
    return kExitOk;
}

} // namespace kv::cli
