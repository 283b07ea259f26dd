// Similarity analysis over bases of 5,000, 20,000 and 100,000 questions of
// about fifteen words (12.5 M, 200 M and 5,000 M pairs) at 70 %: the analysis
// that compares only the pairs that can reach the percentage, beside the
// same listing made the plain way at 5,000, splitting both texts again for
// every pair; and the listing of every pair (--percent 0) of 5,000 questions,
// streamed block by block.
#include "core/analysis/Similarity.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>

using namespace kv::analysis;

namespace {

constexpr int kPercent = 70;

// Russian-looking words: a few hundred stems with endings, so that many
// words share their beginnings and earn partial scores.
std::vector<AnalysisQuestion> makeBase(int count)
{
    std::mt19937 rng(20240501);
    auto letter = [&] { return char(0xE0 + rng() % 32); }; // а..я
    std::vector<std::string> stems;
    for (int i = 0; i < 400; ++i) {
        std::string s;
        const int len = 3 + int(rng() % 5);
        for (int k = 0; k < len; ++k)
            s += letter();
        stems.push_back(s);
    }
    const std::vector<std::string> endings = {
        "", "\xE0", "\xEE", "\xFB", "\xE0\xEC\xE8", "\xEE\xE2", "\xE5\xE9", "\xE8\xFF"};
    std::vector<AnalysisQuestion> base;
    for (int q = 0; q < count; ++q) {
        std::string text;
        const int words = 12 + int(rng() % 7);
        for (int w = 0; w < words; ++w) {
            if (w > 0)
                text += (rng() % 10 == 0) ? ", " : " ";
            std::string word = stems[rng() % stems.size()] + endings[rng() % endings.size()];
            if (w == 0)
                word[0] = char(static_cast<unsigned char>(word[0]) - 32); // capital
            text += word;
        }
        text += "?";
        base.push_back({q + 1, text});
    }
    // A few near-copies, so that the listing is not empty.
    for (int q = 0; q + 1 < count; q += 97)
        base[q + 1].text = base[q].text + " \xE8";
    return base;
}

const std::vector<AnalysisQuestion> &base(int count = 5000)
{
    static std::map<int, std::vector<AnalysisQuestion>> bases;
    auto it = bases.find(count);
    if (it == bases.end())
        it = bases.emplace(count, makeBase(count)).first;
    return it->second;
}

// Every pair compared from the texts, as the window once did it.
std::vector<std::string> splitEveryPair(const std::vector<AnalysisQuestion> &qs, int percent)
{
    std::vector<std::string> lines;
    for (std::size_t j = 0; j < qs.size(); ++j) {
        bool listed = false;
        for (std::size_t k = j + 1; k < qs.size(); ++k) {
            if (!questionsSimilar(qs[j].text, qs[k].text, percent))
                continue;
            if (!listed)
                appendListingEntry(lines, qs[j].runningNumber, qs[j].text);
            listed = true;
            appendListingEntry(lines, qs[k].runningNumber, qs[k].text);
        }
        if (listed)
            lines.emplace_back();
    }
    return lines;
}

void BM_Similar(benchmark::State &state)
{
    const auto &qs = base(int(state.range(0)));
    std::size_t lines = 0;
    for (auto _ : state) {
        AnalysisResult r = analyseSimilarity(qs, kPercent);
        lines = r.lines.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["pairs"] = double(qs.size()) * double(qs.size() - 1) / 2;
    state.counters["lines"] = double(lines);
}

// Every pair listed, block by block, as the command line prints it: only
// the block at hand is held.
void BM_EveryPairStreamed(benchmark::State &state)
{
    const auto &qs = base();
    std::size_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        findSimilarQuestions(qs, 0, [&](std::size_t, const std::vector<std::size_t> &later) {
            lines += later.size() + 2;
        });
    }
    state.counters["lines"] = double(lines);
}

void BM_WordsSplitPerPair(benchmark::State &state)
{
    const auto &qs = base();
    std::vector<std::string> r;
    for (auto _ : state) {
        r = splitEveryPair(qs, kPercent);
        benchmark::DoNotOptimize(r);
    }
    state.counters["pairs"] = double(qs.size()) * double(qs.size() - 1) / 2;
    state.counters["lines"] = double(r.size());
    if (r != analyseSimilarity(qs, kPercent).lines)
        state.SkipWithError("the two ways list different pairs");
}

} // namespace

BENCHMARK(BM_Similar)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_EveryPairStreamed)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WordsSplitPerPair)->Unit(benchmark::kMillisecond)->Iterations(1);
