// check: whether the tickets that generate would draw can keep the rules, and
// with per-group counts which groups of the questions have no record (the
// sum of the counts leaves them out).
#include "Commands.h"
#include "GenerationArgs.h"

#include "core/base/GroupRecords.h"
#include "core/generator/FairDrawRun.h"

#include <QDir>

namespace kv::cli {

int runCheck(Context &context)
{
    const GenerationRequest request = readGenerationRequest(context.args, context.folder);
    const kv::generator::FeasibilityReport report = kv::generator::checkGeneration(
        kv::generator::GenerationTables::inFolder(context.folder), request.params, request.fair);
    context.out << report.text << '\n';
    // With per-group counts, the groups whose counts the sum leaves out are
    // named whatever the verdict.
    if (request.params.useGroupCounts) {
        const std::string note =
            kv::base::groupsWithoutRecordNote(kv::base::groupsWithoutRecord(context.folder));
        if (!note.empty())
            context.out << note << '\n';
    }
    return report.feasible ? kExitOk : kExitFailed;
}

} // namespace kv::cli
