/*
 * Reads the three tables into a fair draw's source, then either only checks the draw or runs it
 * and stores the tickets, and sums up any generation in one line. A table that cannot be read, or
 * a plan that cannot be made, is caught as std::exception. The check turns it into a report that
 * is not feasible, and the run turns it into a message, so neither lets the exception out. The run
 * writes the tickets table only after drawFairly returns ok.
 */
#include "FairDrawRun.h"

#include "TicketStore.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace kv::generator {

namespace {

// Gives the exception's text the error title and the general error wording, so the message also
// says the old tickets were kept.
GenerationMessage readFailure(const std::exception &e)
{
    return {kTitleError, generalError(e.what())};
}

} // namespace

FairDrawSource readFairDrawSource(const GenerationTables &tables, const GenerationParams &params,
                                  const FairDrawOptions &options)
{
    FairDrawSource source;
    source.questions = kv::base::readQuestions(tables.questions);
    // Without per-group counts the group table is not opened and groupCount stays 0.
    if (params.useGroupCounts)
        source.groupCount = kv::base::countRecords(tables.groups);
    // The tickets table has the question fields of the questions table.
    if (options.excludeStored)
        source.stored = kv::base::readQuestions(tables.tickets);
    return source;
}

FeasibilityReport checkGeneration(const GenerationTables &tables, const GenerationParams &params,
                                  const FairDrawOptions &options)
{
    try {
        const FairDrawSource source = readFairDrawSource(tables, params, options);
        return checkFairDraw(planFairDraw(source, params, options), options);
    } catch (const std::exception &e) {
        // A default report is not feasible and has zero counts, so only its text tells why.
        FeasibilityReport failed;
        failed.text = readFailure(e).text;
        return failed;
    }
}

FairGenerationResult runFairGeneration(const GenerationTables &tables,
                                       const GenerationParams &params,
                                       const FairDrawOptions &options,
                                       const GenerationCallbacks &callbacks)
{
    FairGenerationResult run;
    GenerationResult &result = run.result;
    // Every failure after reading goes through here, so ok, the message list and the callback
    // always agree.
    auto report = [&](const GenerationMessage &message) {
        result.ok = false;
        result.messages.push_back(message);
        if (callbacks.showMessage)
            callbacks.showMessage(message);
    };
    FairDrawPlan plan;
    try {
        // Only reading and planning are guarded here; drawFairly reports its own failures in the
        // result it returns.
        plan = planFairDraw(readFairDrawSource(tables, params, options), params, options);
    } catch (const std::exception &e) {
        report(readFailure(e));
        return run;
    }
    // Set before drawing, so the caller has the pool size for the summary even when the draw
    // fails.
    run.pool = plan.pool.size();
    result = drawFairly(plan, params, options, callbacks);
    // A failed draw returns before storeTickets, so the stored ticket set is untouched.
    if (!result.ok)
        return run;
    try {
        storeTickets(tables.tickets, result.places);
        result.stored = true;
    } catch (const std::exception &e) {
        // A failed store leaves the drawn places in the result but turns ok false, and stored
        // stays false.
        report(readFailure(e));
    }
    return run;
}

std::string generationSummary(const GenerationResult &result, std::size_t pool, std::uint32_t seed)
{
    // The uses of each question: runs of equal numbers once sorted.
    std::vector<std::int32_t> numbers;
    numbers.reserve(result.places.size());
    for (const TicketPlace &place : result.places)
        numbers.push_back(place.runningNumber);
    // Sorting puts equal running numbers together, so each run's length is that question's number
    // of uses; e.g. 3,5,5,7 gives runs 1,2,1: distinct 3, most 2, least 1.
    std::sort(numbers.begin(), numbers.end());
    std::size_t distinct = 0;
    int most = 0, least = 0;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t end = i + 1;
        while (end < numbers.size() && numbers[end] == numbers[i])
            ++end;
        const int uses = int(end - i);
        // The first run seeds both most and least, so an empty ticket set leaves them both 0.
        most = distinct == 0 ? uses : std::max(most, uses);
        least = distinct == 0 ? uses : std::min(least, uses);
        ++distinct;
        i = end;
    }
    // Fewer distinct questions than the pool means some question was never used; e.g. pool 120 and
    // distinct 118 give fewest 0.
    const int fewest = distinct < pool ? 0 : least;
    const int relaxations = int(result.relaxedRepeats) + int(result.relaxedGroups);
    return "Билетов " + std::to_string(result.tickets) + " по " +
           countedNoun(result.questionsPerTicket, "вопросу", "вопроса", "вопросов") + " (мест " +
           std::to_string(result.places.size()) + "); разных вопросов " + std::to_string(distinct) +
           "; вопрос использован от " + std::to_string(fewest) + " до " +
           countedNoun(most, "раза", "раз", "раз") + "; ослаблений правил " +
           std::to_string(relaxations) + "; начальное число " + std::to_string(seed);
}

} // namespace kv::generator
