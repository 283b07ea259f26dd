#include "Similarity.h"

#include "core/base/BaseRecords.h"
#include "platform/text/TextCase.h"
#include "platform/text/TextHelpers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <unordered_map>

namespace kv::analysis {
namespace {

// Results at the threshold depend on every rounding of the running sum, so
// the arithmetic is pinned down here:
//  - the sum is a float; each addition is done in double (or wider) and the
//    result rounded back to float;
//  - a partial score (m / L) * factor is rounded to double before it is
//    added: it passes through a volatile so that the compiler cannot fuse the
//    multiplication and the addition into one multiply-add (which rounds once
//    and can move a sum across a float boundary);
//  - where floats may be held with excess precision, the rounding to float is
//    forced through memory as well.
inline float toSingle(double value)
{
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
    return static_cast<float>(value);
#else
    volatile float stored = static_cast<float>(value);
    return stored;
#endif
}

inline float addToSum(float sum, double amount)
{
    return toSingle(static_cast<double>(sum) + amount);
}

inline double partialScore(std::size_t m, std::size_t shorter, bool samePosition)
{
    volatile double part =
        static_cast<double>(m) / static_cast<double>(shorter) * (samePosition ? 1.0 : 0.3);
    return part;
}

constexpr double kEqualElsewhere = 0.7;

// An equal word earns 1 the first time at its own position (`same`) and 0.7
// the first time elsewhere (`other`).
inline float addEqualWord(float sum, bool samePosition, bool &same, bool &other)
{
    if (samePosition) {
        if (!same) {
            same = true;
            return addToSum(sum, 1.0);
        }
    } else if (!other) {
        other = true;
        return addToSum(sum, kEqualElsewhere);
    }
    return sum;
}

inline float finalScore(float sum, std::size_t size1, std::size_t size2)
{
    const std::size_t larger = std::max(size1, size2);
    if (larger == 0)
        return 0.0f; // neither text has a word: nothing is similar
    return toSingle(static_cast<double>(sum) / static_cast<double>(larger));
}

inline bool reaches(float score, int percent)
{
    return std::trunc(static_cast<double>(score) * 100.0) >= static_cast<double>(percent);
}

// The nineteen marks a word is read through: they neither end a word nor
// become part of one.
constexpr std::string_view kSkippedMarks = ".,-;!?()+=[]*%$@\":\xA7";

constexpr std::array<bool, 256> makeSkippedTable()
{
    std::array<bool, 256> t{};
    for (char c : kSkippedMarks)
        t[static_cast<unsigned char>(c)] = true;
    return t;
}

constexpr std::array<bool, 256> kSkipped = makeSkippedTable();
static_assert(kSkippedMarks.size() == 19);

// ---- The analysis over words prepared once per question ----

// A word of the prepared base. Equal words share one id. `head` is non-zero
// only for words of three or more bytes and holds their first two bytes: a
// differing word earns a partial score only when the first two bytes agree
// and the shorter word is at least three bytes long (otherwise m is 0, and
// adding 0 leaves the float sum unchanged).
struct PreparedWord
{
    std::uint32_t id = 0;
    std::uint32_t head = 0;
    std::size_t offset = 0; // into PreparedBase::bytes
    std::uint32_t length = 0;
};

struct PreparedBase
{
    std::string bytes;
    std::vector<PreparedWord> words;
    std::vector<std::size_t> first; // first word of question q; first[n] = words.size()

