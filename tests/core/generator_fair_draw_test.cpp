/*
 * Tests the fair ticket draw. planFairDraw turns the questions, the group count, the stored
 * questions, the parameters and the options into a plan with a pool and per-question group caps.
 * checkFairDraw reports whether the plan can be kept and why not. drawFairly, after seedRandom,
 * fills the tickets. Random small instances are compared with an exhaustive search. Every draw is
 * checked ticket by ticket for duplicates, group caps, exclusions and repeats.
 */
#include "core/analysis/Similarity.h"
#include "core/generator/FairDraw.h"
#include "core/generator/RandomSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

using namespace kv::generator;

namespace {

enum class GroupRule { OnePerGroup, Unrestricted, Counts };

// A small random instance: a few groups of a few questions, small T and K.
struct Instance
{
    std::vector<SourceQuestion> questions;
    int groups = 0;
    GenerationParams params;
    FairDrawOptions options;
    std::vector<SourceQuestion> stored;
};

const char *const kWords[] = {"закон", "сила", "масса", "тело", "скорость", "время"};

Instance randomInstance(std::mt19937 &rng)
{
    // below(n) gives a number in 0..n-1. Each group gets 0 to 5 questions, so an instance may have
    // no questions at all. T is 1..4 and K is 1..3.
    auto below = [&](int n) { return int(rng() % unsigned(n)); };
    Instance in;
    in.groups = 1 + below(4);
    std::int64_t number = 0;
    for (int g = 1; g <= in.groups; ++g)
        for (int i = below(6); i > 0; --i) {
            ++number;
            std::string text;
            for (int w = 0; w < 3; ++w)
                text += std::string(kWords[below(6)]) + " ";
            // Running numbers are 1, 2, 3… across all groups in order.
            in.questions.push_back({number, g, "q", text});
        }
    in.params.ticketCountText = std::to_string(1 + below(4));
    in.params.questionsPerTicketText = std::to_string(1 + below(3));
    in.params.orderQuestions = false;
    in.params.allowRepeats = below(2) == 1;
    switch (GroupRule(below(3))) {
    case GroupRule::OnePerGroup:
        break;
    case GroupRule::Unrestricted:
        in.params.allowGroupRepeats = true;
        break;
    // Each group with questions gets a count of 0..2. One more count, equal to K, is appended, and
    // in.groups is raised to match. So the last group has a count but no questions.
    case GroupRule::Counts: {
        in.params.useGroupCounts = true;
        in.params.allowGroupRepeats = true;
        std::string counts;
        for (int g = 1; g <= in.groups; ++g)
            counts += std::to_string(below(3)) + " ";
        // At least K in all, so that the count sum rule lets the draw start.
        counts += in.params.questionsPerTicketText;
        in.params.groupCountsText = counts;
        ++in.groups;
        break;
    }
    }
    return in;
}

// Exhaustive search: can T tickets of K questions keep the rules of the plan
// (and, when `similar` is given, keep its pairs apart)?
struct BruteForce
{
    const FairDrawPlan &plan;
    // Each pair is stored with the smaller pool index first, as fits() looks it up.
    std::set<std::pair<std::size_t, std::size_t>> similar; // pool indexes
    std::int64_t T, K;
    // uses counts each pool index over all tickets. ticket holds the pool indexes of the ticket
    // being filled.
    std::vector<int> uses;
    std::vector<std::size_t> ticket;

    // Refuses a pool entry that is already used when repeats are off. It also refuses an entry
    // that is already in the ticket, is similar to an entry in it, or whose group already fills
    // its cap there.
    bool fits(std::size_t p) const
    {
        if (!plan.shape.repeats && uses[p] > 0)
            return false;
        int sameGroup = 0;
        for (std::size_t other : ticket) {
            if (other == p || similar.count({std::min(p, other), std::max(p, other)}))
                return false;
            if (plan.questions[plan.pool[other]].group == plan.questions[plan.pool[p]].group)
                ++sameGroup;
        }
        return sameGroup < plan.capOfPool[p];
    }

    // Fills tickets one after another. Within a ticket the indexes rise, so each set of questions
    // is tried only once.
    bool search(std::int64_t t, std::size_t from)
    {
        if (t == T)
            return true;
        // A full ticket starts the next one empty. It is restored afterwards so the caller's
        // pop_back removes the right entry.
        if (std::int64_t(ticket.size()) == K) {
            const std::vector<std::size_t> done = ticket;
            ticket.clear();
            const bool ok = search(t + 1, 0);
            ticket = done;
            return ok;
        }
        for (std::size_t p = from; p < plan.pool.size(); ++p) { // a ticket is a set
            if (!fits(p))
                continue;
            ++uses[p];
            ticket.push_back(p);
            const bool ok = search(t, p + 1);
            ticket.pop_back();
            --uses[p];
            if (ok)
                return true;
        }
        return false;
    }

