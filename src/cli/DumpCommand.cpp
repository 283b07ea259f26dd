// dump questions|groups|tickets: the records of one table, one per line.
#include "Args.h"
#include "Commands.h"

#include "core/base/BaseRecords.h"
#include "core/base/BaseTables.h"
#include "core/base/Schema.h"

#include <array>

namespace kv::cli {
namespace {

// Backslash, TAB, CR and LF inside a text become \\, \t, \r and \n.
std::string escapeField(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

struct DumpedTable
{
    const char *what;
    const char *fileName;
    std::vector<std::string> fields;
};

} // namespace

int runDump(Context &context)
{
    const Args args(context.args, {}, {});
    if (args.positional().size() != 1)
        throw UsageError("укажите одну таблицу: questions, groups или tickets");
    const std::array<DumpedTable, 3> tables = {{
        {"questions",
         kv::base::kQuestionsFile,
         {kv::base::field::kRunningNumber, kv::base::field::kGroup, kv::base::field::kQuestionLine,
          kv::base::field::kQuestionText}},
        {"groups", kv::base::kGroupsFile, {kv::base::field::kGroup, kv::base::field::kGroupName}},
        {"tickets",
         kv::base::kTicketsFile,
         {kv::base::field::kTicket, kv::base::field::kPlace, kv::base::field::kRunningNumber,
          kv::base::field::kGroup, kv::base::field::kQuestionLine, kv::base::field::kQuestionText}},
    }};
    const DumpedTable *chosen = nullptr;
    for (const DumpedTable &s : tables)
        if (args.positional()[0] == s.what)
            chosen = &s;
    if (!chosen)
        throw UsageError("неизвестная таблица " + args.positional()[0] +
                         " (questions, groups или tickets)");

    kv::base::readFieldValues(kv::base::tablePath(context.folder, chosen->fileName),
                              chosen->fileName, chosen->fields,
                              [&](const std::vector<std::string> &values) {
                                  std::string line;
                                  for (std::size_t i = 0; i < values.size(); ++i) {
                                      if (i)
                                          line += '\t';
                                      line += kv::base::field::isText(chosen->fields[i])
                                                  ? escapeField(toUtf8(values[i]))
                                                  : values[i];
                                  }
                                  context.out << line << '\n';
                              });
    return kExitOk;
}

} // namespace kv::cli