    std::size_t count(std::size_t q) const { return first[q + 1] - first[q]; }
    const PreparedWord *begin(std::size_t q) const { return words.data() + first[q]; }
};

PreparedBase prepareWords(const std::vector<AnalysisQuestion> &questions)
{
    PreparedBase base;
    std::unordered_map<std::string, std::uint32_t> ids;
    base.first.reserve(questions.size() + 1);
    for (const AnalysisQuestion &q : questions) {
        base.first.push_back(base.words.size());
        for (std::string &word : splitWords(q.text)) {
            PreparedWord w;
            w.offset = base.bytes.size();
            w.length = static_cast<std::uint32_t>(word.size());
            if (word.size() >= 3)
                w.head = ((static_cast<unsigned char>(word[0]) << 8) |
                          static_cast<unsigned char>(word[1])) +
                         1u;
            base.bytes += word;
            auto [it, added] = ids.try_emplace(std::move(word), std::uint32_t(ids.size()));
            w.id = it->second;
            base.words.push_back(w);
        }
    }
    base.first.push_back(base.words.size());
    return base;
}

// ---- Pairs that can reach the percentage ----
//
// A word u of the first text earns something against a word v of the second
// only when the two are equal, or when both are at least three bytes long and
// share their first two bytes (otherwise m is 0, and adding 0 leaves the
// float sum as it is). So every word has a key, its first two bytes when it
// is three or more bytes long and the word itself otherwise, and only words
// with the same key earn anything against each other.
//
// The bound: what the words of key k in text a earn against text b, where a
// holds ca and b holds cb words of that key, is at most ca * h(cb), since each
// of them earns at most 1 at its own position, 0.7 once for equal words
// elsewhere and less than 0.3 for every other word elsewhere: h(1) = 1 and
// h(cb) = 1.7 + 0.3 * (cb - 2) for cb >= 2. Summed over the keys the two texts
// share, that bounds the real sum of the terms. The float sum of at most
// P = sum of ca * cb non-zero terms, all positive, exceeds the real sum by
// less than a factor (1 + 2^-24)^P, and the quotient and the product by 100
// add a few roundings more: `slackFor` covers them all, and the rounding of
// the bounds kept in single precision as well; each text's slack is taken
// with P at its largest against any text (ca * maxc(k) summed over its keys,
// maxc(k) being the most words of key k in one text). A pair is listed only
// when 100 * sum / max(size1, size2) >= p, so a pair whose bound times its
// slack stays below p * max(size1, size2) / 100 is never listed, and the
// pruning never drops a pair that reaches the percentage. The tests compare
// the listing with the plain comparison of every pair on many random bases.
//
// Finding the pairs: the index lists for every key the texts that hold it,
// those with one word of it apart from those with several. A later text that
// holds several words of a key of the earlier text is found through the
// second kind of list, probed with every key. Against a later text that holds
// every shared key once, the words of key k earn at most ca (h(1) = 1). Keys
// are ranked, rarest first, and the prefix of a text is its keys in that
// order up to where the remaining ones, weighing ca each, cannot reach
// p * (its word count) / 100 even with the largest slack the text can meet.
// So such a later text, if it reaches the percentage, shares a key of the
// prefix, and is found through the first kind of list, probed with the keys
// of the prefix (the rare ones); the remaining keys only add to the bounds of
// the texts found. Only the texts whose whole bound reaches the percentage
// are compared word by word.

constexpr std::uint32_t kShortWordKeys = 65537; // after the 65536 heads

// The bound on what one word earns against `count` words of its key.
inline double earnedBound(std::uint32_t count)
{
    return count <= 1 ? double(count) : 1.7 + 0.3 * double(count - 2);
}

// (1 + 2^-24)^(terms + 4) and the double roundings of the test, generously:
// exp(x) <= 1 + 2x for the x in question, doubled again. Infinite when the
// terms are so many that the estimate no longer holds: such texts are never
// pruned.
inline double slackFor(double terms)
{
    const double x = (terms + 4.0) * 0x1p-24;
    return x > 0.25 ? HUGE_VAL : 1.0 + 4.0 * x;
}

struct KeyCount
{
    std::uint32_t rank = 0;  // the key's place, rarest first
    std::uint32_t count = 0; // the text's words of this key
    std::uint32_t first = 0; // into KeyedBase::positions: the words' positions
};

struct Posting
{
    std::uint32_t text = 0;
    float earned = 0; // what a word of the key earns at most against this text
};

struct KeyedBase
{
    std::vector<std::uint32_t> wordKey;     // per word of PreparedBase: index into keys
    std::vector<KeyCount> keys;             // per text, in rank order
    std::vector<std::size_t> keyFirst;      // first key of text q; keyFirst[n] = keys.size()
    std::vector<std::uint32_t> positions;   // per key of a text, its word positions ascending
    std::vector<std::uint32_t> probeLength; // the keys of the text's prefix
    std::vector<double> slack;              // the largest slack the text can meet
    // Per rank, ascending: the texts with one word of that key, and those
    // with several.
    std::vector<std::size_t> onceFirst;
    std::vector<std::uint32_t> once;
    std::vector<std::size_t> repeatedFirst;
    std::vector<Posting> repeated;
};

KeyedBase indexKeys(const PreparedBase &base, int percent)
{
    const std::size_t n = base.first.size() - 1;
    KeyedBase keyed;
    // The key of every word, numbered densely.
    std::unordered_map<std::uint32_t, std::uint32_t> keyNumbers;
    std::vector<std::uint32_t> wordKeyNumber(base.words.size());
    for (std::size_t w = 0; w < base.words.size(); ++w) {
        const PreparedWord &word = base.words[w];
        const std::uint32_t key = word.head != 0 ? word.head : kShortWordKeys + word.id;
        wordKeyNumber[w] =
            keyNumbers.try_emplace(key, std::uint32_t(keyNumbers.size())).first->second;
    }
    const std::size_t keyCount = keyNumbers.size();
    // How many texts hold each key, and the most words of it in one text.
    std::vector<std::uint32_t> texts(keyCount, 0), maxCount(keyCount, 0), seen(keyCount, 0);
    std::vector<std::uint32_t> textsRepeating(keyCount, 0);
    std::vector<std::uint32_t> countInText(keyCount, 0);
    for (std::size_t q = 0; q < n; ++q) {
        for (std::size_t w = base.first[q]; w < base.first[q + 1]; ++w) {
            const std::uint32_t k = wordKeyNumber[w];
            if (seen[k] != q + 1) {
                seen[k] = std::uint32_t(q + 1);
                countInText[k] = 0;
                ++texts[k];
            }
            if (++countInText[k] == 2)
                ++textsRepeating[k];
            maxCount[k] = std::max(maxCount[k], countInText[k]);
        }
    }
    std::vector<std::uint32_t> byRarity(keyCount);
    for (std::uint32_t k = 0; k < keyCount; ++k)
        byRarity[k] = k;
    std::sort(byRarity.begin(), byRarity.end(), [&](std::uint32_t x, std::uint32_t y) {
        return texts[x] != texts[y] ? texts[x] < texts[y] : x < y;
    });
    std::vector<std::uint32_t> rank(keyCount);
    std::vector<std::uint32_t> maxByRank(keyCount);
    keyed.onceFirst.assign(keyCount + 1, 0);
    keyed.repeatedFirst.assign(keyCount + 1, 0);
    for (std::uint32_t r = 0; r < keyCount; ++r) {
        const std::uint32_t k = byRarity[r];
        rank[k] = r;
        maxByRank[r] = maxCount[k];
        keyed.onceFirst[r + 1] = keyed.onceFirst[r] + texts[k] - textsRepeating[k];
        keyed.repeatedFirst[r + 1] = keyed.repeatedFirst[r] + textsRepeating[k];
    }

    // Each text's keys in rank order with the positions of their words, its
    // prefix, and its entries in the index.
    keyed.wordKey.resize(base.words.size());
    keyed.keyFirst.reserve(n + 1);
    keyed.positions.reserve(base.words.size());
    keyed.probeLength.resize(n);
    keyed.slack.resize(n);
    keyed.once.resize(keyed.onceFirst[keyCount]);
    keyed.repeated.resize(keyed.repeatedFirst[keyCount]);
    std::vector<std::size_t> fillOnce(keyed.onceFirst.begin(), keyed.onceFirst.end() - 1);
    std::vector<std::size_t> fillRepeated(keyed.repeatedFirst.begin(),
                                          keyed.repeatedFirst.end() - 1);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order; // (rank, position)
    for (std::size_t q = 0; q < n; ++q) {
        keyed.keyFirst.push_back(keyed.keys.size());
        order.clear();
        for (std::size_t w = base.first[q]; w < base.first[q + 1]; ++w)
            order.emplace_back(rank[wordKeyNumber[w]], std::uint32_t(w - base.first[q]));
        std::sort(order.begin(), order.end());
        const std::size_t firstKey = keyed.keys.size();
        for (const auto &[r, position] : order) {
            if (keyed.keys.size() == firstKey || keyed.keys.back().rank != r)
                keyed.keys.push_back({r, 0, std::uint32_t(keyed.positions.size())});
            ++keyed.keys.back().count;
            keyed.positions.push_back(position);
            keyed.wordKey[base.first[q] + position] = std::uint32_t(keyed.keys.size() - 1);
        }
        double terms = 0;
        for (std::size_t i = firstKey; i < keyed.keys.size(); ++i) {
            const KeyCount &key = keyed.keys[i];
            terms += double(key.count) * double(maxByRank[key.rank]);
            if (key.count == 1)
                keyed.once[fillOnce[key.rank]++] = std::uint32_t(q);
            else
                keyed.repeated[fillRepeated[key.rank]++] = {std::uint32_t(q),
                                                            float(earnedBound(key.count))};
        }
        const double slack = slackFor(terms);
        const double need = double(percent) * double(base.count(q));
        std::uint32_t length = std::uint32_t(keyed.keys.size() - firstKey);
        for (double tail = 0; length > 0; --length) {
            const KeyCount &key = keyed.keys[firstKey + length - 1];
            tail += double(key.count);
            if (100.0 * tail * slack >= need)
                break;
        }
        keyed.probeLength[q] = length;
        keyed.slack[q] = slack;
    }
    keyed.keyFirst.push_back(keyed.keys.size());
    return keyed;
}

// Compares the earlier text `a` with the later text `b` as the plain
// comparison does, adding only the terms that are not 0 (adding 0 leaves the
// float sum as it is), in the same order.
class PairScorer
{
public:
    PairScorer(const PreparedBase &base, const KeyedBase &keyed) : m_base(base), m_keyed(keyed) {}

