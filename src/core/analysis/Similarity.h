#pragma once
// Similarity of question texts: every question is compared with every later
// one, word by word, and the pairs whose similarity reaches a percentage are
// listed. Texts are Windows-1251 bytes. No widgets: the analysis window reads
// the questions from the table into AnalysisQuestion records, runs
// analyseSimilarity and shows the lines it returns.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::analysis {

// The separator between a question's number and its text in the listing:
// space, section sign (0xA7), space.
inline constexpr std::string_view kListingSeparator = " \xA7 ";

// The words of a text, in order, lower-cased. Space, CR and LF end a word;
// the nineteen marks . , - ; ! ? ( ) + = [ ] * % $ @ " : § are skipped
// without ending one (so "пол-года" is the word "полгода"); every other byte,
// tabs included, belongs to a word. A last word made only of bytes up to
// the space (tabs, control characters) is dropped.
std::vector<std::string> splitWords(std::string_view text);

// The score of the words `w1` of a text against the words `w2` of another
// (not symmetric; may exceed 1 when words repeat). Each word u = w1[i] earns,
// against every word v = w2[e]:
//  - when u == v: 1 the first time at e == i, 0.7 the first time at e != i;
//  - otherwise (m / L) at e == i or (m / L) * 0.3 at e != i, where L is the
//    shorter length and m is one less than the number of leading bytes the
//    two have in common (0 when they share none or one is a prefix of the
//    other).
// The running sum is kept in single precision, each addition computed in
// double and rounded back; the score is the sum divided by the larger word
// count, rounded to single precision. Two word lists that are both empty
// score 0.
float similarityScore(const std::vector<std::string> &w1, const std::vector<std::string> &w2);

// Whether the texts `a` and `b` are similar at `percent`:
//  - at 100, when they are byte for byte equal after the bytes 0..32 are
//    removed from both ends (letter case counts);
//  - at 0, always;
//  - otherwise, when similarityScore of their words, times 100 (in double
//    precision) and truncated toward zero, is at least `percent`. A pair of
//    texts neither of which has a word scores 0 and is not similar.
bool questionsSimilar(std::string_view a, std::string_view b, int percent);

// One question as the analysis reads it from the questions table.
struct AnalysisQuestion
{
    std::int64_t runningNumber = 0;
    std::string text; // the full text, line breaks included
};

enum class AnalysisStep { Continue, Stop };

// Called after each question's comparisons with all later ones: `done` pairs
// of `total` = n * (n - 1) / 2 are compared. Returning Stop ends the analysis
// there (the lines listed so far are kept; a block is never cut).
using AnalysisProgress = std::function<AnalysisStep(std::uint64_t done, std::uint64_t total)>;

struct AnalysisResult
{
    // The listing, one display line per entry. For each question (in the
    // order given) that is similar to at least one later question: the line
    // "<NPOR> § <text>", then the same for every later similar question, then
    // an empty line. A text of several lines (CR LF, CR or LF) occupies
    // several entries; only its first carries the number.
    std::vector<std::string> lines;
    bool complete = true; // false when the progress callback stopped it
};

// Called for every block of the listing, in order: the question `first` (an
// index into the questions) and the later questions similar to it, in order.
using SimilarBlock = std::function<void(std::size_t first, const std::vector<std::size_t> &later)>;

// Compares every question with every later one (the earlier one as the first
// text) and hands the similar pairs to `block` as it finds them, a block at a
// time: the result is the same as calling questionsSimilar for every pair,
// but pairs that cannot reach the percentage are never compared, and nothing
// is kept beyond the base and the block at hand. `percent` is the window's
// percentage field read as a whole number (0 or less lists every pair; when
// the field does not hold one, the window lists nothing). Returns false when
// the progress callback stopped it (after a whole block).
// The questions of the questions table `path` in natural order: the running
// number (0 when blank) and the full text of every record. Throws
// store::StoreError naming the file.
std::vector<AnalysisQuestion> readAnalysisQuestions(const std::string &path);

bool findSimilarQuestions(const std::vector<AnalysisQuestion> &questions, int percent,
                          const SimilarBlock &block, const AnalysisProgress &progress = {});

// The listing of findSimilarQuestions. An empty list of questions gives an
// empty listing.
AnalysisResult analyseSimilarity(const std::vector<AnalysisQuestion> &questions, int percent,
                                 const AnalysisProgress &progress = {});

// Two questions, by their positions in a list, the earlier one first.
struct SimilarPair
{
    std::size_t first = 0;
    std::size_t second = 0;
};

// Every pair of `questions` that the analysis lists as similar at `percent`
// (the earlier question as the first text), in the order of the listing.
std::vector<SimilarPair> findSimilarPairs(const std::vector<AnalysisQuestion> &questions,
                                          int percent);

// Appends the listing entry "<npor> § <text>" to `lines`, one entry per line of
// the text.
void appendListingEntry(std::vector<std::string> &lines, std::int64_t npor, std::string_view text);

} // namespace kv::analysis
