#pragma once
// The commands of kvirton-cli. Each command lives in its own file and is
// listed once in Commands.cpp. Commands that lay out or read formatted text
// need Qt's GUI libraries (fonts, text documents); they live in text/, and
// a separate executable runs them so that the other commands start without
// loading those libraries.

#include "Cli.h"

#include <QString>

#include <ostream>
#include <string>
#include <vector>

namespace kv::cli {

struct Context
{
    std::vector<std::string> args; // the command's own arguments
    std::ostream &out;             // UTF-8
    std::ostream &err;             // UTF-8
    bool errIsTerminal = false;    // progress lines may go to `err`
    QString folder{};              // the working folder (holding Sys and Base)
};

struct Command
{
    const char *name;
    const char *synopsis;  // one line: usage of the command
    const char *help;      // what it does, its options
    int (*run)(Context &); // null for a text command in commands()
};

// Every command, in the order of the usage text; the text commands without
// their runners.
const std::vector<Command> &commands();

int runInit(Context &);
int runDump(Context &);
int runGenerate(Context &);
int runCheck(Context &);
int runSimilar(Context &);
int runLoadBase(Context &);
int runSaveBase(Context &);
int runExport(Context &);
int runImport(Context &);

} // namespace kv::cli
