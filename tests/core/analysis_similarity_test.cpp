// Similarity of question texts: word splitting, the single-precision score
// at the threshold, and the listing of similar pairs.
#include "core/analysis/Similarity.h"
#include "platform/text/Cp1251.h"

#include <gtest/gtest.h>

#include <random>

using namespace kv::analysis;

namespace {

// Test texts are written in UTF-8 and handed to the core as Windows-1251.
std::string cp(const char *utf8)
{
    return kv::text::toCp1251(QString::fromUtf8(utf8));
}

std::vector<std::string> cpList(std::initializer_list<const char *> utf8)
{
    std::vector<std::string> out;
    for (const char *s : utf8)
        out.push_back(cp(s));
    return out;
}

// Words with distinct first letters, rotated by one place: every word is
// found, but never at its own position, so each earns 0.7 and nothing else.
std::pair<std::string, std::string> rotatedWords(int count)
{
    static const char *first = "abcdefghijklmnopqrstuvwxyz";
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i)
        words.push_back(i < 26 ? std::string(1, first[i]) + "xy"
                               : std::string(1, char(0xE0 + i)) + "xy");
    std::string a;
    std::string b;
    for (int i = 0; i < count; ++i) {
        a += words[i] + " ";
        b += words[(i + 1) % count] + " ";
    }
    return {a, b};
}

std::vector<std::string> literalListing(const std::vector<AnalysisQuestion> &qs, int percent)
{
    std::vector<std::string> lines;
    for (std::size_t j = 0; j < qs.size(); ++j) {
        bool listed = false;
        for (std::size_t k = j + 1; k < qs.size(); ++k) {
            if (!questionsSimilar(qs[j].text, qs[k].text, percent))
                continue;
            if (!listed)
                appendListingEntry(lines, qs[j].runningNumber, qs[j].text);
            listed = true;
            appendListingEntry(lines, qs[k].runningNumber, qs[k].text);
        }
        if (listed)
            lines.emplace_back();
    }
    return lines;
}

} // namespace

TEST(splitWords, SeparatorsMarksAndCase)
{
    struct Case
    {
        const char *text;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"Что такое  пол-года, ДРУГ?", cpList({"что", "такое", "полгода", "друг"})},
        {"первая\r\nвторая\nтретья\rчетвёртая",
         cpList({"первая", "вторая", "третья", "четвёртая"})},
        {"ЁЖ Ђак ЇЄІЎ QWERTY", cpList({"ёж", "ђак", "їєіў", "qwerty"})},
        // Every ignored mark is read through; other marks and tabs stay.
        {"a.b,c-d;e!f?g(h)i+j=k[l]m*n%o$p@q\"r:s§t", cpList({"abcdefghijklmnopqrst"})},
        {"a/b #1 x\ty", cpList({"a/b", "#1", "x\ty"})},
        {".,-;!?()+=[]*%$@\":§", {}},
        {"   \r\n  ", {}},
        // A tab-only word counts in the middle but not at the end.
        {"\t слово \t", cpList({"\t", "слово"})},
        {"слово\t", cpList({"слово\t"})},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitWords(cp(c.text)), c.words) << c.text;
}

