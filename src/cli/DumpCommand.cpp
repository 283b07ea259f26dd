// dump questions|groups|tickets: the records of one table, one per line.
#include "Args.h"
#include "Commands.h"

#include "core/base/BaseRecords.h"
#include "core/base/BaseTables.h"
#include "core/base/Schema.h"
#include "platform/text/Cp1251.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace kv::cli {
namespace {

// Texts of the base go out in UTF-8, with backslash, TAB, CR and LF inside
// them written as \\, \t, \r and \n, and any other control character (ESC
// from a damaged table would steer the terminal) as \xNN.
kv::text::Utf8Writer escapingWriter()
{
    kv::text::Utf8Writer writer;
    writer.escapeControls("\t\r\n");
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

    // The lines are made in one block and go out in large writes: a table
    // may hold 10^5 records. A record's line needs at most the writer's
    // longest text a byte of its values, a separator after each, and the
    // writer's spare.
    constexpr std::size_t kFlushAt = 1 << 20;
    std::string block(2 * kFlushAt, '\0');
    std::size_t used = 0;
    auto flush = [&] {
        context.out.write(block.data(), std::streamsize(used));
        used = 0;
    };
    const kv::text::Utf8Writer textWriter = escapingWriter();
    std::vector<bool> isText;
    for (const std::string &name : chosen->fields)
        isText.push_back(kv::base::field::isText(name));
    kv::base::readFieldValues(kv::base::tablePath(context.folder, chosen->fileName),
                              chosen->fileName, chosen->fields,
                              [&](const std::vector<std::string> &values) {
                                  std::size_t room = kv::text::Utf8Writer::kSpare;
                                  for (const std::string &value : values)
                                      room += kv::text::Utf8Writer::kMaxText * value.size() + 1;
                                  if (used + room > block.size()) {
                                      flush();
                                      if (room > block.size())
                                          block.resize(room);
                                  }
                                  char *at = block.data() + used;
                                  for (std::size_t i = 0; i < values.size(); ++i) {
                                      if (i)
                                          *at++ = '\t';
                                      if (isText[i]) {
                                          at = textWriter.write(at, values[i]);
                                      } else {
                                          std::memcpy(at, values[i].data(), values[i].size());
                                          at += values[i].size();
                                      }
                                  }
                                  *at++ = '\n';
                                  used = std::size_t(at - block.data());
                                  if (used >= kFlushAt)
                                      flush();
                              });
    flush();
    return kExitOk;
}

} // namespace kv::cli
