#include "Generator.h"

#include "RandomSource.h"

#include "core/base/BaseTables.h"
#include "core/base/GroupRecords.h"
#include "platform/text/Cp1251.h"
#include "platform/text/TextHelpers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <new>
#include <stdexcept>

namespace kv::generator {

const char *const kTitleAttention = "ВНИМАНИЕ";
const char *const kTitleError = "ОШИБКА !!!";
const char *const kRelaxRepeatsText =
    "Не могу выполнить, поэтому включаю повтор вопросов с билета №";
const char *const kRelaxGroupsText = "Не могу выполнить, поэтому включаю повтор групп с билета №";
const char *const kSumErrorText = "Ошибка! Кол. вопросов в билете > суммы заданного кол. из групп";
const char *const kGeneralErrorText = "Ошибка генерации билетов";
const char *const kOldTicketsKept = "Прежние билеты сохранены без изменений.";
const char *const kStoppedText = "Генерация билетов прервана. Сохранённые билеты не изменены.";

namespace {

const char *const kTooManyCountsText =
    "Количество вопросов из групп можно задать не более чем для 100 групп.";
const char *const kEmptyBaseText = "В базе нет вопросов: билеты составить не из чего. "
                                   "Сохранённые билеты не изменены.";

// A failure the run reports with its own message and title.
struct RunStopped
{
    GenerationMessage message;
};

// A question's number as the ticket table can hold it; `what` names the
// number in a message: "№п/п" or "номер группы".
std::int64_t ticketNumber(std::optional<std::int64_t> value, const char *what, std::int64_t min,
                          std::int64_t max)
{
    const std::int64_t v = value.value_or(0);
    if (v < min || v > max)
        throw std::out_of_range(std::string("У вопроса ") + what + " " + std::to_string(v) +
                                ": в таблицу билетов помещаются числа от " + std::to_string(min) +
                                " до " + std::to_string(max) + ".");
    return v;
}

// The running number and the group of a question as the ticket table holds them.
struct CheckedNumbers
{
    std::int32_t runningNumber;
    std::int16_t group;
};
CheckedNumbers checkedNumbers(const SourceQuestion &s)
{
    const auto number =
        std::int32_t(ticketNumber(s.runningNumber, "№п/п", kv::base::kMinTicketRunningNumber,
                                  kv::base::kMaxTicketRunningNumber));
    const auto group =
        std::int16_t(ticketNumber(s.group, "номер группы", std::numeric_limits<std::int16_t>::min(),
                                  std::numeric_limits<std::int16_t>::max()));
    return {number, group};
}

// A text of the questions table as a ticket place holds it: null as three spaces.
const char *const kNullText = "   ";
const std::string &placeText(const std::optional<std::string> &text)
{
    static const std::string null = kNullText;
    return text ? *text : null;
}
// The same, moved out of `text`.
std::string takePlaceText(std::optional<std::string> &text)
{
    return text ? std::move(*text) : std::string(kNullText);
}

// The exchange procedure that orders the places of each ticket: `key(slot)`
// gives a place's key, `swap(a, b)` exchanges the questions of two places.
template <typename Slot, typename Key, typename Swap>
void exchangeOrder(Slot *places, int tickets, int questionsPerTicket, Key key, Swap swap)
{
    const auto K = std::size_t(questionsPerTicket);
    for (std::size_t t = 0; t < std::size_t(tickets); ++t) {
        Slot *ticket = places + t * K;
        for (std::size_t a = 0; a < K; ++a) {
            std::int32_t least = key(ticket[a]);
            for (std::size_t b = a + 1; b < K; ++b) {
                if (key(ticket[b]) < least) {
                    swap(ticket[a], ticket[b]);
                    least = key(ticket[a]);
                }
            }
        }
    }
}

// What the drawing keeps of a question: its group and its use mark (the
// ticket that took it last, 0 for none).
struct DrawnQuestion
{
    std::int16_t group = 0;
    std::int16_t ticket = 0;
};

// A place of a ticket while drawing: the question it took and its group.
struct DrawnPlace
{
    std::uint32_t question = 0;
    std::int16_t group = 0;
};

// "Количество билетов «1x» не является целым числом."
std::string notANumber(const char *what, const std::string &text)
{
    return std::string(what) + " «" + kv::text::fromCp1251(text).toStdString() +
           "» не является целым числом.";
}

class Drawing
{
public:
    Drawing(std::vector<DrawnQuestion> &questions, std::vector<DrawnPlace> &places, int K,
            const GroupCounts &counts, const GenerationParams &params,
            const GenerationCallbacks &callbacks, GenerationResult &result)
        : m_questions(questions), m_places(places), m_perTicket(K), m_counts(counts),
          m_callbacks(callbacks), m_result(result), m_allowRepeatsBox(params.allowRepeats),
          m_allowGroupRepeatsBox(params.allowGroupRepeats),
          m_useGroupCountsBox(params.useGroupCounts), m_repeatsAllowed(params.allowRepeats),
          m_unused((questions.size() + 63) / 64, 0)
    {
        for (std::size_t c = 0; c < questions.size(); ++c)
            markUse(c);
    }

