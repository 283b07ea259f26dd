// Whole kvirton-cli processes on a department's base: 100,000 questions of
// about 15 words in 100 groups (and 10,000 of them for drawing tickets),
// each beside its reference, a plain copy or read of the same bytes. Every
// figure includes the process's start, as a user meets it.
#include "core/basefile/BaseText.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// environ is the process's own environment, declared so that posix_spawnp can pass it to each
// child unchanged. That gives every command the same PATH and locale as the benchmark.
extern char **environ;

namespace {

// Runs a program with its output thrown away; false when it fails.
bool runProgram(const std::vector<std::string> &args)
{
    // The file actions reopen descriptors 1 and 2 on /dev/null in the child before it runs. A
    // command's output therefore costs no terminal writes and does not mix into the benchmark's
    // table. Standard input is inherited as it is.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH when argv[0] has no slash, which is how "cat" and "cp" are found
    // below. A nonzero return means no child was started.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // True only when all of these hold: the spawn worked, waitpid reaped this child, the child
    // ended by exit rather than by a signal, and the exit code was 0.
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool cli(const std::string &folder, std::vector<std::string> args)
{
    // Puts the executable and "-C folder" in front, so cli(path, {"init"}) runs KV_CLI_EXECUTABLE
    // -C path init. args is taken by value, so the caller's vector is left as it was.
    args.insert(args.begin(), {KV_CLI_EXECUTABLE, "-C", folder});
    return runProgram(args);
}

// A base of `perGroup` questions in each of 100 groups, each question 15
// words drawn from 5,000 Russian-looking words of 3 to 10 letters.
std::string baseText(int perGroup)
{
    // The fixed seed 7 gives the same words and questions on every run, so figures from different
    // runs measure the same base.
    std::mt19937 random(7);
    std::vector<std::string> words(5000);
    for (std::string &w : words) {
        // 3 plus a value from 0 to 7 gives words of 3 to 10 letters.
        const int length = 3 + int(random() % 8);
        for (int i = 0; i < length; ++i)
            w += char(0xE0 + random() % 32); // а..я
    }
    kv::basefile::BaseData base;
    for (int g = 1; g <= 100; ++g) {
        base.groups.push_back({g, "\xC3\xF0\xF3\xEF\xEF\xE0 " + std::to_string(g)}); // Группа
        for (int i = 0; i < perGroup; ++i) {
            std::string text;
            for (int k = 0; k < 15; ++k)
                text += (k ? " " : "") + words[random() % words.size()];
            // Numbers run from 1 upward in insertion order. Group g holds numbers (g-1)*perGroup+1
            // to g*perGroup, so with perGroup 1000 the last of 100,000 is in group 100.
            base.questions.push_back({std::int64_t(base.questions.size() + 1), g, text + '?'});
        }
    }
    return kv::basefile::writeBaseText(base);
}

// A working folder holding the base, and the base file it was loaded from.
struct Folder
{
    QTemporaryDir dir;
    // Members are initialised in declaration order, so dir exists before path and baseFile are
    // taken from it. Moving these fields above dir would read a directory not yet made.
    std::string path = dir.path().toStdString();
    std::string baseFile = path + "/base.txb";
    bool ready = false;

    explicit Folder(int perGroup)
    {
        QFile file(QString::fromStdString(baseFile));
        // ready is false when the file cannot be opened or when nothing was written. The && below
        // then skips the commands.
        ready = file.open(QIODevice::WriteOnly) &&
                file.write(QByteArray::fromStdString(baseText(perGroup))) > 0;
        file.close();
        // The folder is initialised and then filled from the file just written, so the timed
        // commands start on tables that already hold the base.
        ready = ready && cli(path, {"init"}) && cli(path, {"load-base", baseFile, "--no-backup"});
    }
};

Folder &bigBase()
{
    // A function-local static is built on first use, outside every timed loop, and shared by all
    // the benchmarks that call this.
    static Folder folder(1000);
    return folder;
}

Folder &drawingBase()
{
    // A second folder with 100 questions a group, 10,000 in all, kept apart from the big one.
    static Folder folder(100);
    return folder;
}

void runEach(benchmark::State &state, const std::vector<std::string> &args)
{
    // Each iteration is one whole process from start to exit. A failing command marks the
    // benchmark with an error instead of ending the run.
    for (auto _ : state)
        if (!runProgram(args))
            state.SkipWithError("the command failed");
}

void BM_StartOnAnEmptyBase(benchmark::State &state)
{
    // static keeps one empty folder across repetitions. init runs each time the function is
    // entered, before the timed loop.
    static QTemporaryDir empty;
    const std::string path = empty.path().toStdString();
    if (!cli(path, {"init"}))
        state.SkipWithError("init failed");
    runEach(state, {KV_CLI_EXECUTABLE, "-C", path, "dump", "groups"});
}
BENCHMARK(BM_StartOnAnEmptyBase)->Unit(benchmark::kMillisecond);

void BM_DumpQuestions(benchmark::State &state)
{
    Folder &f = bigBase();
    runEach(state, {KV_CLI_EXECUTABLE, "-C", f.path, "dump", "questions"});
}
BENCHMARK(BM_DumpQuestions)->Unit(benchmark::kMillisecond);

void BM_CatOfTheQuestionTables(benchmark::State &state)
{
    Folder &f = bigBase();
    // The reference reads the same two table files with cat, whose output also goes to /dev/null.
    runEach(state, {"cat", f.path + "/Sys/Voprosy.DBF", f.path + "/Sys/Voprosy.DBT"});
}
BENCHMARK(BM_CatOfTheQuestionTables)->Unit(benchmark::kMillisecond);

void BM_LoadBase(benchmark::State &state)
{
    Folder &f = bigBase();
    // The base file is loaded again into the folder it already fills, with --no-backup passed on
    // every run.
    runEach(state, {KV_CLI_EXECUTABLE, "-C", f.path, "load-base", f.baseFile, "--no-backup"});
}
BENCHMARK(BM_LoadBase)->Unit(benchmark::kMillisecond);

void BM_SaveBase(benchmark::State &state)
{
    Folder &f = bigBase();
    // Every iteration writes the same target file, with --force passed each time.
    runEach(state,
            {KV_CLI_EXECUTABLE, "-C", f.path, "save-base", f.path + "/saved.txb", "--force"});
}
BENCHMARK(BM_SaveBase)->Unit(benchmark::kMillisecond);

void BM_CopyOfTheBaseFile(benchmark::State &state)
{
    Folder &f = bigBase();
    runEach(state, {"cp", f.baseFile, f.path + "/copy.txb"});
}
BENCHMARK(BM_CopyOfTheBaseFile)->Unit(benchmark::kMillisecond);

void BM_Generate1000TicketsOf10(benchmark::State &state)
{
    Folder &f = drawingBase();
    // The arguments are the same on every iteration, seed included, so each run asks for the same
    // draw.
    runEach(state, {KV_CLI_EXECUTABLE, "-C", f.path, "generate", "--tickets", "1000", "--questions",
                    "10", "--seed", "5"});
}
BENCHMARK(BM_Generate1000TicketsOf10)->Unit(benchmark::kMillisecond);

} // namespace
