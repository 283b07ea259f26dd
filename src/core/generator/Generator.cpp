#include "Generator.h"

#include "RandomSource.h"

#include "core/base/BaseTables.h"
#include "platform/text/Cp1251.h"
#include "platform/text/TextHelpers.h"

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

// "Количество билетов «1x» не является целым числом."
std::string notANumber(const char *what, const std::string &text)
{
    return std::string(what) + " «" + kv::text::fromCp1251(text).toStdString() +
           "» не является целым числом.";
}

class Drawing
{
public:
    Drawing(std::vector<TicketPlace> &questions, std::vector<TicketPlace> &places, int K,
            const GroupCounts &counts, const GenerationParams &params,
            const GenerationCallbacks &callbacks, GenerationResult &result)
        : m_questions(questions), m_places(places), m_perTicket(K), m_counts(counts),
          m_callbacks(callbacks), m_result(result), m_allowRepeatsBox(params.allowRepeats),
          m_allowGroupRepeatsBox(params.allowGroupRepeats),
          m_useGroupCountsBox(params.useGroupCounts), m_repeatsAllowed(params.allowRepeats)
    {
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
        for (int pass = 0; pass < 2; ++pass) {
            const bool ascending = (pass == 0) == ascendingFirst;
            for (std::int64_t i = start; ascending ? i < N : i >= 0; i += ascending ? 1 : -1) {
                if (passes(std::uint32_t(i), t, q, false)) {
                    c = std::uint32_t(i);
                    return true;
                }
            }
        }
        return false;
    }

    bool passes(std::uint32_t c, int t, int q, bool strict) const
    {
        if (c >= m_questions.size())
            return false;
        const TicketPlace &question = m_questions[c];
        if (strict || !m_repeatsAllowed) {
            if (question.ticket != 0)
                return false;
        } else if (question.ticket == t) {
            return false;
        }
        if (!m_useGroupCountsBox && m_allowGroupRepeatsBox)
            return true;
        const TicketPlace *ticket = &m_places[std::size_t(t - 1) * std::size_t(m_perTicket)];
        int sameGroup = 0;
        for (int p = 0; p < q - 1; ++p)
            if (ticket[p].group == question.group)
                ++sameGroup;
        if (!m_useGroupCountsBox)
            return sameGroup == 0;
        const int g = question.group;
        const std::int64_t limit = (g >= 0 && g <= kMaxGroupIndex) ? m_counts.counts[g] : 0;
        return sameGroup < limit;
    }

    void place(std::uint32_t c, int t, int q)
    {
        TicketPlace &question = m_questions[c];
        TicketPlace &slot =
            m_places[std::size_t(t - 1) * std::size_t(m_perTicket) + std::size_t(q - 1)];
        slot.runningNumber = question.runningNumber;
        slot.group = question.group;
        slot.line = question.line;
        slot.text = question.text;
        slot.ticket = std::int16_t(t);
        slot.place = std::int16_t(q);
        question.ticket = std::int16_t(t);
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

    std::vector<TicketPlace> &m_questions;
    std::vector<TicketPlace> &m_places;
    const int m_perTicket;
    const GroupCounts &m_counts;
    const GenerationCallbacks &m_callbacks;
    GenerationResult &m_result;
    bool m_allowRepeatsBox, m_allowGroupRepeatsBox, m_useGroupCountsBox;
    bool m_repeatsAllowed;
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
    return std::string(kGeneralErrorText) + "\n" + reason + "\n" + kOldTicketsKept;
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
        if (p <= groupCount)
            result.checkedSum += *value;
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
    auto keyOf = [order](const TicketPlace &e) -> std::int32_t {
        return order == TicketOrder::ByNumber ? e.runningNumber : e.group;
    };
    const auto K = std::size_t(questionsPerTicket);
    for (std::size_t t = 0; t < std::size_t(tickets); ++t) {
        TicketPlace *ticket = &places[t * K];
        for (std::size_t a = 0; a < K; ++a) {
            std::int32_t key = keyOf(ticket[a]);
            for (std::size_t b = a + 1; b < K; ++b) {
                if (keyOf(ticket[b]) < key) {
                    std::swap(ticket[a].runningNumber, ticket[b].runningNumber);
                    std::swap(ticket[a].group, ticket[b].group);
                    std::swap(ticket[a].line, ticket[b].line);
                    std::swap(ticket[a].text, ticket[b].text);
                    key = keyOf(ticket[a]);
                }
            }
        }
    }
}

std::vector<TicketPlace> workingQuestions(const std::vector<SourceQuestion> &source)
{
    std::vector<TicketPlace> questions(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        const SourceQuestion &s = source[i];
        questions[i].runningNumber =
            std::int32_t(ticketNumber(s.runningNumber, "№п/п", kv::base::kMinTicketRunningNumber,
                                      kv::base::kMaxTicketRunningNumber));
        questions[i].group = std::int16_t(ticketNumber(s.group, "номер группы",
                                                       std::numeric_limits<std::int16_t>::min(),
                                                       std::numeric_limits<std::int16_t>::max()));
        questions[i].line = s.line.value_or("   ");
        questions[i].text = s.text.value_or("   ");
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
            run.error = GenerationMessage{"", kSumErrorText};
    }
    return run;
}

GenerationResult generateTickets(const std::vector<SourceQuestion> &source, int groupCount,
                                 const GenerationParams &params,
                                 const GenerationCallbacks &callbacks)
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
        std::vector<TicketPlace> questions = workingQuestions(source);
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
        result.places.assign(placeCount, TicketPlace{});
        Drawing drawing(questions, result.places, K, counts, params, callbacks, result);
        for (int t = 1; t <= T; ++t) {
            for (int q = 1; q <= K; ++q)
                drawing.fill(t, q);
            if (callbacks.progress && !callbacks.progress(t, T))
                throw RunStopped{{"", kStoppedText}};
        }
        if (params.orderQuestions)
            orderTickets(result.places, T, K, params.order);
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

void finishGeneration(GenerationResult &result, const GenerationCallbacks &callbacks)
{
    restoreBoxes(result, callbacks);
}

} // namespace kv::generator