    void fill(int t, int q)
    {
        const auto N = std::uint32_t(m_questions.size());
        for (;;) {
            std::uint32_t c = 0;
            bool found = false;
            for (int draw = 0; draw < 3 && !found; ++draw) {
                c = randomBelow(N);
                found = passes(c, t, q, true);
            }
            if (!found)
                found = scan(c, t, q);
            if (found) {
                place(c, t, q);
                return;
            }
            relax(t, q);
        }
    }

private:
    bool scan(std::uint32_t &c, int t, int q)
    {
        const auto N = std::int64_t(m_questions.size());
        const bool ascendingFirst = nextRandom() % 2 == 1;
        const std::int64_t start = c;
        // What passes(i, t, q, false) says, with the group rule decided once
        // per group for this place (when first needed) rather than once per
        // question: -1 not yet decided, 0 no, 1 yes.
        std::array<std::int8_t, kMaxGroupIndex + 1> groupAllowed;
        groupAllowed.fill(-1);
        auto groupAllowedHere = [&](int g) {
            std::int8_t &allowed = groupAllowed[std::size_t(g)];
            if (allowed < 0)
                allowed = groupPasses(g, t, q) ? 1 : 0;
            return allowed == 1;
        };
        auto passing = [&](std::int64_t i) {
            const DrawnQuestion &question = m_questions[std::size_t(i)];
            if (m_repeatsAllowed ? question.ticket == t : question.ticket != 0)
                return false;
            const int g = question.group;
            if (g < 0 || g > kMaxGroupIndex)
                return groupPasses(g, t, q);
            return groupAllowedHere(g);
        };
        // The first passing question from `from` on, found group by group:
        // each group's questions in order, a barred group skipped whole. The
        // nearest of the groups' first ones is the one a look at every
        // question would meet first. -1 when none passes.
        auto nearestByGroup = [&](std::int64_t from, bool ascending) {
            const std::vector<std::vector<std::uint32_t>> &lists = questionsByGroup();
            std::int64_t best = -1;
            auto beyondBest = [&](std::int64_t i) {
                return best >= 0 && (ascending ? i >= best : i <= best);
            };
            for (std::size_t g = 0; g < lists.size(); ++g) {
                const std::vector<std::uint32_t> &list = lists[g];
                if (list.empty() || (g <= kMaxGroupIndex && !groupAllowedHere(int(g))))
                    continue;
                if (ascending) {
                    for (auto it = std::lower_bound(list.begin(), list.end(), from);
                         it != list.end() && !beyondBest(*it); ++it)
                        if (passing(*it)) {
                            best = *it;
                            break;
                        }
                } else {
                    for (auto it = std::upper_bound(list.begin(), list.end(), from);
                         it != list.begin() && !beyondBest(*(it - 1)); --it)
                        if (passing(*(it - 1))) {
                            best = *(it - 1);
                            break;
                        }
                }
            }
            return best;
        };
        for (int pass = 0; pass < 2; ++pass) {
            const bool ascending = (pass == 0) == ascendingFirst;
            const std::int64_t step = ascending ? 1 : -1;
            // Without repeats only unused questions can pass: the others are
            // skipped without a look. Mostly a passing one is near; past a
            // short look the search goes group by group. Either way the
            // first that passes is the same.
            auto next = [&](std::int64_t i) {
                return m_repeatsAllowed ? i : nextUnused(i, ascending);
            };
            std::int64_t i = next(start);
            for (int looked = 0; i >= 0 && i < N && looked < kShortScan; ++looked) {
                if (passing(i)) {
                    c = std::uint32_t(i);
                    return true;
                }
                i = next(i + step);
            }
            if (i >= 0 && i < N) {
                const std::int64_t found = nearestByGroup(i, ascending);
                if (found >= 0) {
                    c = std::uint32_t(found);
                    return true;
                }
            }
        }
        return false;
    }

