// Importing a list of 100,000 questions into the questions view of the main
// window (its insert steps run for every record), and renumbering them.
#include "core/base/BaseTables.h"
#include "core/import/Imports.h"
#include "gui/MessageService.h"
#include "gui/app/MainWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

using kv::gui::MainWindow;

// 100,000 question lines, with a blank line after every 1,000.
constexpr int kQuestions = 100000;

QApplication &application()
{
    static int argc = 1;
    static char name[] = "bench_import";
    static char *argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Built once. argc and argv are static because they must outlive it.
    static QApplication app(argc, argv);
    return app;
}

std::vector<std::string> questionList()
{
    std::vector<std::string> lines;
    for (int i = 1; i <= kQuestions; ++i) {
        std::string line = "\xC2\xEE\xEF\xF0\xEE\xF1 " + std::to_string(i) + " ";
        // Each line is padded with 'x' or cut to 200 bytes.
        line.resize(200, 'x');
        lines.push_back(line);
        if (i % 1000 == 0)
            lines.push_back(""); // a new group every 1,000 questions
    }
    return lines;
}

// The window on a fresh working folder, made current while it lives.
struct Window
{
    QTemporaryDir dir;
    // Taken while the member is initialised, before the constructor body changes the current
    // folder, and restored in the destructor.
    QString previous = QDir::currentPath();
    std::unique_ptr<MainWindow> form;
    Window()
    {
        application();
        kv::base::createMissingBaseTables(dir.path());
        // Set before the window is made, so the window is built with the fresh folder as current.
        QDir::setCurrent(dir.path());
        form = std::make_unique<MainWindow>();
    }
    ~Window()
    {
        // The window is destroyed first, while its folder is still current, and only then is the
        // previous folder restored.
        form.reset();
        QDir::setCurrent(previous);
    }
};

void BM_ImportQuestionsThroughTheWindow(benchmark::State &state)
{
    const auto lines = questionList();
    for (auto _ : state) {
        // Timing is paused while the window and its folder are built, so only the import is timed.
        state.PauseTiming();
        Window w;
        state.ResumeTiming();
        // Controls are disabled around the import and enabled after it, the same order
        // BM_RenumberQuestions uses.
        w.form->views().questions.disableControls();
        const auto result = kv::import::importQuestions(w.form->views().questions, lines, {});
        w.form->views().questions.enableControls();
        benchmark::DoNotOptimize(result.imported);
    }
}
// One iteration: a single import of 100,000 questions per run.
BENCHMARK(BM_ImportQuestionsThroughTheWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RenumberQuestions(benchmark::State &state)
{
    Window w;
    w.form->views().questions.disableControls();
    kv::import::importQuestions(w.form->views().questions, questionList(), {});
    w.form->views().questions.enableControls();
    // The button is found by its object name. Each iteration clicks it once, renumbering the
    // 100,000 questions imported above.
    auto *renumber = w.form->findChild<QPushButton *>(QStringLiteral("renumberButton"));
    for (auto _ : state)
        renumber->click();
}
BENCHMARK(BM_RenumberQuestions)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
