#include "FairDraw.h"

#include "RandomSource.h"

#include "core/analysis/Similarity.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace kv::generator {

namespace {

// With similar questions kept apart a ticket may run into a dead end (the
// flow bound does not see similarity): the ticket is drawn again, and after
// that many tries the whole draw starts again, a few times.
constexpr int kTicketTries = 200;
constexpr int kDrawTries = 5;
constexpr std::size_t kPairsNamed = 5;

// The draw over the pool. A question may be used `budget` more times, at most
// once per ticket; "unlimited" questions (repeats allowed, uses not evened)
// keep their budget, which is then at least the number of tickets left.
//
// The remaining problem is the ticket being filled (r places left, c'_g more
// questions of group g, questions already in it excluded) and T' empty
// tickets after it. Its min cut over groups x tickets reduces, by concavity,
// to three sums per group:
//   P_g = questions with budget left and not in the ticket,
//   Q_g = sum of min(u_q, T' + [q not in the ticket]),
//   R_g = sum of min(u_q, T'),
// and it is feasible exactly when
//   sum min(T' c_g, R_g)                                        >= T' K,
//   sum min(c'_g, P_g)                                          >= r,
//   sum min(T' c_g + c'_g, T' c_g + P_g, c'_g + R_g, Q_g)       >= T' K + r.
class Drawing
{
public:
    Drawing(const FairDrawPlan &plan, std::int64_t tickets, std::int64_t perTicket,
            std::int64_t budget, bool unlimited, bool even,
            const std::vector<std::vector<std::uint32_t>> &similar)
        : m_tickets(tickets), m_perTicket(perTicket), m_initialBudget(budget),
          m_unlimited(unlimited), m_even(even), m_similar(similar)
    {
        const std::size_t n = plan.pool.size();
        m_slotOf.resize(n);
        std::map<int, std::size_t> slotOfGroup;
        for (std::size_t p = 0; p < n; ++p) {
            const int group = plan.questions[plan.pool[p]].group;
            auto [it, added] = slotOfGroup.try_emplace(group, m_slots.size());
            if (added) {
                m_slots.emplace_back();
                m_slots.back().cap = plan.capOfPool[p];
            }
            m_slotOf[p] = it->second;
        }
        m_budget.assign(n, budget);
        m_inTicket.assign(n, 0);
        m_blocked.assign(n, 0);
        m_classOf.assign(n, 0);
        m_positionOf.assign(n, 0);
        m_keepApart = std::any_of(m_similar.begin(), m_similar.end(),
                                  [](const auto &list) { return !list.empty(); });
    }

    // Fills `chosen` (T x K pool indexes, ticket-major). False when a ticket
    // could not be completed with similar questions kept apart
    // (blockingPairs() then names pairs that stood in the way) or when the
    // progress callback stopped the draw (`stopped`).
    bool draw(std::vector<std::uint32_t> &chosen, const GenerationCallbacks &callbacks,
              bool &stopped)
    {
        for (int attempt = 0; attempt < kDrawTries; ++attempt) {
            if (attempt > 0)
                std::fill(m_budget.begin(), m_budget.end(), m_initialBudget);
            chosen.clear();
            bool complete = true;
            rebuild(1);
            for (std::int64_t t = 1; t <= m_tickets && complete; ++t) {
                if (t > 1)
                    advance(t);
                complete = drawTicket(t);
                if (!complete)
                    break;
                chosen.insert(chosen.end(), m_ticket.begin(), m_ticket.end());
                if (callbacks.progress && !callbacks.progress(int(t), int(m_tickets))) {
                    stopped = true;
                    return false;
                }
            }
            releaseTicket(false);
            if (complete)
                return true;
        }
        return false;
    }

    const std::vector<std::pair<std::uint32_t, std::uint32_t>> &blockingPairs() const
    {
        return m_blockingPairs;
    }

private:
    struct Class
    {
        std::int64_t budget = 0;
        std::vector<std::uint32_t> members;
    };

    struct Choice
    {
        std::size_t slot;
        std::size_t cls;
    };

