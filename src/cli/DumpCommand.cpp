// dump questions|groups|tickets: the records of one table, one per line.
#include "Args.h"
#include "Commands.h"

#include "core/base/BaseRecords.h"
#include "core/base/BaseTables.h"
#include "core/base/Schema.h"
#include "platform/text/Cp1251.h"

#include <array>

namespace kv::cli {
namespace {

// Texts of the base go out in UTF-8, with backslash, TAB, CR and LF inside
// them written as \\, \t, \r and \n.
kv::text::Utf8Writer escapingWriter()
{
    kv::text::Utf8Writer writer;
    writer.replace('\\', "\\\\");
    writer.replace('\t', "\\t");
    writer.replace('\r', "\\r");
    writer.replace('\n', "\\n");
    return writer;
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

    // The lines go out in large writes: a table may hold 10^5 records.
    constexpr std::size_t kFlushAt = 1 << 20;
    std::string buffer;
    const kv::text::Utf8Writer textWriter = escapingWriter();
    std::vector<bool> isText;
    for (const std::string &name : chosen->fields)
        isText.push_back(kv::base::field::isText(name));
    kv::base::readFieldValues(
        kv::base::tablePath(context.folder, chosen->fileName), chosen->fileName, chosen->fields,
        [&](const std::vector<std::string> &values) {
            for (std::size_t i = 0; i < values.size(); ++i) {
                if (i)
                    buffer += '\t';
                if (isText[i])
                    textWriter.append(buffer, values[i]);
                else
                    buffer += values[i];
            }
            buffer += '\n';
            if (buffer.size() >= kFlushAt) {
                context.out.write(buffer.data(), std::streamsize(buffer.size()));
                buffer.clear();
            }
        });
    context.out.write(buffer.data(), std::streamsize(buffer.size()));
    return kExitOk;
}

} // namespace kv::cli