    bool exists()
    {
        uses.assign(plan.pool.size(), 0);
        // No tickets or no places always fit. This also keeps search from starting a ticket that
        // can never fill when K is 0.
        return T * K == 0 || search(0, 0);
    }
};

// Checks that the drawn tickets keep every rule of the plan.
void expectRulesKept(const FairDrawPlan &plan, const GenerationResult &r,
                     const std::vector<std::int64_t> &excluded = {})
{
    // Places are laid out ticket by ticket: place q of ticket t is at t*K + q, with both numbered
    // from 1.
    const auto T = std::size_t(plan.shape.tickets), K = std::size_t(plan.shape.perTicket);
    ASSERT_EQ(r.places.size(), T * K);
    std::map<int, int> uses;
    std::map<int, std::int64_t> capOfGroup;
    // The group cap comes from the plan's pool, so a group with no pool entry has a cap of 0.
    for (std::size_t i = 0; i < plan.pool.size(); ++i)
        capOfGroup[plan.questions[plan.pool[i]].group] = plan.capOfPool[i];
    for (std::size_t t = 0; t < T; ++t) {
        std::set<int> inTicket;
        std::map<int, int> perGroup;
        for (std::size_t q = 0; q < K; ++q) {
            const TicketPlace &e = r.places[t * K + q];
            EXPECT_EQ(e.ticket, int(t + 1));
            EXPECT_EQ(e.place, int(q + 1));
            EXPECT_TRUE(inTicket.insert(e.runningNumber).second) << "question twice in a ticket";
            EXPECT_LE(++perGroup[e.group], capOfGroup[e.group]) << "group cap broken";
            EXPECT_TRUE(std::find(excluded.begin(), excluded.end(), e.runningNumber) ==
                        excluded.end());
            ++uses[e.runningNumber];
        }
    }
    // Without repeats, each drawn question may appear in only one place.
    if (!plan.shape.repeats) {
        for (const auto &[n, count] : uses)
            EXPECT_EQ(count, 1) << "question " << n << " repeated";
    }
}

} // namespace

TEST(FairDraw, CheckAndExactDrawAgreeWithExhaustiveSearch)
{
    std::mt19937 rng(2024);
    int feasibleSeen = 0, infeasibleSeen = 0;
    // Each round checks that checkFairDraw and drawFairly both agree with the exhaustive search. A
    // failed draw must carry exactly the report's text as its only message.
    for (int round = 0; round < 600; ++round) {
        Instance in = randomInstance(rng);
        in.options.exact = true;
        const FairDrawPlan plan =
            planFairDraw({in.questions, in.groups, {}}, in.params, in.options);
        ASSERT_FALSE(plan.error) << plan.error->text;
        BruteForce brute{plan, {}, plan.shape.tickets, plan.shape.perTicket, {}, {}};
        const bool exists = brute.exists();
        const FeasibilityReport report = checkFairDraw(plan, in.options);
        ASSERT_EQ(report.feasible, exists) << "round " << round << ": " << report.text;
        (exists ? feasibleSeen : infeasibleSeen)++;

        seedRandom(std::uint32_t(round));
        const GenerationResult r = drawFairly(plan, in.params, in.options);
        ASSERT_EQ(r.ok, exists) << "round " << round;
        if (r.ok) {
            EXPECT_TRUE(r.messages.empty());
            expectRulesKept(plan, r);
        } else {
            ASSERT_EQ(r.messages.size(), 1u);
            EXPECT_EQ(r.messages[0].text, report.text);
        }
    }
    // Both outcomes must occur often, so that the agreement is not shown on one side only.
    EXPECT_GT(feasibleSeen, 100);
    EXPECT_GT(infeasibleSeen, 100);
}