    struct Slot
    {
        std::int64_t cap = 0;  // c_g
        std::int64_t left = 0; // c'_g
        std::int64_t P = 0, Q = 0, R = 0;
        std::int64_t A = 0, B = 0, C = 0;             // its terms of the three sums
        std::vector<Class> classes;                   // candidates by budget left
        std::map<std::int64_t, std::int64_t> budgets; // questions by budget left (> 0)
    };

    std::int64_t termA(const Slot &s, std::int64_t R) const
    {
        return std::min(m_ticketsAfter * s.cap, R);
    }
    static std::int64_t termB(std::int64_t left, std::int64_t P) { return std::min(left, P); }
    std::int64_t termC(const Slot &s, std::int64_t left, std::int64_t P, std::int64_t Q,
                       std::int64_t R) const
    {
        const std::int64_t full = m_ticketsAfter * s.cap;
        return std::min({full + left, full + P, left + R, Q});
    }

    void setTerms(Slot &s)
    {
        m_sumA -= s.A, m_sumB -= s.B, m_sumC -= s.C;
        s.A = termA(s, s.R);
        s.B = termB(s.left, s.P);
        s.C = termC(s, s.left, s.P, s.Q, s.R);
        m_sumA += s.A, m_sumB += s.B, m_sumC += s.C;
    }

    std::int64_t usesAfter(std::int64_t u) const { return m_unlimited ? u : u - 1; }

    // Whether taking a question of slot g with budget u into the ticket keeps
    // the rest feasible.
    bool keepsFeasible(const Slot &s, std::int64_t u) const
    {
        const std::int64_t after = usesAfter(u);
        const std::int64_t P = s.P - 1;
        const std::int64_t Q =
            s.Q - std::min(u, m_ticketsAfter + 1) + std::min(after, m_ticketsAfter);
        const std::int64_t R = s.R - std::min(u, m_ticketsAfter) + std::min(after, m_ticketsAfter);
        const std::int64_t left = s.left - 1;
        const std::int64_t need = m_ticketsAfter * m_perTicket;
        return m_sumA - s.A + termA(s, R) >= need &&
               m_sumB - s.B + termB(left, P) >= m_placesLeft - 1 &&
               m_sumC - s.C + termC(s, left, P, Q, R) >= need + m_placesLeft - 1;
    }

    // The state at the start of ticket t, from the budgets alone.
    void rebuild(std::int64_t t)
    {
        m_ticketsAfter = m_tickets - t;
        m_placesLeft = m_perTicket;
        m_sumA = m_sumB = m_sumC = 0;
        for (Slot &s : m_slots) {
            s.left = s.cap;
            s.P = s.Q = s.R = s.A = s.B = s.C = 0;
            s.classes.clear();
            s.budgets.clear();
        }
        for (std::size_t p = 0; p < m_budget.size(); ++p) {
            const std::int64_t u = m_budget[p];
            if (u <= 0)
                continue;
            Slot &s = m_slots[m_slotOf[p]];
            s.P += 1;
            s.Q += std::min(u, m_ticketsAfter + 1);
            s.R += std::min(u, m_ticketsAfter);
            ++s.budgets[u];
            addToClass(s, std::uint32_t(p));
        }
        for (Slot &s : m_slots)
            setTerms(s);
    }

    // From the end of ticket t - 1 to the start of ticket t: its questions
    // become candidates again and one ticket fewer follows. With the cap of
    // uses T' + 1 falling to T', Q becomes the old R and R loses one for every
    // question with T' uses or more left.
    void advance(std::int64_t t)
    {
        const std::int64_t before = m_ticketsAfter;
        m_ticketsAfter = m_tickets - t;
        m_placesLeft = m_perTicket;
        for (std::uint32_t p : m_ticket) {
            m_inTicket[p] = 0;
            for (std::uint32_t other : m_similar[p])
                --m_blocked[other];
            if (m_budget[p] > 0)
                addToClass(m_slots[m_slotOf[p]], p);
        }
        m_ticket.clear();
        m_sumA = m_sumB = m_sumC = 0;
        for (Slot &s : m_slots) {
            s.left = s.cap;
            s.Q = s.R;
            s.P = 0;
            for (auto it = s.budgets.begin(); it != s.budgets.end(); ++it) {
                s.P += it->second;
                if (it->first >= before)
                    s.R -= it->second;
            }
            s.A = s.B = s.C = 0;
            setTerms(s);
        }
    }

