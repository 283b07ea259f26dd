// Ticket generation on a large base: 10,000 questions in 100 groups, 1,000
// tickets of 10 questions, both rules in force, ordered by running number.
// Beside it the floor of its file work: reading the questions' files and
// writing the bytes of the stored tickets, flushed to disk, by plain calls.
#include "core/base/BaseTables.h"
#include "core/generator/GenerationRun.h"
#include "core/generator/RandomSource.h"
#include "core/generator/TicketStore.h"
#include "platform/dbf/FileLookup.h"
#include "platform/dbf/NewTableFile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace kv;
using namespace kv::generator;

// 10,000 questions in 100 groups.
constexpr int kQuestions = 10000;
constexpr int kGroups = 100;

GenerationParams thousandTicketsOfTen()
{
    GenerationParams p;
    p.ticketCountText = "1000";
    p.questionsPerTicketText = "10";
    return p;
}

struct LargeBase
{
    QTemporaryDir dir;
    GenerationTables tables;

    LargeBase()
    {
        // The base tables are created before their paths are taken and the questions table is
        // rewritten.
        base::createMissingBaseTables(dir.path());
        tables = GenerationTables::inFolder(dir.path());
        // All records go through one NewTableFile, ended by commit. Question n is in group (n-1) %
        // 100 + 1, so 101 is in group 1. Its second text adds a second line, and the last two
        // fields are empty.
        dbf::NewTableFile questions(tables.questions, tables.questions, base::questionFields());
        for (int n = 1; n <= kQuestions; ++n) {
            const std::string text = "Вопрос номер " + std::to_string(n) + " о предмете";
            questions.appendRecord({std::int64_t{n},
                                    std::int64_t{(n - 1) % kGroups + 1},
                                    text,
                                    text + "\r\nс пояснением во второй строке",
                                    {},
                                    {}});
        }
        questions.commit();
    }
};

void BM_GenerateInMemory(benchmark::State &state)
{
    LargeBase large;
    // The questions are read once, outside the loop, so only drawing in memory is timed.
    const std::vector<SourceQuestion> questions = kv::base::readQuestions(large.tables.questions);
    const GenerationParams params = thousandTicketsOfTen();
    // Seeded once before the loop: later iterations continue the sequence and draw other tickets,
    // but every run of the program repeats the same series.
    seedRandom(1);
    for (auto _ : state) {
        GenerationResult r = generateTickets(questions, kGroups, params);
        if (!r.ok)
            throw std::runtime_error("generation failed");
        benchmark::DoNotOptimize(r.places.data());
    }
}
BENCHMARK(BM_GenerateInMemory)->Unit(benchmark::kMillisecond);

// Reading the questions, drawing and replacing the tickets table.
void BM_GenerateAndStore(benchmark::State &state)
{
    LargeBase large;
    const GenerationParams params = thousandTicketsOfTen();
    seedRandom(1);
    for (auto _ : state) {
        // Each iteration reads the questions, draws, and replaces the tickets table in the folder.
        // A store that fails throws.
        GenerationResult r = runGeneration(large.tables, params);
        if (!r.stored)
            throw std::runtime_error("generation failed");
        // Holds the last iteration's message count.
        state.counters["messages"] = double(r.messages.size());
    }
}
BENCHMARK(BM_GenerateAndStore)->Unit(benchmark::kMillisecond);

std::string readWhole(const std::string &path)
{
    std::string bytes;
    // O_CLOEXEC keeps the descriptor out of any process started later.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path);
    char chunk[1 << 16];
    // Reads 64 KB pieces until read returns 0 at end of file. A -1 error also ends the loop,
    // leaving what was read so far.
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, std::size_t(n));
    ::close(fd);
    return bytes;
}

void writeWhole(const std::string &path, const std::string &bytes)
{
    // The bytes go to path + ".new", are flushed by fsync and closed, then renamed over path. On
    // POSIX the path then names either the old file or the whole new one.
    const std::string temp = path + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Any failing step throws with the path. A short write counts as a failure, since the whole
    // size is compared.
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(temp.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot write " + path);
}

// The reference: the same bytes read and written with plain calls.
void BM_ReadAndWriteSameBytes(benchmark::State &state)
{
    LargeBase large;
    seedRandom(1);
    // One generation runs first so the tickets table and its memo exist and their bytes can be
    // copied.
    if (!runGeneration(large.tables, thousandTicketsOfTen()).stored)
        throw std::runtime_error("generation failed");
    const std::string ticketMemo = dbf::memoFileNameFor(large.tables.tickets);
    const std::string table = readWhole(large.tables.tickets);
    const std::string memo = readWhole(ticketMemo);
    const std::string questionMemo = dbf::memoFileNameFor(large.tables.questions);
    for (auto _ : state) {
        // Each iteration reads the questions table and memo, then writes the tickets memo and
        // table back. These are the files BM_GenerateAndStore reads and replaces.
        benchmark::DoNotOptimize(readWhole(large.tables.questions).size() +
                                 readWhole(questionMemo).size());
        writeWhole(ticketMemo, memo);
        writeWhole(large.tables.tickets, table);
    }
}
BENCHMARK(BM_ReadAndWriteSameBytes)->Unit(benchmark::kMillisecond);

} // namespace
