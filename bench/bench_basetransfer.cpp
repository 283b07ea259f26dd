// Loading a base file into the tables and saving the tables into a base
// file, on a base of 100 groups of 1,000 questions of 15 words (the base file
// about 12 MB, the tables about 82 MB with their 512-byte memo blocks), each
// beside its reference: a copy of the base file as cp makes it, and the bytes
// of the tables written, flushed and renamed, or read, by plain system calls.

#include "core/base/BaseTables.h"
#include "core/base/Schema.h"
#include "core/basefile/BaseFile.h"
#include "core/basefile/BaseText.h"
#include "core/basefile/BaseTransfer.h"
#include "platform/text/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <random>

#include <fcntl.h>
#include <unistd.h>

using namespace kv::basefile;

namespace {

constexpr int kGroups = 100;
constexpr int kPerGroup = 1000;
constexpr int kWords = 15;

BaseData makeBase()
{
    std::mt19937 random(7);
    const QString letters = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщыьэюя");
    std::vector<std::string> words;
    for (int i = 0; i < 5000; ++i) {
        QString word;
        for (int n = 3 + static_cast<int>(random() % 8); n > 0; --n)
            word += letters[static_cast<qsizetype>(random() % letters.size())];
        words.push_back(kv::text::toCp1251(word));
    }
    BaseData base;
    for (int g = 1; g <= kGroups; ++g) {
        base.groups.push_back({g, kv::text::toCp1251(QStringLiteral("Группа %1").arg(g))});
        for (int i = 0; i < kPerGroup; ++i) {
            std::string text;
            for (int w = 0; w < kWords; ++w)
                text += (w ? " " : "") + words[random() % words.size()];
            text += '?';
            base.questions.push_back(
                {static_cast<std::int64_t>(base.questions.size()) + 1, g, std::move(text)});
        }
    }
    return base;
}

struct Scratch
{
    QTemporaryDir dir;
    QString folder;     // a working folder holding the base
    QString baseFile;   // the base's file
    std::string tables; // Voprosy.DBF and .DBT, one after the other
    std::size_t tableSize = 0;
};

Scratch &scratch()
{
    static Scratch made = [] {
        Scratch s;
        s.folder = s.dir.filePath(QStringLiteral("work"));
        kv::base::createMissingBaseTables(s.folder);
        const BaseData base = makeBase();
        s.baseFile = s.dir.filePath(QStringLiteral("base.txb"));
        replaceFile(s.baseFile, writeBaseText(base), nullptr);
        replaceBaseTables(s.folder, base, nullptr);
        std::string table, memo;
        readWholeFile(
            QString::fromStdString(kv::base::tablePath(s.folder, kv::base::kQuestionsFile)), table,
            nullptr);
        readWholeFile(QString::fromStdString(kv::base::tablePath(s.folder, "Sys/Voprosy.DBT")),
                      memo, nullptr);
        s.tableSize = table.size();
        s.tables = table + memo;
        return s;
    }();
    return made;
}

std::string scratchPath(const char *name)
{
    return QFile::encodeName(scratch().dir.filePath(QString::fromLatin1(name))).toStdString();
}

void setBytes(benchmark::State &state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}

std::size_t baseFileSize()
{
    return static_cast<std::size_t>(QFile(scratch().baseFile).size());
}

void LoadBase(benchmark::State &state)
{
    Scratch &s = scratch();
    for (auto _ : state) {
        QString error;
        if (!loadBaseFile(s.folder, s.baseFile, &error))
            state.SkipWithError(error.toStdString().c_str());
    }
    setBytes(state, baseFileSize());
}

void SaveBase(benchmark::State &state)
{
    Scratch &s = scratch();
    const QString path = QString::fromStdString(scratchPath("saved.txb"));
    for (auto _ : state) {
        QString error;
        if (!saveBaseFile(s.folder, path, &error))
            state.SkipWithError(error.toStdString().c_str());
    }
    setBytes(state, baseFileSize());
}

// The base file copied as cp copies it: read and written in 128 KB pieces.
void Plain_CopyBaseFile(benchmark::State &state)
{
    const QByteArray from = QFile::encodeName(scratch().baseFile);
    const std::string to = scratchPath("copy.txb");
    std::vector<char> buffer(128 * 1024);
    for (auto _ : state) {
        const int in = ::open(from.constData(), O_RDONLY);
        const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (ssize_t n; (n = ::read(in, buffer.data(), buffer.size())) > 0;)
            benchmark::DoNotOptimize(::write(out, buffer.data(), static_cast<std::size_t>(n)));
        ::close(in);
        ::close(out);
    }
    setBytes(state, baseFileSize());
}

// What load-base cannot spare: the questions table's bytes written to new
// files in 1 MB pieces, flushed to disk and renamed over the old files.
void Plain_WriteTables(benchmark::State &state)
{
    const Scratch &s = scratch();
    const std::array<std::string, 2> names{scratchPath("plain.dbf"), scratchPath("plain.dbt")};
    const std::array<std::string_view, 2> parts{std::string_view(s.tables).substr(0, s.tableSize),
                                                std::string_view(s.tables).substr(s.tableSize)};
    for (auto _ : state) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string temp = names[i] + ".new";
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            for (std::size_t at = 0; at < parts[i].size(); at += 1 << 20) {
                const std::string_view piece = parts[i].substr(at, 1 << 20);
                benchmark::DoNotOptimize(::write(fd, piece.data(), piece.size()));
            }
            ::fsync(fd);
            ::close(fd);
            ::rename(temp.c_str(), names[i].c_str());
        }
    }
    setBytes(state, baseFileSize());
}

// What save-base cannot spare: the questions table's bytes read.
void Plain_ReadTables(benchmark::State &state)
{
    const Scratch &s = scratch();
    const std::array<std::string, 2> names{kv::base::tablePath(s.folder, kv::base::kQuestionsFile),
                                           kv::base::tablePath(s.folder, "Sys/Voprosy.DBT")};
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        for (const auto &name : names) {
            const int fd = ::open(name.c_str(), O_RDONLY);
            for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
                benchmark::DoNotOptimize(buffer.data());
            ::close(fd);
        }
    }
    setBytes(state, baseFileSize());
}

} // namespace

BENCHMARK(LoadBase)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveBase)->Unit(benchmark::kMillisecond);
BENCHMARK(Plain_CopyBaseFile)->Unit(benchmark::kMillisecond);
BENCHMARK(Plain_WriteTables)->Unit(benchmark::kMillisecond);
BENCHMARK(Plain_ReadTables)->Unit(benchmark::kMillisecond);