    // The questions of each group 0..100 in order, then those of all other
    // groups; made when a scan first needs them.
    const std::vector<std::vector<std::uint32_t>> &questionsByGroup()
    {
        if (m_byGroup.empty()) {
            m_byGroup.resize(kMaxGroupIndex + 2);
            for (std::size_t c = 0; c < m_questions.size(); ++c) {
                const int g = m_questions[c].group;
                m_byGroup[g >= 0 && g <= kMaxGroupIndex ? std::size_t(g) : kMaxGroupIndex + 1]
                    .push_back(std::uint32_t(c));
            }
        }
        return m_byGroup;
    }

    // Keeps the unused set true to question c's use mark.
    void markUse(std::size_t c)
    {
        const std::uint64_t bit = std::uint64_t{1} << (c % 64);
        if (m_questions[c].ticket == 0)
            m_unused[c / 64] |= bit;
        else
            m_unused[c / 64] &= ~bit;
    }

    // The nearest unused question from `from` on (up or down, `from`
    // included); -1 when there is none.
    std::int64_t nextUnused(std::int64_t from, bool ascending) const
    {
        const auto N = std::int64_t(m_questions.size());
        if (from < 0 || from >= N)
            return -1;
        std::size_t word = std::size_t(from) / 64;
        const unsigned offset = unsigned(from % 64);
        std::uint64_t bits = m_unused[word] & (ascending ? ~std::uint64_t{0} << offset
                                                         : ~std::uint64_t{0} >> (63 - offset));
        while (bits == 0) {
            if (ascending ? word + 1 == m_unused.size() : word == 0)
                return -1;
            word = ascending ? word + 1 : word - 1;
            bits = m_unused[word];
        }
        const int at = ascending ? std::countr_zero(bits) : 63 - std::countl_zero(bits);
        return std::int64_t(word * 64) + at;
    }

    bool passes(std::uint32_t c, int t, int q, bool strict) const
    {
        if (c >= m_questions.size())
            return false;
        const DrawnQuestion &question = m_questions[c];
        if (strict || !m_repeatsAllowed) {
            if (question.ticket != 0)
                return false;
        } else if (question.ticket == t) {
            return false;
        }
        return groupPasses(question.group, t, q);
    }

    // Whether a question of group g may take place q of ticket t under the
    // group rules in force.
    bool groupPasses(int g, int t, int q) const
    {
        if (!m_useGroupCountsBox && m_allowGroupRepeatsBox)
            return true;
        const DrawnPlace *ticket = &m_places[std::size_t(t - 1) * std::size_t(m_perTicket)];
        int sameGroup = 0;
        for (int p = 0; p < q - 1; ++p)
            if (ticket[p].group == g)
                ++sameGroup;
        if (!m_useGroupCountsBox)
            return sameGroup == 0;
        const std::int64_t limit = (g >= 0 && g <= kMaxGroupIndex) ? m_counts.counts[g] : 0;
        return sameGroup < limit;
    }

    void place(std::uint32_t c, int t, int q)
    {
        DrawnQuestion &question = m_questions[c];
        DrawnPlace &slot =
            m_places[std::size_t(t - 1) * std::size_t(m_perTicket) + std::size_t(q - 1)];
        slot.question = c;
        slot.group = question.group;
        question.ticket = std::int16_t(t);
        markUse(c);
    }

