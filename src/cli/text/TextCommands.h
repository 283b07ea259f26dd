#pragma once
// The commands that lay out or read formatted text (tickets, the examiner's
// sheet, documents read for an import). They need Qt's GUI libraries, so
// they are built apart from the other commands and run by kvirton-cli-text,
// which kvirton-cli starts in its place for them.

#include "cli/Commands.h"

namespace kv::cli {

// Every command with its runner: commands() with the text commands' runners
// filled in.
const std::vector<Command> &allCommands();

int runImportQuestions(Context &);
int runImportGroups(Context &);
int runLayout(Context &);
int runSheet(Context &);

} // namespace kv::cli
