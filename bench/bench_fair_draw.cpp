// The fair draw on a large base: 10,000 questions in 100 groups, 1,000
// tickets of 10 with exact and evened draws (and 2,000 tickets, where every
// question is used twice); similar questions kept apart on 5,000 questions,
// the similarity pairs computed once per draw.
#include "core/analysis/Similarity.h"
#include "core/generator/FairDraw.h"
#include "core/generator/RandomSource.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using namespace kv::generator;

// Exactly 20 words: base() picks one by index % 20, so the count must stay 20.
const char *const kVocabulary[] = {"закон", "сила",    "масса",    "тело",    "скорость",
                                   "время", "энергия", "работа",   "импульс", "заряд",
                                   "поле",  "ток",     "волна",    "частота", "давление",
                                   "объём", "газ",     "жидкость", "свет",    "линза"};

std::vector<SourceQuestion> base(int questions, int groups)
{
    std::vector<SourceQuestion> qs;
    // A fixed linear congruential step seeded 12345 gives the same texts on every run. The word is
    // chosen from the high bits, mix >> 16.
    std::uint32_t mix = 12345;
    for (int n = 1; n <= questions; ++n) {
        std::string text = "Вопрос";
        for (int w = 0; w < 6; ++w) {
            mix = mix * 1103515245u + 12345u;
            text += std::string(" ") + kVocabulary[(mix >> 16) % 20];
        }
        // Question n goes to group (n-1) % groups + 1, and its two texts are the same string.
        qs.push_back({n, (n - 1) % groups + 1, text, text});
    }
    return qs;
}

GenerationParams params(int tickets, int perTicket, bool repeats)
{
    GenerationParams p;
    p.ticketCountText = std::to_string(tickets);
    p.questionsPerTicketText = std::to_string(perTicket);
    p.allowRepeats = repeats;
    return p;
}

void drawOnce(const FairDrawPlan &plan, const GenerationParams &p, const FairDrawOptions &o)
{
    // Reseeded before every draw, so each iteration uses the same random sequence and times the
    // same work.
    seedRandom(1);
    const GenerationResult r = drawFairly(plan, p, o);
    // A failed draw throws and ends the benchmark rather than timing a failure.
    if (!r.ok)
        throw std::runtime_error("the fair draw failed");
    benchmark::DoNotOptimize(r.places.data());
}

void BM_CheckFeasibility(benchmark::State &state)
{
    const FairDrawSource source{base(10000, 100), 100, {}};
    const GenerationParams p = params(1000, 10, false);
    // Each iteration builds a plan and checks it. Nothing is drawn.
    for (auto _ : state)
        benchmark::DoNotOptimize(checkFairDraw(planFairDraw(source, p, {}), {}).feasible);
}
BENCHMARK(BM_CheckFeasibility)->Unit(benchmark::kMillisecond);

void BM_ExactEvenDraw(benchmark::State &state)
{
    const FairDrawSource source{base(10000, 100), 100, {}};
    const auto tickets = int(state.range(0));
    const GenerationParams p = params(tickets, 10, true);
    const FairDrawOptions o{true, true, {}, false};
    // The plan is made once, outside the loop, so only drawing is timed.
    const FairDrawPlan plan = planFairDraw(source, p, o);
    for (auto _ : state)
        drawOnce(plan, p, o);
}
BENCHMARK(BM_ExactEvenDraw)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ApartDraw(benchmark::State &state)
{
    const FairDrawSource source{base(5000, 100), 100, {}};
    const GenerationParams p = params(500, 10, false);
    // The 70 here is also passed to findSimilarPairs below, so the counter and the draw use one
    // threshold.
    const FairDrawOptions o{true, true, 70, false};
    const FairDrawPlan plan = planFairDraw(source, p, o);
    std::vector<kv::analysis::AnalysisQuestion> texts;
    for (const SourceQuestion &q : source.questions)
        texts.push_back({*q.runningNumber, *q.text});
    // The pairs are counted once, outside the timed loop, and reported as a counter of how many
    // pairs the base holds at that threshold.
    state.counters["similar_pairs"] = double(kv::analysis::findSimilarPairs(texts, 70).size());
    for (auto _ : state)
        drawOnce(plan, p, o);
}
BENCHMARK(BM_ApartDraw)->Unit(benchmark::kMillisecond);

} // namespace