    bool similar(std::size_t a, std::size_t b, int percent)
    {
        const KeyCount *ka = m_keyed.keys.data() + m_keyed.keyFirst[a];
        const std::size_t na = m_keyed.keyFirst[a + 1] - m_keyed.keyFirst[a];
        const KeyCount *kb = m_keyed.keys.data() + m_keyed.keyFirst[b];
        const std::size_t nb = m_keyed.keyFirst[b + 1] - m_keyed.keyFirst[b];
        m_match.assign(na, nullptr);
        for (std::size_t x = 0, y = 0; x < na && y < nb;) {
            if (ka[x].rank < kb[y].rank)
                ++x;
            else if (kb[y].rank < ka[x].rank)
                ++y;
            else
                m_match[x++] = &kb[y++];
        }

        const std::size_t n1 = m_base.count(a);
        const std::size_t n2 = m_base.count(b);
        const PreparedWord *w1 = m_base.begin(a);
        const PreparedWord *w2 = m_base.begin(b);
        const std::uint32_t *wordKey = m_keyed.wordKey.data() + m_base.first[a];
        const std::size_t firstKey = m_keyed.keyFirst[a];
        const char *bytes = m_base.bytes.data();
        float sum = 0.0f;
        for (std::size_t i = 0; i < n1; ++i) {
            const KeyCount *partner = m_match[wordKey[i] - firstKey];
            if (!partner)
                continue;
            const PreparedWord u = w1[i];
            bool same = false;
            bool other = false;
            const std::uint32_t *e = m_keyed.positions.data() + partner->first;
            for (const std::uint32_t *end = e + partner->count; e != end; ++e) {
                const PreparedWord &v = w2[*e];
                if (u.id == v.id) {
                    sum = addEqualWord(sum, i == *e, same, other);
                } else if (u.head != 0) { // the same head: the same key
                    const std::size_t shorter = std::min(u.length, v.length);
                    const char *p = bytes + u.offset;
                    const char *q = bytes + v.offset;
                    std::size_t x = 2;
                    while (x < shorter && p[x] == q[x])
                        ++x;
                    if (x < shorter) // else one is a prefix of the other: 0
                        sum = addToSum(sum, partialScore(x - 1, shorter, i == *e));
                }
            }
        }
        return reaches(finalScore(sum, n1, n2), percent);
    }

private:
    const PreparedBase &m_base;
    const KeyedBase &m_keyed;
    std::vector<const KeyCount *> m_match; // per key of a: b's entry for it
};

// Walks the questions in order, hands every block to `block` and reports the
// progress after each question; `later(j, out)` fills the later questions
// similar to question j, in order.
template <typename Later>
bool walkBlocks(std::size_t n, const SimilarBlock &block, const AnalysisProgress &progress,
                Later later)
{
    const std::uint64_t total = n < 2 ? 0 : std::uint64_t(n) * (n - 1) / 2;
    std::uint64_t done = 0;
    std::vector<std::size_t> partners;
    for (std::size_t j = 0; j < n; ++j) {
        partners.clear();
        later(j, partners);
        if (!partners.empty() && block)
            block(j, partners);
        done += n - 1 - j;
        if (progress && progress(done, total) == AnalysisStep::Stop && j + 1 < n)
            return false;
    }
    return true;
}

} // namespace

std::vector<std::string> splitWords(std::string_view text)
{
    std::vector<std::string> list;
    std::string word;
    bool inside = false;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == ' ' || b == '\r' || b == '\n') {
            if (inside) {
                list.push_back(text::lowerCase(word));
                inside = false;
            }
        } else if (kSkipped[b]) {
            continue;
        } else if (inside) {
            word.push_back(c);
        } else {
            word.assign(1, c);
            inside = true;
        }
    }
    if (inside && !text::trim(word).empty())
        list.push_back(text::lowerCase(word));
    return list;
}

