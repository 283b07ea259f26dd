/*
 * Completes the shared command list for the text executable. Each command without a runner gets
 * one from the map by name, and the list is built once on the first call. A command with neither a
 * runner nor a map entry throws logic_error.
 */
#include "TextCommands.h"

#include <map>
#include <stdexcept>
#include <string>

namespace kv::cli {

const std::vector<Command> &allCommands()
{
    static const std::vector<Command> list = [] {
        const std::map<std::string, int (*)(Context &)> runners = {
            {"import-questions", runImportQuestions},
            {"import-groups", runImportGroups},
            {"layout", runLayout},
            {"sheet", runSheet},
        };
        std::vector<Command> all = commands();
        for (Command &command : all) {
            if (command.run)
                continue;
            const auto runner = runners.find(command.name);
            if (runner == runners.end())
                throw std::logic_error(std::string("no runner for ") + command.name);
            command.run = runner->second;
        }
        return all;
    }();
    return list;
}

} // namespace kv::cli
