/*
 * Turns the two count field texts of the generation tab into the state the tab shows.
 * evaluateCounts normalises each text and reads it with readCount. Only when both read as counts
 * does it fill in the total, the forced-repeats flag and the counter label; otherwise it returns
 * just an error message. repeatsBoxAfterCountChange then sets the repeats box from that flag.
 */
#include "CountRules.h"

#include "platform/text/TextHelpers.h"

namespace kv::generator {

const char *const kCountRangeText =
    "Количество билетов и количество вопросов в билете должны быть числами от 0 до 32767.";

CountReading readCount(const std::string &text)
{
    const std::string t = kv::text::trim(text);
    std::size_t i = 0;
    bool negative = false;
    // Only one leading sign is consumed, so "+-5" fails at the second sign as NotANumber.
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    // A text that is empty after trimming, or only a sign, returns the default reading,
    // NotANumber.
    if (i == t.size())
        return {};
    std::int64_t value = 0;
    bool tooLarge = false;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return {};
        // Once the value passes kMaxCount it stops growing, so it cannot overflow, but later
        // characters are still checked: "99999x" is NotANumber, "99999" is OutOfRange.
        if (!tooLarge) {
            value = value * 10 + (t[i] - '0');
            tooLarge = value > kMaxCount;
        }
    }
    // A minus is allowed only on zero: "-0" reads as 0, "-5" is OutOfRange.
    if (tooLarge || (negative && value != 0))
        return {CountReading::OutOfRange, 0};
    return {CountReading::Ok, value};
}

std::string normaliseCountText(const std::string &text)
{
    return text.empty() ? std::string("0") : text;
}

CountState evaluateCounts(const std::string &ticketsText, const std::string &perTicketText,
                          std::int64_t questionCount)
{
    CountState state;
    const CountReading tickets = readCount(normaliseCountText(ticketsText));
    const CountReading perTicket = readCount(normaliseCountText(perTicketText));
    if (tickets.status != CountReading::Ok || perTicket.status != CountReading::Ok) {
        // When the fields fail differently, NotANumber takes precedence over OutOfRange.
        const bool notANumber = tickets.status == CountReading::NotANumber ||
                                perTicket.status == CountReading::NotANumber;
        state.error = notANumber ? "Количество билетов и количество вопросов в билете должны "
                                   "быть целыми числами."
                                 : kCountRangeText;
        return state;
    }
    state.readable = true;
    state.tickets = tickets.value;
    state.perTicket = perTicket.value;
    state.total = tickets.value * perTicket.value;
    state.repeatsForced = repeatsForced(questionCount, state.tickets, state.perTicket);
    state.totalLabel = questionsInTicketsLabel(state.total);
    return state;
}

bool repeatsForced(std::int64_t questionCount, std::int64_t tickets,
                   std::int64_t questionsPerTicket)
{
    // For example, 50 questions with 10 tickets of 6 places need 60, so repeats are forced.
    return questionCount < tickets * questionsPerTicket;
}

RepeatsBoxState repeatsBoxAfterCountChange(bool ownTick, bool forced)
{
    if (forced)
        return {true, false};
    return {ownTick, true};
}

std::string questionsInBaseLabel(std::int64_t questionCount)
{
    return "Всего вопросов в базе - " + std::to_string(questionCount);
}

std::string groupsLabel(std::int64_t groupCount)
{
    return "Групп - " + std::to_string(groupCount);
}

std::string questionsInTicketsLabel(std::int64_t total)
{
    return "Всего вопросов в билетах - " + std::to_string(total);
}

} // namespace kv::generator