TEST(questionsSimilar, RulesAtAndAroundThresholds)
{
    struct Case
    {
        const char *a;
        const char *b;
        int percent;
        bool similar;
    };
    const std::vector<Case> cases = {
        // 100: equal after trimming, letter case counts.
        {"  Что такое вектор?\r\n", "Что такое вектор?", 100, true},
        {"Что такое вектор?", "что такое вектор?", 100, false},
        {"Что такое вектор?", "что такое вектор?", 99, true},
        {"Что такое вектор", "Что такое вектор?", 100, false},
        // 0: everything.
        {"вектор", "", 0, true},
        // Identical texts with a word score at least 1.
        {"один два три", "один два три", 1, true},
        {"один два три", "один два три", 99, true},
        {"один один один", "один один один", 99, true},
        // Same words, each at another place: 3 x 0.7 = 2.0999999f, 0.69999999.
        {"alpha beta gamma", "gamma alpha beta", 70, false},
        {"alpha beta gamma", "gamma alpha beta", 69, true},
        // Same position, four common leading letters of five: (4-1)/5 = 0.6.
        {"abcde", "abcdx", 60, true},
        {"abcde", "abcdx", 61, false},
        // Other position: 0.6 * 0.3 = 0.18, over two words 0.09.
        {"abcde zzzzz", "qqqqq abcdx", 9, true},
        {"abcde zzzzz", "qqqqq abcdx", 10, false},
        // A leading part of the other word earns nothing.
        {"abcd", "abcde", 1, false},
        // Punctuation inside and after a word does not split it.
        {"пол-года", "полгода", 99, true},
        {"слово,", "слово", 99, true},
        {"Слово", "СЛОВО", 99, true},
        // Not symmetric: the first text's words are scored.
        {"один", "один один один", 57, false}, // 1.7 / 3
        {"один один один", "один", 57, true},  // 2.4 / 3
        // Neither text has a word: not similar, except at 0 and equal at 100.
        {"", "...", 50, false},
        {"", "...", 1, false},
        {"", "...", 0, true},
        {" ", "\r\n", 100, true},
        {"", "...", 100, false},
        // One side without words scores 0.
        {"слово", "!!!", 1, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(questionsSimilar(cp(c.a), cp(c.b), c.percent), c.similar)
            << c.a << " | " << c.b << " @" << c.percent;
}

TEST(questionsSimilar, SumIsKeptInSinglePrecision)
{
    // Three words elsewhere: the stored sum 2.0999999 and the score
    // 0.69999999 (0.7f); score x 100 taken in single precision would be 70.
    auto [a3, b3] = rotatedWords(3);
    EXPECT_EQ(similarityScore(splitWords(a3), splitWords(b3)), 0.7f);
    EXPECT_FALSE(questionsSimilar(a3, b3, 70));
    // Twenty-nine words elsewhere: the single-precision running sum drifts
    // up to 20.300001, a score of 0.70000005; a sum kept in double precision
    // would give 20.3 and a score of 0.69999999.
    auto [a29, b29] = rotatedWords(29);
    EXPECT_EQ(similarityScore(splitWords(a29), splitWords(b29)), 0.70000005f);
    EXPECT_TRUE(questionsSimilar(a29, b29, 70));
    EXPECT_FALSE(questionsSimilar(a29, b29, 71));
}

TEST(analyseSimilarity, ThreeMutuallySimilarQuestions)
{
    const std::vector<AnalysisQuestion> qs = {
        {1, cp("Закон Ома для участка цепи")},
        {7, cp("Единицы измерения")},
        {2, cp("Закон Ома для полной цепи")},
        {3, cp("Закон Ома для участка\r\nцепи")},
    };
    const AnalysisResult r = analyseSimilarity(qs, 60);
    const std::vector<std::string> expected = cpList({
        "1 § Закон Ома для участка цепи",
        "2 § Закон Ома для полной цепи",
        "3 § Закон Ома для участка",
        "цепи",
        "",
        "2 § Закон Ома для полной цепи",
        "3 § Закон Ома для участка",
        "цепи",
        "",
    });
    EXPECT_EQ(r.lines, expected);
    EXPECT_TRUE(r.complete);
}

TEST(analyseSimilarity, ZeroListsEveryPairAndHundredOnlyEqualTexts)
{
    const std::vector<AnalysisQuestion> qs = {
        {1, cp("а")}, {2, cp("б")}, {3, cp(" а ")}, {4, cp("А")}};
    EXPECT_EQ(analyseSimilarity(qs, 0).lines,
              cpList({"1 § а", "2 § б", "3 §  а ", "4 § А", "", "2 § б", "3 §  а ", "4 § А", "",
                      "3 §  а ", "4 § А", ""}));
    EXPECT_EQ(analyseSimilarity(qs, 100).lines, cpList({"1 § а", "3 §  а ", ""}));
}

TEST(analyseSimilarity, EmptyBaseAndWordlessQuestions)
{
    EXPECT_TRUE(analyseSimilarity({}, 50).lines.empty());
    EXPECT_TRUE(analyseSimilarity({{5, cp("один")}}, 0).lines.empty());
    // Pairs without words are not similar and do not stop the analysis.
    const std::vector<AnalysisQuestion> qs = {
        {1, ""}, {2, cp("?!")}, {3, cp("вектор")}, {4, cp("Вектор.")}};
    EXPECT_EQ(analyseSimilarity(qs, 50).lines, cpList({"3 § вектор", "4 § Вектор.", ""}));
}

TEST(analyseSimilarity, SameListingAsPairByPairComparison)
{
    // Words with many shared beginnings, marks and capitals, so that every
    // kind of word score occurs; the prepared analysis must list exactly
    // what comparing each pair of texts from scratch lists.
    const std::vector<std::string> vocabulary =
        cpList({"закон",    "законы",  "Закона", "зак",    "за",    "з",     "ома",  "Ом",
                "омметр",   "цепи",    "цепь",   "цепной", "abcde", "abcdx", "abcd", "ab",
                "пол-года", "полгода", "(цепи)", "ток,",   "\t",    "x\ty",  "ёж",   "ЁЖ"});
    std::mt19937 rng(12345);
    std::vector<AnalysisQuestion> qs;
    for (int q = 0; q < 60; ++q) {
        std::string text;
        const int words = int(rng() % 7);
        for (int w = 0; w < words; ++w) {
            text += vocabulary[rng() % vocabulary.size()];
            text += (rng() % 5 == 0) ? "\r\n" : " ";
        }
        qs.push_back({q + 1, text});
    }
    for (int percent : {0, 1, 18, 30, 50, 60, 69, 70, 90, 99, 100, 150}) {
        const std::vector<std::string> expected = literalListing(qs, percent);
        EXPECT_EQ(analyseSimilarity(qs, percent).lines, expected) << percent;
        if (percent == 50) { // the sample must exercise both outcomes
            EXPECT_FALSE(expected.empty());
        }
    }
}

// A random base for comparing the analysis with the plain comparison of
// every pair: words from a small alphabet, so that many share their first
// bytes or repeat; empty and wordless texts; now and then a text that repeats
// one head many times (its words then earn far more than once each against
// it) or a copy of an earlier text with a word changed, so that high
// percentages list something.
std::vector<AnalysisQuestion> randomBase(std::mt19937 &rng)
{
    const std::vector<std::string> letters = cpList({"а", "б", "А", "a", "b", "x"});
    const std::vector<std::string> marks = {" ", " ", " ", "\r\n", ", ", "-", "\t"};
    auto word = [&] {
        std::string w;
        for (int i = 1 + int(rng() % 6); i > 0; --i)
            w += letters[rng() % letters.size()];
        return w;
    };
    std::vector<AnalysisQuestion> qs;
    const int count = 2 + int(rng() % 40);
    for (int q = 0; q < count; ++q) {
        std::string text;
        const unsigned kind = rng() % 10;
        if (kind == 0 && !qs.empty()) { // a near-copy
            text = qs[rng() % qs.size()].text + " " + word();
        } else if (kind == 1) { // one head, many words
            for (int w = int(rng() % 30); w > 0; --w)
                text += "ab" + word() + " ";
        } else if (kind == 2) { // no word
            text = rng() % 2 ? "" : " ?! \r\n";
        } else {
            for (int w = int(rng() % 12); w > 0; --w)
                text += word() + marks[rng() % marks.size()];
        }
        qs.push_back({q + 1, text});
    }
    return qs;
}

TEST(analyseSimilarity, SameListingAsThePlainLoopOnRandomBases)
{
    std::mt19937 rng(20261212);
    int listedPairs = 0;
    for (int round = 0; round < 120; ++round) {
        const std::vector<AnalysisQuestion> qs = randomBase(rng);
        std::vector<int> percents = {-5, 0, 100, 101, 150};
        if (round == 0) {
            for (int p = 1; p < 100; ++p)
                percents.push_back(p);
        } else {
            for (int i = 0; i < 10; ++i)
                percents.push_back(1 + int(rng() % 99));
        }
        for (int percent : percents) {
            const std::vector<std::string> expected = literalListing(qs, percent);
            ASSERT_EQ(analyseSimilarity(qs, percent).lines, expected)
                << "round " << round << " at " << percent;
            listedPairs += int(expected.size());
        }
    }
    EXPECT_GT(listedPairs, 1000); // the bases list plenty
}

TEST(analyseSimilarity, PruningKeepsPairsThatReachThePercentage)
{
    // Pairs at the edge of what the bound allows: one word of the first text
    // against many words of its head in the second (1 + 0.7 + 0.3 each
    // other); the same words rotated, whose single-precision sum drifts
    // above the real one (0.7 each).
    auto [a29, b29] = rotatedWords(29);
    std::string many = "abcd abcd";
    for (int i = 0; i < 40; ++i)
        many += " abz" + std::string(1, char('a' + i % 26)) + std::string(1, char('a' + i / 26));
    const std::vector<AnalysisQuestion> qs = {{1, a29},  {2, b29},        {3, "abcd"},
                                              {4, many}, {5, "abcd qqq"}, {6, many + " abcd"}};
    for (int percent = 1; percent <= 200; ++percent)
        ASSERT_EQ(analyseSimilarity(qs, percent).lines, literalListing(qs, percent)) << percent;
    EXPECT_FALSE(analyseSimilarity(qs, 70).lines.empty());
}

TEST(findSimilarQuestions, BlocksAsTheyAreFound)
{
    // The listing comes block by block while the walk goes on: each block
    // before the progress report of its question.
    const std::vector<AnalysisQuestion> qs = {
        {1, cp("закон Ома")}, {2, cp("закон Ома")}, {3, cp("цепь")}, {4, cp("закон Ома")}};
    std::vector<std::string> events;
    const bool complete = findSimilarQuestions(
        qs, 90,
        [&](std::size_t first, const std::vector<std::size_t> &later) {
            std::string e = "block " + std::to_string(first) + ":";
            for (std::size_t k : later)
                e += " " + std::to_string(k);
            events.push_back(e);
        },
        [&](std::uint64_t done, std::uint64_t) {
            events.push_back("done " + std::to_string(done));
            return AnalysisStep::Continue;
        });
    EXPECT_TRUE(complete);
    const std::vector<std::string> expected = {"block 0: 1 3", "done 3", "block 1: 3",
                                               "done 5",       "done 6", "done 6"};
    EXPECT_EQ(events, expected);
}

TEST(analyseSimilarity, ProgressAndStop)
{
    std::vector<AnalysisQuestion> qs;
    for (int i = 1; i <= 5; ++i)
        qs.push_back({i, cp("один два")});
    const std::vector<std::string> full = analyseSimilarity(qs, 50).lines;

    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    AnalysisResult r = analyseSimilarity(qs, 50, [&](std::uint64_t done, std::uint64_t total) {
        calls.emplace_back(done, total);
        return AnalysisStep::Continue;
    });
    EXPECT_EQ(r.lines, full);
    EXPECT_TRUE(r.complete);
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expectedCalls = {
        {4, 10}, {7, 10}, {9, 10}, {10, 10}, {10, 10}};
    EXPECT_EQ(calls, expectedCalls);

    // Stopping after the second question keeps its block whole.
    int seen = 0;
    r = analyseSimilarity(qs, 50, [&](std::uint64_t, std::uint64_t) {
        return ++seen == 2 ? AnalysisStep::Stop : AnalysisStep::Continue;
    });
    EXPECT_FALSE(r.complete);
    const std::vector<std::string> firstTwoBlocks(full.begin(), full.begin() + 6 + 5);
    EXPECT_EQ(r.lines, firstTwoBlocks);
}

TEST(findSimilarPairs, TheSamePairsAsEachPairJudgedAlone)
{
    const char *const words[] = {"закон", "закона", "сила", "масса", "тело", "Тело", "время"};
    std::mt19937 rng(5);
    std::vector<AnalysisQuestion> qs;
    for (int i = 1; i <= 40; ++i) {
        std::string text;
        for (int w = int(rng() % 4); w >= 0; --w)
            text += std::string(words[rng() % 7]) + (rng() % 3 == 0 ? ",  " : " ");
        qs.push_back({i, cp(text.c_str())});
    }
    for (int percent : {0, 40, 70, 100}) {
        std::vector<std::pair<std::size_t, std::size_t>> expected, found;
        for (std::size_t j = 0; j < qs.size(); ++j)
            for (std::size_t k = j + 1; k < qs.size(); ++k)
                if (questionsSimilar(qs[j].text, qs[k].text, percent))
                    expected.emplace_back(j, k);
        for (const SimilarPair &p : findSimilarPairs(qs, percent))
            found.emplace_back(p.first, p.second);
        EXPECT_EQ(found, expected) << percent;
        EXPECT_FALSE(expected.empty()) << percent;
    }
}