float similarityScore(const std::vector<std::string> &w1, const std::vector<std::string> &w2)
{
    float sum = 0.0f;
    for (std::size_t i = 0; i < w1.size(); ++i) {
        const std::string &u = w1[i];
        bool same = false;
        bool other = false;
        for (std::size_t e = 0; e < w2.size(); ++e) {
            const std::string &v = w2[e];
            if (u == v) {
                sum = addEqualWord(sum, i == e, same, other);
                continue;
            }
            const std::size_t shorter = std::min(u.size(), v.size());
            std::size_t x = 0;
            while (x < shorter && u[x] == v[x])
                ++x;
            const std::size_t m = (x < shorter && x >= 1) ? x - 1 : 0;
            sum = addToSum(sum, partialScore(m, shorter, i == e));
        }
    }
    return finalScore(sum, w1.size(), w2.size());
}

bool questionsSimilar(std::string_view a, std::string_view b, int percent)
{
    if (percent == 100)
        return text::trim(a) == text::trim(b);
    if (percent == 0)
        return true;
    return reaches(similarityScore(splitWords(a), splitWords(b)), percent);
}

void appendListingEntry(std::vector<std::string> &lines, std::int64_t npor, std::string_view text)
{
    std::string line = std::to_string(npor);
    line += kListingSeparator;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line.push_back(c);
        }
    }
    lines.push_back(std::move(line));
}