TEST(FairDraw, ReportNamesShortfallExhaustedGroupsAndLargestCounts)
{
    // Groups 1..6 of 10, 10, 10, 10, 2 and 1 questions (43), one question per
    // group in a ticket: 8 tickets of 5 can take 8 * 4 + 2 + 1 = 35 of 40.
    std::vector<SourceQuestion> qs;
    const int sizes[] = {10, 10, 10, 10, 2, 1};
    for (int g = 1; g <= 6; ++g)
        for (int i = 0; i < sizes[g - 1]; ++i)
            qs.push_back({std::int64_t(qs.size() + 1), g, "q", "q"});
    GenerationParams p;
    p.ticketCountText = "8";
    p.questionsPerTicketText = "5";
    // The shortfall is 40 − 35 = 5. Groups 5 and 6 run out. 3 tickets of 5 use 4 × 3 from groups
    // 1..4 and the last 3 from groups 5 and 6. 8 tickets of 4 use only groups 1..4, which hold 10
    // questions each.
    const FeasibilityReport r = checkFairDraw(planFairDraw({qs, 6, {}}, p, {}), {});
    EXPECT_FALSE(r.feasible);
    EXPECT_EQ(r.shortfall, 5);
    EXPECT_EQ(r.exhaustedGroups, (std::vector<int>{5, 6}));
    EXPECT_EQ(r.maxTickets, 3);
    EXPECT_EQ(r.maxPerTicket, 4);
    EXPECT_EQ(r.text, "Не хватает 5 вопросов: исчерпаны группы 5 и 6.\n"
                      "Без повторов можно не более 3 билетов по 5 вопросов или 8 билетов не "
                      "более чем по 4 вопроса.");

    p.ticketCountText = "3";
    // Three tickets of five need 15 places, with at most 3 taken from each group.
    EXPECT_EQ(checkFairDraw(planFairDraw({qs, 6, {}}, p, {}), {}).text, "Правила выполнимы");
    // With these options the same plan is reported as feasible only without regard to similar
    // questions.
    EXPECT_EQ(checkFairDraw(planFairDraw({qs, 6, {}}, p, {}), {false, false, 70, false}).text,
              "Правила выполнимы без учёта похожих вопросов");

    // With repeats a ticket of 7 cannot be filled from 6 groups.
    p.allowRepeats = true;
    p.ticketCountText = "1";
    p.questionsPerTicketText = "7";
    const FeasibilityReport rr = checkFairDraw(planFairDraw({qs, 6, {}}, p, {}), {});
    EXPECT_FALSE(rr.feasible);
    EXPECT_EQ(rr.text, "В билете не хватает 1 вопроса.\n"
                       "Даже с повтором вопросов в билет можно поставить не более 6 вопросов.");

    // Fewer questions than places: repeats are allowed and the check says so.
    p.allowRepeats = false;
    p.ticketCountText = "9";
    p.questionsPerTicketText = "5";
    const FeasibilityReport forced = checkFairDraw(planFairDraw({qs, 6, {}}, p, {}), {});
    EXPECT_TRUE(forced.feasible);
    EXPECT_EQ(forced.text, "Вопросов меньше, чем мест в билетах: вопросы будут повторяться.\n"
                           "Правила выполнимы");
}

TEST(FairDraw, EvenUsesSpreadQuestionsAndAvoidNeedlessRepeats)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        const int groups = 1 + int(rng() % 4);
        std::vector<SourceQuestion> qs;
        for (int g = 1; g <= groups; ++g)
            for (int i = 1 + int(rng() % 5); i > 0; --i)
                qs.push_back({std::int64_t(qs.size() + 1), g, "q", "q"});
        GenerationParams p;
        p.allowRepeats = true;
        p.allowGroupRepeats = true;
        // K never exceeds the number of questions, so each ticket can be filled.
        const int K = 1 + int(rng() % std::min<std::size_t>(qs.size(), 4));
        const int T = 1 + int(rng() % 12);
        p.ticketCountText = std::to_string(T);
        p.questionsPerTicketText = std::to_string(K);
        FairDrawOptions o;
        o.even = true;
        const FairDrawPlan plan = planFairDraw({qs, groups, {}}, p, o);
        seedRandom(std::uint32_t(round));
        const GenerationResult r = drawFairly(plan, p, o);
        ASSERT_TRUE(r.ok) << r.messages[0].text;
        expectRulesKept(plan, r);
        std::map<int, int> uses;
        for (const SourceQuestion &q : qs)
            uses[int(*q.runningNumber)] = 0;
        for (const TicketPlace &e : r.places)
            ++uses[e.runningNumber];
        const int N = int(qs.size());
        // Each question is used between floor and ceiling of T*K/N times. For example, T = 5, K =
        // 3, N = 4 gives 15 / 4, so 3 or 4 uses each.
        for (const auto &[number, count] : uses) {
            EXPECT_GE(count, T * K / N) << "round " << round << " question " << number;
            EXPECT_LE(count, (T * K + N - 1) / N) << "round " << round << " question " << number;
        }
    }
}