    void relax(int t, int q)
    {
        if (!m_allowRepeatsBox) {
            show({kTitleAttention, kRelaxRepeatsText + std::to_string(t)});
            m_repeatsAllowed = true;
            m_allowRepeatsBox = true;
            m_result.relaxedRepeats = true;
            setBox(RuleBox::Repeats, true);
        } else if (!m_allowGroupRepeatsBox) {
            show({kTitleAttention, kRelaxGroupsText + std::to_string(t)});
            m_allowGroupRepeatsBox = true;
            m_result.relaxedGroups = true;
            setBox(RuleBox::Groups, true);
        } else {
            throw RunStopped{
                {kTitleError, "Не могу составить билет №" + std::to_string(t) + ": для вопроса №" +
                                  std::to_string(q) +
                                  " в базе нет подходящего вопроса даже с повтором "
                                  "вопросов и групп. Сохранённые билеты не изменены."}};
        }
    }

    void setBox(RuleBox box, bool checked)
    {
        m_result.boxChanges.push_back({box, checked});
        if (m_callbacks.setBox)
            m_callbacks.setBox(box, checked);
    }

    void show(const GenerationMessage &message)
    {
        m_result.messages.push_back(message);
        if (m_callbacks.showMessage)
            m_callbacks.showMessage(message);
    }

    std::vector<DrawnQuestion> &m_questions;
    std::vector<DrawnPlace> &m_places;
    const int m_perTicket;
    const GroupCounts &m_counts;
    const GenerationCallbacks &m_callbacks;
    GenerationResult &m_result;
    bool m_allowRepeatsBox, m_allowGroupRepeatsBox, m_useGroupCountsBox;
    bool m_repeatsAllowed;
    // Questions whose use mark is 0, one bit each (bits past the last
    // question stay 0).
    std::vector<std::uint64_t> m_unused;
    std::vector<std::vector<std::uint32_t>> m_byGroup;
    // How many questions a scan looks at one by one before it searches
    // group by group.
    static constexpr int kShortScan = 64;
};

// Clears the boxes this run checked: the group box first, then the repeats box.
void restoreBoxes(GenerationResult &result, const GenerationCallbacks &callbacks)
{
    auto clear = [&](RuleBox box) {
        result.boxChanges.push_back({box, false});
        if (callbacks.setBox)
            callbacks.setBox(box, false);
    };
    if (result.relaxedGroups)
        clear(RuleBox::Groups);
    if (result.relaxedRepeats)
        clear(RuleBox::Repeats);
}

} // namespace

std::string generalError(const std::string &reason)
{
    // The reason follows a colon and ends as a sentence, so that the message
    // reads right also as one line (the command line prints it so).
    std::string text = std::string(kGeneralErrorText) + ":\n" + reason;
    if (!reason.empty() && reason.back() != '.' && reason.back() != '!' && reason.back() != '?')
        text += '.';
    return text + "\n" + kOldTicketsKept;
}

std::string sumError(const GroupCounts &counts, int groupCount)
{
    std::string second;
    if (counts.counted > 0) {
        std::vector<std::int64_t> counted(std::size_t(counts.counted));
        for (std::size_t i = 0; i < counted.size(); ++i)
            counted[i] = std::int64_t(i) + 1;
        second = (counted.size() == 1 ? "Учтена группа " : "Учтены группы ") +
                 kv::base::groupNumbersText(counted) +
                 " (записей в таблице групп: " + std::to_string(groupCount) + "), сумма " +
                 std::to_string(counts.checkedSum) + ".";
    } else if (counts.given == 0) {
        second = "Не учтена ни одна группа: количества вопросов из групп не заданы.";
    } else {
        second = "Не учтена ни одна группа: в таблице групп нет записей.";
    }
    return std::string(kSumErrorText) + "\n" + second;
}

std::optional<std::int64_t> readWholeNumber(const std::string &text)
{
    return kv::text::parseInteger(text);
}

GroupCounts parseGroupCounts(const std::string &text, int groupCount)
{
    GroupCounts result;
    const std::string trimmed = kv::text::trim(text);
    std::string item;
    int p = 0;
    auto endItem = [&] {
        ++p;
        const auto value = readWholeNumber(item);
        if (!value)
            throw std::invalid_argument("not a whole number: " + item);
        if (p > kMaxGroupIndex)
            throw std::out_of_range("more than 100 group counts");
        result.counts[p] = *value;
        result.given = p;
        if (p <= groupCount) {
            result.checkedSum += *value;
            result.counted = p;
        }
        item.clear();
    };
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        if (c == ' ' && i > 0 && trimmed[i - 1] != ' ')
            endItem();
        else
            item.push_back(c);
    }
    if (!item.empty())
        endItem();
    return result;
}

