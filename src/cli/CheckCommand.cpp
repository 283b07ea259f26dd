// check: whether the tickets that generate would draw can keep the rules.
#include "Commands.h"
#include "GenerationArgs.h"

#include "core/generator/FairDrawRun.h"

#include <QDir>

namespace kv::cli {

int runCheck(Context &context)
{
    const GenerationRequest request = readGenerationRequest(context.args, context.folder);
    const kv::generator::FeasibilityReport report = kv::generator::checkGeneration(
        kv::generator::GenerationTables::inFolder(context.folder), request.params, request.fair);
    context.out << report.text << '\n';
    return report.feasible ? kExitOk : kExitFailed;
}

} // namespace kv::cli