    void addToClass(Slot &s, std::uint32_t p)
    {
        const std::int64_t u = m_budget[p];
        std::size_t c = 0;
        while (c < s.classes.size() && s.classes[c].budget != u)
            ++c;
        if (c == s.classes.size())
            s.classes.push_back({u, {}});
        m_classOf[p] = std::uint32_t(c);
        m_positionOf[p] = std::uint32_t(s.classes[c].members.size());
        s.classes[c].members.push_back(p);
    }

    void take(std::uint32_t p)
    {
        Slot &s = m_slots[m_slotOf[p]];
        std::vector<std::uint32_t> &members = s.classes[m_classOf[p]].members;
        const std::uint32_t last = members.back();
        members[m_positionOf[p]] = last;
        m_positionOf[last] = m_positionOf[p];
        members.pop_back();

        const std::int64_t u = m_budget[p];
        const std::int64_t after = usesAfter(u);
        s.P -= 1;
        s.Q += std::min(after, m_ticketsAfter) - std::min(u, m_ticketsAfter + 1);
        s.R += std::min(after, m_ticketsAfter) - std::min(u, m_ticketsAfter);
        s.left -= 1;
        m_placesLeft -= 1;
        setTerms(s);
        if (after != u) {
            if (--s.budgets[u] == 0)
                s.budgets.erase(u);
            if (after > 0)
                ++s.budgets[after];
        }
        m_budget[p] = after;
        m_inTicket[p] = 1;
        m_ticket.push_back(p);
        for (std::uint32_t other : m_similar[p])
            ++m_blocked[other];
    }

    // Empties the ticket; `undo` gives its questions their uses back.
    void releaseTicket(bool undo)
    {
        for (std::uint32_t p : m_ticket) {
            m_inTicket[p] = 0;
            if (undo && !m_unlimited)
                ++m_budget[p];
            for (std::uint32_t other : m_similar[p])
                --m_blocked[other];
        }
        m_ticket.clear();
    }

    bool drawTicket(std::int64_t t)
    {
        for (int attempt = 0; attempt < kTicketTries; ++attempt) {
            if (attempt > 0)
                rebuild(t);
            bool complete = true;
            for (std::int64_t q = 0; q < m_perTicket && complete; ++q)
                complete = fillPlace();
            if (complete)
                return true;
            releaseTicket(true);
        }
        return false;
    }

    bool fillPlace()
    {
        std::vector<Choice> feasible;
        std::int64_t best = 0;
        for (std::size_t g = 0; g < m_slots.size(); ++g) {
            const Slot &s = m_slots[g];
            if (s.left <= 0)
                continue;
            for (std::size_t c = 0; c < s.classes.size(); ++c)
                if (!s.classes[c].members.empty() && keepsFeasible(s, s.classes[c].budget))
                    feasible.push_back({g, c});
        }
        // The candidates: every question of a feasible class (not similar to
        // one already in the ticket); evened draws take the least used.
        auto eligible = [&](std::uint32_t p) { return m_blocked[p] == 0; };
        for (const Choice &ch : feasible) {
            const Class &cls = m_slots[ch.slot].classes[ch.cls];
            if (std::any_of(cls.members.begin(), cls.members.end(), eligible))
                best = std::max(best, cls.budget);
        }
        std::vector<std::uint32_t> candidates;
        std::uint64_t total = 0;
        for (const Choice &ch : feasible) {
            const Class &cls = m_slots[ch.slot].classes[ch.cls];
            if (m_even && cls.budget != best)
                continue;
            if (m_keepApart) {
                for (std::uint32_t p : cls.members)
                    if (eligible(p))
                        candidates.push_back(p);
            } else {
                total += cls.members.size();
            }
        }
        if (m_keepApart) {
            if (candidates.empty()) {
                noteBlockingPairs(feasible);
                return false;
            }
            take(candidates[randomBelow(std::uint32_t(candidates.size()))]);
            return true;
        }
        if (total == 0)
            return false; // cannot happen while the rest is feasible
        std::uint64_t pick = randomBelow(std::uint32_t(total));
        for (const Choice &ch : feasible) {
            const Class &cls = m_slots[ch.slot].classes[ch.cls];
            if (m_even && cls.budget != best)
                continue;
            if (pick < cls.members.size()) {
                take(cls.members[std::size_t(pick)]);
                return true;
            }
            pick -= cls.members.size();
        }
        return false;
    }