TEST(FairDraw, ExcludeStoredNeverDrawsAStoredQuestion)
{
    std::vector<SourceQuestion> qs, stored;
    // Questions 1..12 cycle through groups 1, 2 and 3.
    for (int i = 1; i <= 12; ++i)
        qs.push_back({i, 1 + (i - 1) % 3, "q", "q"});
    for (int i : {2, 7})
        stored.push_back({i, 1, "q", "q"});
    GenerationParams p;
    p.ticketCountText = "3";
    p.questionsPerTicketText = "3";
    FairDrawOptions o;
    o.excludeStored = true;
    const FairDrawPlan plan = planFairDraw({qs, 3, stored}, p, o);
    // The stored entries all say group 1, yet question 2 of group 2 is left out too: stored
    // questions are matched by running number.
    EXPECT_EQ(plan.pool.size(), 10u);
    seedRandom(3);
    const GenerationResult r = drawFairly(plan, p, o);
    ASSERT_TRUE(r.ok);
    expectRulesKept(plan, r, {2, 7});

    // With 5 stored as well, group 2 keeps two questions (8 and 11): the
    // check counts only those, although the whole base would do.
    stored.push_back({5, 2, "q", "q"});
    const FeasibilityReport report = checkFairDraw(planFairDraw({qs, 3, stored}, p, o), o);
    EXPECT_FALSE(report.feasible);
    EXPECT_EQ(report.exhaustedGroups, (std::vector<int>{2}));
    // Without excludeStored the whole base counts and the same rules are feasible.
    EXPECT_TRUE(checkFairDraw(planFairDraw({qs, 3, stored}, p, {}), {}).feasible);
}

TEST(FairDraw, ApartNeverPairsSimilarQuestions)
{
    std::mt19937 rng(11);
    int drawn = 0;
    for (int round = 0; round < 300; ++round) {
        Instance in = randomInstance(rng);
        in.options.apartPercent = 60;
        in.options.even = round % 2 == 1;
        const FairDrawPlan plan =
            planFairDraw({in.questions, in.groups, {}}, in.params, in.options);
        seedRandom(std::uint32_t(round));
        const GenerationResult r = drawFairly(plan, in.params, in.options);
        if (!r.ok)
            continue;
        ++drawn;
        expectRulesKept(plan, r);
        std::map<int, std::string> textOf;
        for (const SourceQuestion &q : in.questions)
            textOf[int(*q.runningNumber)] = *q.text;
        const auto K = std::size_t(plan.shape.perTicket);
        // Every pair of places within each ticket is compared.
        for (std::size_t t = 0; t * K < r.places.size(); ++t)
            for (std::size_t a = 0; a < K; ++a)
                for (std::size_t b = a + 1; b < K; ++b) {
                    int x = r.places[t * K + a].runningNumber,
                        y = r.places[t * K + b].runningNumber;
                    if (x > y)
                        std::swap(x, y); // the earlier question is the first text
                    EXPECT_FALSE(kv::analysis::questionsSimilar(textOf[x], textOf[y], 60))
                        << "round " << round << ": " << x << " and " << y;
                }
    }
    EXPECT_GT(drawn, 100);
}

// Both questions are needed for the single ticket but are similar to each other, so the failure
// names the pair by running numbers.
TEST(FairDraw, ApartReportsThePairsThatBlockTheDraw)
{
    // Two groups of one question each, with the same text: one ticket of two
    // cannot keep them apart.
    const std::vector<SourceQuestion> qs = {{4, 1, "q", "закон сила"}, {9, 2, "q", "закон сила"}};
    GenerationParams p;
    p.ticketCountText = "1";
    p.questionsPerTicketText = "2";
    FairDrawOptions o;
    o.apartPercent = 70;
    const GenerationResult r = drawFairly(planFairDraw({qs, 2, {}}, p, o), p, o);
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.messages[0].text.find("Мешают пары вопросов: 4 и 9."), std::string::npos)
        << r.messages[0].text;
}

TEST(FairDraw, SameSeedSameTicketsAndSeedsDiffer)
{
    std::vector<SourceQuestion> qs;
    for (int i = 1; i <= 60; ++i)
        qs.push_back({i, 1 + (i - 1) % 6, "q", "q"});
    GenerationParams p;
    p.ticketCountText = "10";
    p.questionsPerTicketText = "6";
    p.orderQuestions = true;
    const FairDrawOptions o{true, false, {}, false};
    const FairDrawPlan plan = planFairDraw({qs, 6, {}}, p, o);
    auto draw = [&](std::uint32_t seed) {
        seedRandom(seed);
        std::vector<int> numbers;
        for (const TicketPlace &e : drawFairly(plan, p, o).places)
            numbers.push_back(e.runningNumber);
        return numbers;
    };
    // The same seed must give the same running numbers, and another seed a different draw.
    EXPECT_EQ(draw(5), draw(5));
    EXPECT_NE(draw(5), draw(6));
}
