// Exchange and documents: 100,000 questions exported to and imported from
// Moodle XML and GIFT through the tables of a working folder, question texts
// of N characters that open many references and tags and close none turned
// into plain text (the time grows as N, not as its square).
#include "core/base/BaseTables.h"
#include "core/basefile/BaseTransfer.h"
#include "core/exchange/GiftFormat.h"
#include "core/exchange/HtmlText.h"
#include "core/exchange/MoodleXml.h"
#include "core/exchange/QuestionSet.h"
#include "platform/store/Table.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// sampleBase spreads the questions over kGroups groups and puts kPerTicket questions in each
// ticket.
constexpr int kQuestions = 100000;
constexpr int kGroups = 100;
constexpr int kPerTicket = 5;

QGuiApplication &application()
{
    // argc and argv must outlive the application, hence static. QGuiApplication keeps a reference
    // to argc.
    static int argc = 1;
    static char name[] = "bench_exchange";
    static char *argv[] = {name, nullptr};
    // With overwrite 0, offscreen is set only when the environment names no platform, so a
    // caller's choice wins. It must come before construction, which reads it.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Built on the first call; every later call returns the same object.
    static QGuiApplication app(argc, argv);
    return app;
}

// "Вопрос N" and a second line, about 120 characters, in 100 named groups;
// tickets of 5 questions each.
kv::basefile::BaseData sampleBase(int questions, int tickets)
{
    kv::basefile::BaseData base;
    for (int g = 1; g <= kGroups; ++g)
        base.groups.push_back({g, "\xD0\xE0\xE7\xE4\xE5\xEB " + std::to_string(g)}); // Раздел
    for (int i = 1; i <= questions; ++i) {
        // Each text is a word and the number, then ": {a} = b ~ c # d\r\n" with braces, '=', '~'
        // and '#', which GIFT uses as markup. resize pads it with 'x' or cuts it to 120 bytes.
        std::string text = "\xC2\xEE\xEF\xF0\xEE\xF1 " + std::to_string(i) + // Вопрос
                           ": {a} = b ~ c # d\r\n";
        text.resize(120, 'x');
        // Groups are dealt round-robin: question 1 goes to group 1, 100 to group 100, 101 to group
        // 1.
        base.questions.push_back({i, 1 + (i - 1) % kGroups, text});
    }
    for (int t = 1; t <= tickets; ++t)
        for (int k = 1; k <= kPerTicket; ++k) {
            // Ticket t takes questions (t-1)*5+1 to t*5, so tickets must not exceed questions / 5
            // for base.questions[q-1] to stay in range.
            const int q = (t - 1) * kPerTicket + k;
            base.tickets.push_back(
                {t, k, q, 1 + (q - 1) % kGroups, base.questions[q - 1].fullText});
        }
    return base;
}

struct Folder
{
    QTemporaryDir dir;
    explicit Folder(const kv::basefile::BaseData &base)
    {
        // Makes sure the application exists before any table is created or replaced.
        application();
        kv::base::createMissingBaseTables(dir.path());
        QString error;
        // A failed replace aborts the whole program rather than timing an empty folder.
        if (!kv::basefile::replaceBaseTables(dir.path(), base, &error))
            std::abort();
    }
};

void exportQuestions(benchmark::State &state, bool xml)
{
    // The folder is filled once. Each iteration reads the tables back, converts them and writes
    // the export, so all three are timed.
    Folder folder(sampleBase(kQuestions, 0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        kv::basefile::BaseData base;
        kv::basefile::collectBaseData(folder.dir.path(), base, nullptr);
        const auto set = kv::exchange::questionsOfBase(base);
        const QByteArray out =
            xml ? kv::exchange::writeMoodleXml(set) : kv::exchange::writeGift(set);
        // Only the last iteration's size is kept and reported as the "bytes" counter.
        bytes = std::size_t(out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = double(bytes);
}

void importQuestions(benchmark::State &state, bool xml)
{
    application();
    // The file to import is made once, outside the loop, by the writer of the same format.
    const auto set = kv::exchange::questionsOfBase(sampleBase(kQuestions, 0));
    const QByteArray file = xml ? kv::exchange::writeMoodleXml(set) : kv::exchange::writeGift(set);
    for (auto _ : state) {
        // Timing is paused while each iteration gets a fresh empty folder and opened tables, so no
        // import adds to an earlier one. Only reading and adding are timed.
        state.PauseTiming();
        auto folder = std::make_unique<Folder>(kv::basefile::BaseData{});
        kv::store::Table groups, questions;
        groups.setFileName(kv::base::tablePath(folder->dir.path(), kv::base::kGroupsFile));
        questions.setFileName(kv::base::tablePath(folder->dir.path(), kv::base::kQuestionsFile));
        groups.open();
        questions.open();
        state.ResumeTiming();
        const auto read = xml ? kv::exchange::readMoodleXml(file, QStringLiteral("bench"))
                              : kv::exchange::readGift(file, QStringLiteral("bench"));
        const auto result = kv::exchange::addToBase(groups, questions, read);
        // Any count but 100,000 aborts, so a partial import cannot pass as a fast one.
        if (result.questions != kQuestions)
            std::abort();
        state.PauseTiming();
        // The tables are closed before reset deletes the temporary folder beneath them.
        groups.close();
        questions.close();
        folder.reset();
        state.ResumeTiming();
    }
}

void BM_ExportMoodleXml(benchmark::State &state)
{
    exportQuestions(state, true);
}
void BM_ExportGift(benchmark::State &state)
{
    exportQuestions(state, false);
}
void BM_ImportMoodleXml(benchmark::State &state)
{
    importQuestions(state, true);
}
void BM_ImportGift(benchmark::State &state)
{
    importQuestions(state, false);
}

// N characters: '&' and '<' with letters between them and no ';' or '>'.
void BM_HtmlTextUnclosed(benchmark::State &state)
{
    // Each 8-character "&amp <b " holds an '&' and a '<' with no ';' or '>' after them. A range of
    // 200,000 gives 25,000 repeats, 200,000 characters.
    const QString html = QStringLiteral("&amp <b ").repeated(state.range(0) / 8);
    for (auto _ : state) {
        const QString text = kv::exchange::htmlToText(html);
        benchmark::DoNotOptimize(text.constData());
    }
    // With Complexity(oN) below, the library fits the measured times against this N.
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_ExportMoodleXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportGift)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportMoodleXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportGift)->Unit(benchmark::kMillisecond);
// Each length doubles the last, so linear time shows as each figure doubling.
BENCHMARK(BM_HtmlTextUnclosed)
    ->Arg(200000)
    ->Arg(400000)
    ->Arg(800000)
    ->Arg(1600000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
