/*
 * Tests the count rules of the ticket generator. evaluateCounts reads the ticket count and the
 * questions-per-ticket texts against the number of questions in the base. It gives whether they
 * are readable, an error text, the total, its label and whether repeats are forced.
 * repeatsBoxAfterCountChange turns the teacher's own tick and that forced flag into the checked
 * and enabled state of the repeats box. The label functions format the counters.
 */
#include "core/generator/CountRules.h"

#include <gtest/gtest.h>

using namespace kv::generator;

TEST(CountRules, RepeatsBoxFollowsTheBaseSizeAndComesBackToTheOwnTick)
{
    // 100 questions: 12 x 9 = 108 forces the box on and locks it; 12 x 8 = 96
    // unlocks it and it shows the teacher's own tick again, whatever it was.
    CountState s = evaluateCounts("12", "9", 100);
    ASSERT_TRUE(s.readable);
    EXPECT_EQ(s.totalLabel, "Всего вопросов в билетах - 108");
    EXPECT_TRUE(s.repeatsForced);
    // Whatever the teacher ticked, a forced box is checked and locked.
    for (const bool own : {false, true}) {
        RepeatsBoxState box = repeatsBoxAfterCountChange(own, s.repeatsForced);
        EXPECT_TRUE(box.checked);
        EXPECT_FALSE(box.enabled);
    }

    s = evaluateCounts("12", "8", 100);
    EXPECT_EQ(s.totalLabel, "Всего вопросов в билетах - 96");
    EXPECT_FALSE(s.repeatsForced);
    for (const bool own : {false, true}) {
        // Once repeats are no longer forced, the box is enabled again and shows the teacher's own
        // tick.
        const RepeatsBoxState box = repeatsBoxAfterCountChange(own, s.repeatsForced);
        EXPECT_EQ(box.checked, own);
        EXPECT_TRUE(box.enabled);
    }

    // Exactly as many questions as places needs no repeats.
    EXPECT_FALSE(evaluateCounts("10", "10", 100).repeatsForced);
}

TEST(CountRules, EmptyFieldsReadAsZero)
{
    EXPECT_EQ(normaliseCountText(""), "0");
    EXPECT_EQ(normaliseCountText("16"), "16");
    const CountState s = evaluateCounts("", "9", 0);
    ASSERT_TRUE(s.readable);
    EXPECT_EQ(s.total, 0);
    EXPECT_EQ(s.totalLabel, "Всего вопросов в билетах - 0");
    EXPECT_FALSE(s.repeatsForced);
}

TEST(CountRules, PastedTextThatIsNoCountIsRefused)
{
    struct Case
    {
        const char *tickets, *perTicket;
        bool readable;
        const char *error;
    };
    const char *notNumber =
        "Количество билетов и количество вопросов в билете должны быть целыми числами.";
    const char *range =
        "Количество билетов и количество вопросов в билете должны быть числами от 0 до 32767.";
    // "12a" and a lone "-" are not integers. 32768 and -3 fall outside 0..32767. A twenty-digit
    // number is reported as out of range, not as a non-number. Surrounding spaces and a leading
    // "+" are accepted.
    for (const Case &c : {Case{"12a", "9", false, notNumber}, Case{"12", "-", false, notNumber},
                          Case{"32768", "1", false, range}, Case{"1", "-3", false, range},
                          Case{"99999999999999999999", "99999999999999999999", false, range},
                          Case{" 7 ", "+2", true, ""}}) {
        const CountState s = evaluateCounts(c.tickets, c.perTicket, 100);
        EXPECT_EQ(s.readable, c.readable) << c.tickets << " x " << c.perTicket;
        EXPECT_EQ(s.error, c.error) << c.tickets << " x " << c.perTicket;
    }
    // The largest counts multiply without overflow.
    const CountState max = evaluateCounts("32767", "32767", 100);
    ASSERT_TRUE(max.readable);
    // 32767 × 32767 = 1073676289, which still fits below 2^31 − 1.
    EXPECT_EQ(max.totalLabel, "Всего вопросов в билетах - 1073676289");
    EXPECT_TRUE(max.repeatsForced);
}

TEST(CountRules, CounterTexts)
{
    EXPECT_EQ(questionsInBaseLabel(0), "Всего вопросов в базе - 0");
    EXPECT_EQ(groupsLabel(12), "Групп - 12");
    EXPECT_EQ(questionsInTicketsLabel(144), "Всего вопросов в билетах - 144");
}