    // Pairs of a question of the ticket and a candidate it kept out.
    void noteBlockingPairs(const std::vector<Choice> &feasible)
    {
        for (const auto &ch : feasible)
            for (std::uint32_t p : m_slots[ch.slot].classes[ch.cls].members)
                for (std::uint32_t other : m_similar[p])
                    if (m_inTicket[other] && m_blockingPairs.size() < kPairsNamed) {
                        const std::pair<std::uint32_t, std::uint32_t> pair{std::min(p, other),
                                                                           std::max(p, other)};
                        if (std::find(m_blockingPairs.begin(), m_blockingPairs.end(), pair) ==
                            m_blockingPairs.end())
                            m_blockingPairs.push_back(pair);
                    }
    }

    const std::int64_t m_tickets, m_perTicket, m_initialBudget;
    const bool m_unlimited, m_even;
    const std::vector<std::vector<std::uint32_t>> &m_similar;
    std::vector<Slot> m_slots;
    std::vector<std::size_t> m_slotOf;
    std::vector<std::int64_t> m_budget;
    std::vector<char> m_inTicket;
    std::vector<int> m_blocked;
    std::vector<std::uint32_t> m_classOf, m_positionOf;
    std::vector<std::uint32_t> m_ticket;
    std::int64_t m_ticketsAfter = 0, m_placesLeft = 0;
    std::int64_t m_sumA = 0, m_sumB = 0, m_sumC = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_blockingPairs;
    bool m_keepApart = false;
};

std::int64_t capOf(int group, const GenerationParams &params, const RunCounts &run)
{
    if (params.useGroupCounts)
        return (group >= 0 && group <= kMaxGroupIndex)
                   ? std::max<std::int64_t>(0, run.groups.counts[std::size_t(group)])
                   : 0;
    return params.allowGroupRepeats ? run.perTicket : 1;
}

// Uses allowed per question: 1 without repeats; with repeats and evened
// uses, the smallest number from ceil(T*K/N) up that keeps the draw
// feasible; otherwise unlimited (0 here).
std::int64_t usesPerQuestion(const FairDrawPlan &plan, const FairDrawOptions &options)
{
    const DrawShape &shape = plan.shape;
    if (!shape.repeats)
        return 1;
    if (!options.even || plan.pool.empty())
        return 0;
    const std::int64_t places = shape.tickets * shape.perTicket;
    const auto n = std::int64_t(plan.pool.size());
    std::int64_t uses = std::max<std::int64_t>(1, (places + n - 1) / n);
    while (uses < shape.tickets &&
           fillablePlaces(shape, shape.tickets, uses, shape.perTicket) < places)
        ++uses;
    return uses;
}

GenerationResult stopped(GenerationResult result, const GenerationMessage &message,
                         const GenerationCallbacks &callbacks)
{
    result.ok = false;
    result.places.clear();
    result.messages.push_back(message);
    if (callbacks.showMessage)
        callbacks.showMessage(message);
    return result;
}

} // namespace