bool findSimilarQuestions(const std::vector<AnalysisQuestion> &questions, int percent,
                          const SimilarBlock &block, const AnalysisProgress &progress)
{
    const std::size_t n = questions.size();
    // What a pair is decided on depends only on the percentage: nothing at 0
    // or below (a score is never negative), the trimmed texts at 100, the
    // words otherwise.
    if (percent <= 0) {
        return walkBlocks(n, block, progress, [&](std::size_t j, std::vector<std::size_t> &later) {
            for (std::size_t k = j + 1; k < n; ++k)
                later.push_back(k);
        });
    }
    if (percent == 100) {
        std::vector<std::string> trimmed;
        trimmed.reserve(n);
        for (const AnalysisQuestion &q : questions)
            trimmed.push_back(text::trim(q.text));
        // Equal texts in question order, each pointing to the next.
        std::vector<std::size_t> order(n);
        for (std::size_t i = 0; i < n; ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t x, std::size_t y) { return trimmed[x] < trimmed[y]; });
        constexpr std::size_t kNone = std::size_t(-1);
        std::vector<std::size_t> next(n, kNone);
        for (std::size_t i = 0; i + 1 < n; ++i)
            if (trimmed[order[i]] == trimmed[order[i + 1]])
                next[order[i]] = order[i + 1];
        return walkBlocks(n, block, progress, [&](std::size_t j, std::vector<std::size_t> &later) {
            for (std::size_t k = next[j]; k != kNone; k = next[k])
                later.push_back(k);
        });
    }

    const PreparedBase words = prepareWords(questions);
    const KeyedBase keyed = indexKeys(words, percent);
    PairScorer scorer(words, keyed);
    // Per rank, the first entry of its list that may come after the current
    // text; per text, the bound of what it can earn against the current one
    // (0: not found yet).
    std::vector<std::size_t> onceFrom(keyed.onceFirst.begin(), keyed.onceFirst.end() - 1);
    std::vector<std::size_t> repeatedFrom(keyed.repeatedFirst.begin(),
                                          keyed.repeatedFirst.end() - 1);
    // Per text, the bound of what it can earn against the current one; a
    // bit per text: whether it was found for the current one.
    std::vector<double> bound(n, 0.0);
    std::vector<std::uint64_t> found((n + 63) / 64, 0);
    return walkBlocks(n, block, progress, [&](std::size_t j, std::vector<std::size_t> &later) {
        const std::size_t firstKey = keyed.keyFirst[j];
        const std::size_t keyCount = keyed.keyFirst[j + 1] - firstKey;
        std::uint64_t *bits = found.data();
        double *bounds = bound.data();
        auto add = [bits, bounds](std::uint32_t k, double earned) {
            std::uint64_t &word = bits[k >> 6];
            const std::uint64_t bit = std::uint64_t(1) << (k & 63);
            if (word & bit) {
                bounds[k] += earned;
            } else {
                word |= bit;
                bounds[k] = earned;
            }
        };
        // Texts with several words of a key: found by every key. Texts with
        // one word of it: found by the keys of the prefix; the remaining keys
        // only add to the texts found, so they come last.
        for (std::size_t i = 0; i < keyCount; ++i) {
            const KeyCount &key = keyed.keys[firstKey + i];
            const double count = double(key.count);
            const std::size_t end = keyed.repeatedFirst[key.rank + 1];
            std::size_t &from = repeatedFrom[key.rank];
            while (from < end && keyed.repeated[from].text <= j)
                ++from;
            for (std::size_t x = from; x < end; ++x)
                add(keyed.repeated[x].text, count * double(keyed.repeated[x].earned));
        }
        for (std::size_t i = 0; i < keyCount; ++i) {
            const KeyCount &key = keyed.keys[firstKey + i];
            const double count = double(key.count);
            const std::uint32_t *last = keyed.once.data() + keyed.onceFirst[key.rank + 1];
            std::size_t &from = onceFrom[key.rank];
            while (keyed.once.data() + from < last && keyed.once[from] <= j)
                ++from;
            const std::uint32_t *text = keyed.once.data() + from;
            if (i < keyed.probeLength[j]) {
                for (; text != last; ++text)
                    add(*text, count);
            } else {
                for (; text != last; ++text)
                    if ((bits[*text >> 6] >> (*text & 63)) & 1)
                        bounds[*text] += count;
            }
        }
        // The texts found, in order (only later ones are in the lists).
        const double countOfJ = double(words.count(j));
        // Most of them fall short of the current text's own word count.
        const double least = double(percent) * countOfJ / (100.0 * keyed.slack[j]);
        for (std::size_t w = (j + 1) / 64; w < found.size(); ++w) {
            for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
                const std::size_t k = w * 64 + std::size_t(std::countr_zero(word));
                if (bounds[k] < least)
                    continue;
                const double larger = std::max(countOfJ, double(words.count(k)));
                const double slack = std::min(keyed.slack[j], keyed.slack[k]);
                if (100.0 * bounds[k] * slack >= double(percent) * larger &&
                    scorer.similar(j, k, percent))
                    later.push_back(k);
            }
            bits[w] = 0;
        }
    });
}