void orderTickets(std::vector<TicketPlace> &places, int tickets, int questionsPerTicket,
                  TicketOrder order)
{
    if (order == TicketOrder::None)
        return;
    exchangeOrder(
        places.data(), tickets, questionsPerTicket,
        [order](const TicketPlace &e) -> std::int32_t {
            return order == TicketOrder::ByNumber ? e.runningNumber : e.group;
        },
        [](TicketPlace &a, TicketPlace &b) {
            std::swap(a.runningNumber, b.runningNumber);
            std::swap(a.group, b.group);
            std::swap(a.line, b.line);
            std::swap(a.text, b.text);
        });
}

std::vector<TicketPlace> workingQuestions(const std::vector<SourceQuestion> &source)
{
    std::vector<TicketPlace> questions(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        const SourceQuestion &s = source[i];
        const CheckedNumbers numbers = checkedNumbers(s);
        questions[i].runningNumber = numbers.runningNumber;
        questions[i].group = numbers.group;
        questions[i].line = placeText(s.line);
        questions[i].text = placeText(s.text);
    }
    return questions;
}

RunCounts readRunCounts(const GenerationParams &params, int groupCount)
{
    RunCounts run;
    const CountReading tickets = readCount(params.ticketCountText);
    const CountReading perTicket = readCount(params.questionsPerTicketText);
    if (tickets.status == CountReading::NotANumber) {
        run.error = GenerationMessage{
            kTitleError, generalError(notANumber("Количество билетов", params.ticketCountText))};
        return run;
    }
    if (perTicket.status == CountReading::NotANumber) {
        run.error =
            GenerationMessage{kTitleError, generalError(notANumber("Количество вопросов в билете",
                                                                   params.questionsPerTicketText))};
        return run;
    }
    if (tickets.status != CountReading::Ok || perTicket.status != CountReading::Ok) {
        run.error = GenerationMessage{kTitleError, kCountRangeText};
        return run;
    }
    run.tickets = int(tickets.value);
    run.perTicket = int(perTicket.value);
    if (params.useGroupCounts) {
        try {
            run.groups = parseGroupCounts(params.groupCountsText, groupCount);
        } catch (const std::out_of_range &) {
            run.error = GenerationMessage{kTitleError, kTooManyCountsText};
            return run;
        } catch (const std::invalid_argument &) {
            run.error = GenerationMessage{
                kTitleError,
                generalError("Количество вопросов из групп «" +
                             kv::text::fromCp1251(params.groupCountsText).toStdString() +
                             "» должно быть целыми числами через пробел.")};
            return run;
        }
        if (run.groups.checkedSum < run.perTicket)
            run.error = GenerationMessage{"", sumError(run.groups, groupCount)};
    }
    return run;
}

