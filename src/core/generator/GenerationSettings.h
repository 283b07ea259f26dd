#pragma once
// From the generation tab's settings to the parameters of a run, for the
// window and the command line alike: the tab's rules between its controls
// (the per-group counts box, the forced repeats) live here once.

#include "Generator.h"

#include "core/app/Settings.h"

#include <QString>

namespace kv::generator {

// Ticking "per-group counts" (CheckBox6) also ticks "more than one question
// of a group" (CheckBox3) and selects the order by group.
void tickGroupCounts(app::ProgramSettings &settings);

// The controls of the tab once `stored` has been read into them at start-up
// and the tab has been shown: a ticked per-group box has ticked the group
// box (the stored order is applied after it, so it stays); an empty count
// field reads "0".
app::ProgramSettings settingsOnTab(app::ProgramSettings stored);

// The settings stored in the working folder `folder` (Sys/sys.ini in any
// letter case), as the tab holds them after start-up.
app::ProgramSettings storedSettingsOnTab(const QString &folder);

// The parameters of a run for the controls `settings`, as they stand:
// RadioGroup1 0 orders by number, 1 by group, anything else not at all.
GenerationParams generationParams(const app::ProgramSettings &settings);

// A base of `questionCount` questions smaller than the tickets need forces
// repeats, as the count fields of the tab do (unreadable counts change
// nothing).
void applyForcedRepeats(GenerationParams &params, std::int64_t questionCount);

} // namespace kv::generator