AnalysisResult analyseSimilarity(const std::vector<AnalysisQuestion> &questions, int percent,
                                 const AnalysisProgress &progress)
{
    AnalysisResult result;
    result.complete = findSimilarQuestions(
        questions, percent,
        [&](std::size_t first, const std::vector<std::size_t> &later) {
            appendListingEntry(result.lines, questions[first].runningNumber, questions[first].text);
            for (std::size_t k : later)
                appendListingEntry(result.lines, questions[k].runningNumber, questions[k].text);
            result.lines.emplace_back();
        },
        progress);
    return result;
}

std::vector<SimilarPair> findSimilarPairs(const std::vector<AnalysisQuestion> &questions,
                                          int percent)
{
    std::vector<SimilarPair> pairs;
    findSimilarQuestions(questions, percent,
                         [&pairs](std::size_t first, const std::vector<std::size_t> &later) {
                             for (std::size_t k : later)
                                 pairs.push_back({first, k});
                         });
    return pairs;
}

std::vector<AnalysisQuestion> readAnalysisQuestions(const std::string &path)
{
    const std::vector<base::StoredQuestion> stored = base::readQuestions(path);
    std::vector<AnalysisQuestion> questions;
    questions.reserve(stored.size());
    for (const base::StoredQuestion &q : stored)
        questions.push_back({q.runningNumber.value_or(0), q.text.value_or(std::string())});
    return questions;
}

} // namespace kv::analysis
