#pragma once
// kvirton-cli: the program's jobs on a working folder without a window, on
// the same core as the window. Exit status: 0 done, 1 the job failed (reason
// on stderr), 2 usage error.

#include <ostream>
#include <string>
#include <vector>

namespace kv::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct Command;

// What both executables of the command line set up first: a file-size limit
// is a write error like a full disk (reported by the write that meets it,
// not a signal that ends the program mid-write), and Qt's remark that a
// display-less run has no session folders stays off the terminal.
void prepareProcess();

// Runs one command line (without the program name) with the runners of
// `commands`. Texts go to `out` and `err` in UTF-8. Changes the current
// folder when -C is given. When `errIsTerminal`, long jobs show their
// progress on `err` (a line rewritten in place, cleared at the end).
int run(const std::vector<Command> &commands, const std::vector<std::string> &args,
        std::ostream &out, std::ostream &err, bool errIsTerminal = false);

// Whether the command of a command line (without the program name) lays
// out or reads formatted text, which needs fonts and so a GUI application
// and the text part of the command line; the other commands run under a
// core application.
bool laysOutText(const std::vector<std::string> &args);

} // namespace kv::cli
