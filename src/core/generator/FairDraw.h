#pragma once
// The fair draw, an option beside the program's own draw: it keeps every rule
// whenever the rules can be kept (Feasibility.h) and otherwise draws nothing,
// it can spread the uses of the questions evenly, keep similar questions out
// of one ticket and leave out the questions of the stored tickets.
//
// Places are filled one by one, each with a question chosen at random among
// those whose choice leaves the rest of the draw feasible (a max-flow bound
// over groups x tickets kept up to date as places are filled), so the draw
// never paints itself into a corner and every valid ticket set can come out.
// The random numbers come from the process-wide source (RandomSource.h), so a
// seed repeats a draw.

#include "Feasibility.h"
#include "Generator.h"

#include <optional>
#include <string>
#include <vector>

namespace kv::generator {

struct FairDrawOptions
{
    bool exact = false;              // keep every rule or store nothing
    bool even = false;               // every question used floor or ceil of T*K/N times
    std::optional<int> apartPercent; // no two questions similar at this percentage in a ticket
    bool excludeStored = false;      // leave out the questions of the stored tickets

    // Any of them asks for the fair draw; each implies `exact`.
    bool any() const { return exact || even || apartPercent.has_value() || excludeStored; }
};

// What a fair draw starts from besides the parameters.
struct FairDrawSource
{
    std::vector<SourceQuestion> questions; // the base, in the table's natural order
    int groupCount = 0;                    // group records (for the per-group counts)
    std::vector<SourceQuestion> stored;    // questions of the stored tickets (excludeStored)
};

// A prepared draw.
struct FairDrawPlan
{
    std::optional<GenerationMessage> error; // parameters that cannot be read: nothing more is set
    std::vector<TicketPlace> questions;     // the whole base
    std::vector<std::size_t> pool;          // the questions that may be drawn
    std::vector<std::int64_t> capOfPool;    // for each pool entry: its group's cap per ticket
    DrawShape shape;
};

FairDrawPlan planFairDraw(const FairDrawSource &source, const GenerationParams &params,
                          const FairDrawOptions &options);

// The verdict of the plan; a plan with an error is not feasible and its
// report is the error's text.
FeasibilityReport checkFairDraw(const FairDrawPlan &plan, const FairDrawOptions &options);

// The draw itself. `result.ok` when every ticket was drawn (ordered when the
// parameters ask for it); otherwise the result's one message says why (the
// report of checkFairDraw, the pairs of similar questions that could not be
// kept apart, or the stop). Shows no relaxation message and relaxes nothing.
GenerationResult drawFairly(const FairDrawPlan &plan, const GenerationParams &params,
                            const FairDrawOptions &options,
                            const GenerationCallbacks &callbacks = {});

} // namespace kv::generator