namespace {

// The whole drawing. With `owned` (the same vector as `source`, given up by
// the caller) each question's texts move into the first place that takes it
// and are copied from there into any later one.
GenerationResult drawTickets(const std::vector<SourceQuestion> &source,
                             std::vector<SourceQuestion> *owned, int groupCount,
                             const GenerationParams &params, const GenerationCallbacks &callbacks)
{
    GenerationResult result;
    auto stop = [&](const GenerationMessage &message) {
        result.messages.push_back(message);
        if (callbacks.showMessage)
            callbacks.showMessage(message);
        result.ok = false;
        result.places.clear();
        return result;
    };
    try {
        // The drawing works on numbers only; the texts are copied once, into
        // the places drawn.
        std::vector<DrawnQuestion> questions(source.size());
        std::vector<std::int32_t> runningNumbers(source.size());
        for (std::size_t i = 0; i < source.size(); ++i) {
            const CheckedNumbers numbers = checkedNumbers(source[i]);
            runningNumbers[i] = numbers.runningNumber;
            questions[i].group = numbers.group;
        }
        const RunCounts run = readRunCounts(params, groupCount);
        const int T = run.tickets;
        const int K = run.perTicket;
        result.tickets = T;
        result.questionsPerTicket = K;
        if (run.error)
            return stop(*run.error);
        const GroupCounts &counts = run.groups;
        const std::size_t placeCount = std::size_t(T) * std::size_t(K);
        if (placeCount > 0 && questions.empty())
            return stop({kTitleError, kEmptyBaseText});
        std::vector<DrawnPlace> drawn(placeCount);
        result.places.assign(placeCount, TicketPlace{});
        Drawing drawing(questions, drawn, K, counts, params, callbacks, result);
        for (int t = 1; t <= T; ++t) {
            for (int q = 1; q <= K; ++q)
                drawing.fill(t, q);
            if (callbacks.progress && !callbacks.progress(t, T))
                throw RunStopped{{"", kStoppedText}};
        }
        // A place's number, group and texts all come from its question, so
        // ordering exchanges questions; its ticket and place stay.
        if (params.orderQuestions && params.order != TicketOrder::None)
            exchangeOrder(
                drawn.data(), T, K,
                [&](const DrawnPlace &e) -> std::int32_t {
                    return params.order == TicketOrder::ByNumber ? runningNumbers[e.question]
                                                                 : e.group;
                },
                [](DrawnPlace &a, DrawnPlace &b) { std::swap(a, b); });
        constexpr std::size_t kNotPlaced = std::numeric_limits<std::size_t>::max();
        std::vector<std::size_t> firstPlace(owned ? source.size() : 0, kNotPlaced);
        for (std::size_t i = 0; i < placeCount; ++i) {
            const std::uint32_t c = drawn[i].question;
            TicketPlace &place = result.places[i];
            place.runningNumber = runningNumbers[c];
            place.group = drawn[i].group;
            place.ticket = std::int16_t(i / std::size_t(K) + 1);
            place.place = std::int16_t(i % std::size_t(K) + 1);
            if (!owned) {
                place.line = placeText(source[c].line);
                place.text = placeText(source[c].text);
            } else if (firstPlace[c] == kNotPlaced) {
                firstPlace[c] = i;
                SourceQuestion &question = (*owned)[c];
                place.line = takePlaceText(question.line);
                place.text = takePlaceText(question.text);
            } else {
                place.line = result.places[firstPlace[c]].line;
                place.text = result.places[firstPlace[c]].text;
            }
        }
        result.ok = true;
        return result;
    } catch (const RunStopped &stopped) {
        stop(stopped.message);
        restoreBoxes(result, callbacks);
        return result;
    } catch (const std::bad_alloc &) {
        stop({kTitleError, generalError("Недостаточно памяти для стольких билетов.")});
        restoreBoxes(result, callbacks);
        return result;
    } catch (const std::exception &e) {
        // Nothing was drawn: the boxes go back to what the user had set.
        stop({kTitleError, generalError(e.what())});
        restoreBoxes(result, callbacks);
        return result;
    }
}

} // namespace

GenerationResult generateTickets(const std::vector<SourceQuestion> &questions, int groupCount,
                                 const GenerationParams &params,
                                 const GenerationCallbacks &callbacks)
{
    return drawTickets(questions, nullptr, groupCount, params, callbacks);
}

GenerationResult generateTickets(std::vector<SourceQuestion> &&questions, int groupCount,
                                 const GenerationParams &params,
                                 const GenerationCallbacks &callbacks)
{
    return drawTickets(questions, &questions, groupCount, params, callbacks);
}

void finishGeneration(GenerationResult &result, const GenerationCallbacks &callbacks)
{
    restoreBoxes(result, callbacks);
}

} // namespace kv::generator
