#pragma once
// The fair draw over the tables, for the generation tab and the command line:
// the check before drawing, the draw that stores its tickets only when every
// rule was kept, and the one-line summary of any generation.

#include "FairDraw.h"
#include "GenerationRun.h"

#include <cstdint>
#include <string>

namespace kv::generator {

// The tables read into a fair draw's source: the questions, the number of
// groups (for per-group counts) and, for `excludeStored`, the questions of
// the stored tickets. Throws store::StoreError naming the file.
FairDrawSource readFairDrawSource(const GenerationTables &tables, const GenerationParams &params,
                                  const FairDrawOptions &options);

// The check for the tables as they are; a table that cannot be read gives a
// report that is not feasible and names it.
FeasibilityReport checkGeneration(const GenerationTables &tables, const GenerationParams &params,
                                  const FairDrawOptions &options);

struct FairGenerationResult
{
    GenerationResult result; // ok and stored exactly when the tickets were replaced
    std::size_t pool = 0;    // questions the draw could use
};

// Reads, draws fairly and, when every ticket was drawn, replaces the stored
// ticket set. The tickets table must not be open in any view meanwhile.
FairGenerationResult runFairGeneration(const GenerationTables &tables,
                                       const GenerationParams &params,
                                       const FairDrawOptions &options,
                                       const GenerationCallbacks &callbacks = {});

// After a generation: tickets, places, distinct questions used, the most and
// fewest uses of a question among the `pool` questions the draw could use
// (0 when one was never used), the relaxations made and the seed, e.g.
// "Билетов 16 по 9 вопросов (мест 144); разных вопросов 120; вопрос
// использован от 1 до 2 раз; ослаблений правил 0; начальное число 1234".
std::string generationSummary(const GenerationResult &result, std::size_t pool, std::uint32_t seed);

} // namespace kv::generator
