// similar [--percent P]: the listing of similar questions on stdout, printed
// block by block as the analysis finds them.
#include "Args.h"
#include "Commands.h"
#include "Progress.h"

#include "core/analysis/Similarity.h"
#include "core/base/BaseTables.h"
#include "platform/text/Cp1251.h"

namespace kv::cli {

int runSimilar(Context &context)
{
    const Args args(context.args, {}, {"--percent"});
    if (!args.positional().empty())
        throw UsageError("лишний аргумент " + args.positional()[0]);
    const long long percent = args.number("--percent").value_or(70);
    if (percent > 100)
        throw UsageError("--percent принимает число от 0 до 100");

    const std::vector<kv::analysis::AnalysisQuestion> questions =
        kv::analysis::readAnalysisQuestions(
            kv::base::tablePath(context.folder, kv::base::kQuestionsFile));

    // A question's entry is converted once, however many blocks list it; a
    // control character of a damaged text is shown as \xNN, never sent to
    // the terminal.
    kv::text::Utf8Writer writer;
    writer.escapeControls("\t");
    std::vector<std::string> entries(questions.size());
    auto entry = [&](std::size_t q) -> const std::string & {
        std::string &text = entries[q];
        if (text.empty()) {
            std::vector<std::string> lines;
            kv::analysis::appendListingEntry(lines, questions[q].runningNumber, questions[q].text);
            for (const std::string &line : lines) {
                writer.append(text, line);
                text += '\n';
            }
        }
        return text;
    };
    TerminalProgress progress(context.err, context.errIsTerminal, "Анализ");
    kv::analysis::findSimilarQuestions(
        questions, int(percent),
        [&](std::size_t first, const std::vector<std::size_t> &later) {
            progress.clear(); // the block prints on clean lines
            context.out << entry(first);
            for (std::size_t k : later)
                context.out << entry(k);
            context.out << '\n';
        },
        [&](std::uint64_t done, std::uint64_t total) {
            progress.update(done, total);
            return kv::analysis::AnalysisStep::Continue;
        });
    progress.clear();
    context.out << std::flush;
    return kExitOk;
}

} // namespace kv::cli
