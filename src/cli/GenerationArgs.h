#pragma once
// The options that generate and check share: the generation tab's parameters
// (unset ones from Sys/sys.ini of `folder`), the fair draw's options and the seed.

#include "core/generator/FairDraw.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::cli {

struct GenerationRequest
{
    kv::generator::GenerationParams params;
    kv::generator::FairDrawOptions fair;
    std::optional<std::uint32_t> seed;
};

// Throws UsageError for an unknown option, a missing value or a bad one.
GenerationRequest readGenerationRequest(const std::vector<std::string> &args,
                                        const QString &folder);

// The options as the help texts list them.
extern const char *const kGenerationOptionsHelp;

} // namespace kv::cli