FairDrawPlan planFairDraw(const FairDrawSource &source, const GenerationParams &params,
                          const FairDrawOptions &options)
{
    FairDrawPlan plan;
    const RunCounts run = readRunCounts(params, source.groupCount);
    if (run.error) {
        plan.error = run.error;
        return plan;
    }
    try {
        plan.questions = workingQuestions(source.questions);
    } catch (const std::exception &) {
        plan.error = GenerationMessage{kTitleError, kGeneralErrorText};
        return plan;
    }
    std::set<std::int64_t> storedNumbers;
    if (options.excludeStored)
        for (const SourceQuestion &q : source.stored)
            if (q.runningNumber)
                storedNumbers.insert(*q.runningNumber);

    DrawShape &shape = plan.shape;
    shape.tickets = run.tickets;
    shape.perTicket = run.perTicket;
    shape.groupsUnrestricted = !params.useGroupCounts && params.allowGroupRepeats;
    std::map<int, std::size_t> groupIndex;
    std::int64_t remaining = 0;
    for (std::size_t i = 0; i < plan.questions.size(); ++i) {
        const TicketPlace &q = plan.questions[i];
        if (storedNumbers.count(q.runningNumber))
            continue;
        ++remaining;
        const std::int64_t cap = capOf(q.group, params, run);
        if (cap <= 0)
            continue; // a group without a count is never drawn
        plan.pool.push_back(i);
        plan.capOfPool.push_back(cap);
        auto [it, added] = groupIndex.try_emplace(q.group, shape.groups.size());
        if (added)
            shape.groups.push_back({q.group, 0, cap});
        ++shape.groups[it->second].questions;
    }
    // As the count fields do: fewer questions than places allow repeats.
    shape.repeatsForced = remaining < shape.tickets * shape.perTicket;
    shape.repeats = params.allowRepeats || shape.repeatsForced;
    return plan;
}

FeasibilityReport checkFairDraw(const FairDrawPlan &plan, const FairDrawOptions &options)
{
    if (plan.error) {
        FeasibilityReport report;
        report.text = plan.error->text;
        return report;
    }
    return checkFeasibility(plan.shape, options.apartPercent.has_value());
}

GenerationResult drawFairly(const FairDrawPlan &plan, const GenerationParams &params,
                            const FairDrawOptions &options, const GenerationCallbacks &callbacks)
{
    GenerationResult result;
    if (plan.error)
        return stopped(result, *plan.error, callbacks);
    const DrawShape &shape = plan.shape;
    result.tickets = int(shape.tickets);
    result.questionsPerTicket = int(shape.perTicket);
    const FeasibilityReport report = checkFairDraw(plan, options);
    if (!report.feasible)
        return stopped(result, {kTitleAttention, report.text}, callbacks);

    std::vector<std::vector<std::uint32_t>> similar(plan.pool.size());
    if (options.apartPercent) {
        std::vector<analysis::AnalysisQuestion> texts;
        texts.reserve(plan.pool.size());
        for (std::size_t i : plan.pool)
            texts.push_back({plan.questions[i].runningNumber, plan.questions[i].text});
        for (const analysis::SimilarPair &pair :
             analysis::findSimilarPairs(texts, *options.apartPercent)) {
            similar[pair.first].push_back(std::uint32_t(pair.second));
            similar[pair.second].push_back(std::uint32_t(pair.first));
        }
    }

    const std::int64_t uses = usesPerQuestion(plan, options);
    Drawing drawing(plan, shape.tickets, shape.perTicket, uses == 0 ? shape.tickets : uses,
                    uses == 0, options.even, similar);
    std::vector<std::uint32_t> chosen;
    bool stop = false;
    if (!drawing.draw(chosen, callbacks, stop)) {
        if (stop)
            return stopped(result, {"", kStoppedText}, callbacks);
        std::string text = "Не удалось составить билеты так, чтобы похожие вопросы (совпадение "
                           "от " +
                           std::to_string(*options.apartPercent) + " %) не попали в один билет.";
        if (!drawing.blockingPairs().empty()) {
            text += "\nМешают пары вопросов:";
            for (const auto &[a, b] : drawing.blockingPairs())
                text += " " + std::to_string(plan.questions[plan.pool[a]].runningNumber) + " и " +
                        std::to_string(plan.questions[plan.pool[b]].runningNumber) + ";";
            text.back() = '.';
        }
        text += "\n" + report.text + ".";
        return stopped(result, {kTitleAttention, text}, callbacks);
    }

    const auto K = std::size_t(shape.perTicket);
    result.places.resize(chosen.size());
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const TicketPlace &question = plan.questions[plan.pool[chosen[i]]];
        TicketPlace &place = result.places[i];
        place.runningNumber = question.runningNumber;
        place.group = question.group;
        place.line = question.line;
        place.text = question.text;
        place.ticket = std::int16_t(i / K + 1);
        place.place = std::int16_t(i % K + 1);
    }
    if (params.orderQuestions)
        orderTickets(result.places, result.tickets, result.questionsPerTicket, params.order);
    result.ok = true;
    return result;
}

} // namespace kv::generator
