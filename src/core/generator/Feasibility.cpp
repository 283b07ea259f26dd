/*
 * Decides whether T tickets of K questions fit the groups' supply and, when they do not, builds
 * the report. fillablePlaces gives the bound, summing per group the lesser of the question uses
 * and the places the group's cap allows. When the draw is not feasible, checkFeasibility collects
 * the shortfall and the exhausted groups. It also binary-searches the largest K, and without
 * repeats the largest T, that would work, and words it all in Russian through countedNoun.
 */
#include "Feasibility.h"

#include <algorithm>

namespace kv::generator {

namespace {

// At most this many exhausted groups are named; the rest are counted.
constexpr std::size_t kGroupsNamed = 10;

bool enoughPlaces(const DrawShape &shape, std::int64_t tickets, std::int64_t perTicket)
{
    // With repeats a question may appear once in every ticket, so T uses; without them, once in
    // the whole set.
    const std::int64_t uses = shape.repeats ? tickets : 1;
    return fillablePlaces(shape, tickets, uses, perTicket) >= tickets * perTicket;
}

// The largest value in [0, upTo] for which `works` holds, given that the
// values that work form an interval starting at 0.
template <typename Works> std::int64_t largestWorking(std::int64_t upTo, Works works)
{
    // The middle rounds up so that low = mid always moves on; e.g. upTo 5 with values up to 3
    // working: mid 3 works, mid 4 fails, result 3.
    std::int64_t low = 0, high = upTo; // works(0) always holds
    while (low < high) {
        const std::int64_t mid = low + (high - low + 1) / 2;
        if (works(mid))
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

std::string groupList(const std::vector<int> &groups)
{
    std::string text = groups.size() == 1 ? "исчерпана группа " : "исчерпаны группы ";
    const std::size_t named = std::min(groups.size(), kGroupsNamed);
    for (std::size_t i = 0; i < named; ++i) {
        // " и " joins the last two only when every group is named; a cut list keeps commas and
        // ends with " и ещё N", e.g. 2, 5 и 7.
        if (i > 0)
            text += (i + 1 == named && named == groups.size()) ? " и " : ", ";
        text += std::to_string(groups[i]);
    }
    if (named < groups.size())
        text += " и ещё " + std::to_string(groups.size() - named);
    return text;
}

} // namespace

std::string countedNoun(std::int64_t n, const char *one, const char *few, const char *many)
{
    // Numbers ending in 11–14 take the many form; otherwise a last digit of 1 takes one and 2–4
    // take few, e.g. 21 вопрос, 12 вопросов, 23 вопроса.
    const std::int64_t lastTwo = n % 100;
    const std::int64_t last = n % 10;
    const char *noun = many;
    if (lastTwo < 11 || lastTwo > 14) {
        if (last == 1)
            noun = one;
        else if (last >= 2 && last <= 4)
            noun = few;
    }
    return std::to_string(n) + " " + noun;
}

std::int64_t fillablePlaces(const DrawShape &shape, std::int64_t tickets,
                            std::int64_t usesPerQuestion, std::int64_t perTicket)
{
    // A question is never twice in one ticket, so its uses are capped at T; e.g. N_g 5, cap 2, T
    // 4, one use each: min(5, 8) = 5 places.
    const std::int64_t uses = std::min(usesPerQuestion, tickets);
    std::int64_t places = 0;
    for (const GroupSupply &g : shape.groups) {
        const std::int64_t cap = shape.groupsUnrestricted ? perTicket : g.cap;
        places += std::min(g.questions * uses, tickets * cap);
    }
    return places;
}

FeasibilityReport checkFeasibility(const DrawShape &shape, bool similarQuestionsIgnored)
{
    FeasibilityReport report;
    const std::int64_t T = shape.tickets;
    const std::int64_t K = shape.perTicket;
    std::string note;
    if (shape.repeatsForced)
        note = "Вопросов меньше, чем мест в билетах: вопросы будут повторяться.\n";
    // With no tickets or no places per ticket there is nothing to fill, so the draw is feasible at
    // once.
    report.feasible = T == 0 || K == 0 || enoughPlaces(shape, T, K);
    if (report.feasible) {
        // With repeats every ticket draws from the same supply, so any number of tickets works,
        // shown as -1.
        report.maxTickets = shape.repeats ? -1 : T;
        report.maxPerTicket = K;
        report.text =
            note + (similarQuestionsIgnored ? "Правила выполнимы без учёта похожих вопросов"
                                            : "Правила выполнимы");
        return report;
    }

    const std::int64_t fillable = fillablePlaces(shape, T, shape.repeats ? T : 1, K);
    for (const GroupSupply &g : shape.groups) {
        const std::int64_t cap = shape.groupsUnrestricted ? K : g.cap;
        // A group with cap 0 is never counted as exhausted, since a ticket takes none of it.
        if (cap > 0 && g.questions < (shape.repeats ? cap : T * cap))
            report.exhaustedGroups.push_back(g.group);
    }
    std::sort(report.exhaustedGroups.begin(), report.exhaustedGroups.end());
    // K itself failed, so the search runs up to K - 1 and relies on every smaller K working once
    // one does.
    report.maxPerTicket =
        largestWorking(K - 1, [&](std::int64_t k) { return enoughPlaces(shape, T, k); });

    std::string first, second;
    if (shape.repeats) {
        // Every ticket is on its own: it is one ticket that cannot be filled.
        report.shortfall = K - fillable / T;
        report.maxTickets = 0;
        first = "В билете не хватает " +
                countedNoun(report.shortfall, "вопроса", "вопросов", "вопросов");
        second = "Даже с повтором вопросов в билет можно поставить не более " +
                 countedNoun(report.maxPerTicket, "вопроса", "вопросов", "вопросов");
    } else {
        report.shortfall = T * K - fillable;
        // T failed, so the search for the largest T runs up to T - 1 with K kept.
        report.maxTickets =
            largestWorking(T - 1, [&](std::int64_t t) { return enoughPlaces(shape, t, K); });
        first = "Не хватает " + countedNoun(report.shortfall, "вопроса", "вопросов", "вопросов");
        second = "Без повторов можно не более " +
                 countedNoun(report.maxTickets, "билета", "билетов", "билетов") + " по " +
                 countedNoun(K, "вопросу", "вопроса", "вопросов") + " или " +
                 countedNoun(T, "билет", "билета", "билетов") + " не более чем по " +
                 countedNoun(report.maxPerTicket, "вопросу", "вопроса", "вопросов");
    }
    if (!report.exhaustedGroups.empty())
        first += ": " + groupList(report.exhaustedGroups);
    // The forced-repeats note, when present, comes before both lines.
    report.text = note + first + ".\n" + second + ".";
    return report;
}

} // namespace kv::generator
