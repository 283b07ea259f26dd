/*
 * Unit tests of the ticket drawing in generateTickets, its messages and box changes, the
 * group-count parser, per-ticket ordering and the message helpers. Each drawing test seeds the
 * shared random sequence with seedRandom first, so several tests pin the exact running numbers
 * drawn. When a run relaxes a rule, it reports this through the showMessage and setBox callbacks
 * and records it in the result. finishGeneration then turns off the boxes the run turned on. The
 * helpers build bases numbered from 1 in group order and read back the drawn running numbers.
 */
#include "core/generator/Generator.h"
#include "core/generator/RandomSource.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

using namespace kv::generator;

namespace {

// Groups of questions numbered 1.. in natural order: sizes[g-1] questions of group g.
std::vector<SourceQuestion> base(const std::vector<int> &sizes)
{
    std::vector<SourceQuestion> qs;
    for (std::size_t g = 0; g < sizes.size(); ++g)
        for (int i = 0; i < sizes[g]; ++i) {
            // Numbering continues across groups: base({2, 3}) gives q1 and q2 in group 1 and q3 to
            // q5 in group 2.
            const auto n = std::int64_t(qs.size() + 1);
            qs.push_back(
                {n, std::int64_t(g + 1), "q" + std::to_string(n), "memo " + std::to_string(n)});
        }
    return qs;
}

GenerationParams params(int T, int K)
{
    GenerationParams p;
    p.ticketCountText = std::to_string(T);
    p.questionsPerTicketText = std::to_string(K);
    // Ordering is off, so the numbers come out in draw order. Tests that want sorted tickets turn
    // it back on.
    p.orderQuestions = false;
    return p;
}

std::vector<int> numbers(const GenerationResult &r)
{
    std::vector<int> out;
    for (const TicketPlace &e : r.places)
        out.push_back(e.runningNumber);
    return out;
}

// Boxes as the window would hold them during a run.
struct Boxes
{
    // Keyed by the box's integer value. The tests read keys 1 and 3 after runs that turn on the
    // repeats and groups boxes.
    std::map<int, bool> state;
    std::vector<std::string> shown;
    GenerationCallbacks callbacks()
    {
        // The two callbacks capture this, so a Boxes object must outlive every run it is passed
        // to. Messages are recorded as "title|text".
        return {[this](const GenerationMessage &m) { shown.push_back(m.title + "|" + m.text); },
                [this](RuleBox box, bool on) { state[int(box)] = on; }};
    }
};

} // namespace

TEST(Generator, FirstPicksFollowTheRandomSequence)
{
    // Seed 0 gives 346, 13854878: indexes 346 % 3 = 1 and 13854878 % 3 = 2.
    seedRandom(0);
    const auto r = generateTickets(base({1, 1, 1}), 3, params(1, 2));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(numbers(r), (std::vector<int>{2, 3}));
    // The second entry is ticket 1, place 2, and it carries q3's memo as its text.
    EXPECT_EQ(r.places[1].ticket, 1);
    EXPECT_EQ(r.places[1].place, 2);
    EXPECT_EQ(r.places[1].text, "memo 3");
}

// Worked by hand from the seed-0 sequence 346, 13854878, 1621890440,
// 816282396, 1778554774, 821126358, 1407482132, 991758756, 645372191,
// 865966906, 420905937, 2127885843, 521455204 over q1 (group 1), q2 (group 1),
// q3 (group 2), two tickets of two:
//  t1: 346%3=1 -> q2; 13854878%3=2 -> q3.
//  t2 place 1: 1621890440%3=2 (q3 used), 816282396%3=0 -> q1.
//  t2 place 2: draws 1, 0, 2 all used; scan from 2 with 991758756%2=0
//    (descending, then ascending) finds nothing: repeats relaxed for ticket 2.
//    Fresh draws 2, 1, 0 are all used; scan from 0 with 2127885843%2=1
//    (ascending): q1 is in this ticket, q2 shares its group, q3 passes.
TEST(Generator, ScanAndRelaxationConsumeTheSequenceExactly)
{
    seedRandom(0);
    Boxes boxes;
    auto r = generateTickets({{1, 1, "a", "A"}, {2, 1, "b", "B"}, {3, 2, "c", "C"}}, 2,
                             params(2, 2), boxes.callbacks());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(numbers(r), (std::vector<int>{2, 3, 1, 3}));
    EXPECT_EQ(boxes.shown,
              (std::vector<std::string>{
                  "ВНИМАНИЕ|Не могу выполнить, поэтому включаю повтор вопросов с билета №2"}));
    // nextRandom yields the thirteenth value of the listed sequence, which shows that the run
    // consumed exactly the twelve values traced above.
    EXPECT_EQ(nextRandom(), 521455204u); // nothing more was drawn than the above
    // During the run only the turn-on is recorded. finishGeneration appends the matching turn-off.
    EXPECT_EQ(r.boxChanges, (std::vector<BoxChange>{{RuleBox::Repeats, true}}));
    finishGeneration(r, boxes.callbacks());
    EXPECT_EQ(r.boxChanges,
              (std::vector<BoxChange>{{RuleBox::Repeats, true}, {RuleBox::Repeats, false}}));
    EXPECT_FALSE(boxes.state[1]);
}

TEST(Generator, ThreeGroupsUseEveryQuestionOnceWithoutMessages)
{
    seedRandom(12345);
    // Thirty questions in three groups of ten, drawn into ten tickets of three: each ticket takes
    // one question from each group, and all thirty are used once without relaxing any rule.
    const auto r = generateTickets(base({10, 10, 10}), 3, params(10, 3));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.messages.empty());
    std::set<int> used;
    for (int t = 0; t < 10; ++t) {
        std::set<int> groups;
        for (int q = 0; q < 3; ++q) {
            groups.insert(r.places[t * 3 + q].group);
            used.insert(r.places[t * 3 + q].runningNumber);
        }
        EXPECT_EQ(groups.size(), 3u);
    }
    EXPECT_EQ(used.size(), 30u);
    // Cross-checked with an independent model of the drawing.
    EXPECT_EQ(numbers(r),
              (std::vector<int>{23, 16, 10, 2,  12, 21, 28, 15, 1,  14, 26, 4,  30, 20, 7,
                                25, 3,  11, 13, 27, 9,  5,  17, 22, 19, 8,  24, 6,  29, 18}));

    // The same draw with ordering by running number: each ticket ascending.
    seedRandom(12345);
    auto ordered = params(10, 3);
    // The same seed gives the same draws, and ordering only sorts inside each ticket. Ticket 1's
    // draw of 23, 16, 10 becomes 10, 16, 23.
    ordered.orderQuestions = true;
    const auto o = generateTickets(base({10, 10, 10}), 3, ordered);
    EXPECT_EQ(numbers(o),
              (std::vector<int>{10, 16, 23, 2, 12, 21, 1, 15, 28, 4, 14, 26, 7, 20, 30,
                                3,  11, 25, 9, 13, 27, 5, 17, 22, 8, 19, 24, 6, 18, 29}));
    // Place numbers follow the sorted position, and the text moves with its question: place 3
    // holds q23 and "memo 23".
    EXPECT_EQ(o.places[2].place, 3);
    EXPECT_EQ(o.places[2].text, "memo 23");
}

TEST(Generator, RepeatsRelaxedOnceAtTicketSix)
{
    seedRandom(7);
    Boxes boxes;
    // Groups of 5 and 15 with tickets of two need one question of each group per ticket. Group 1
    // runs out after five tickets, so repeats are relaxed from ticket 6.
    auto r = generateTickets(base({5, 15}), 2, params(10, 2), boxes.callbacks());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0],
              "ВНИМАНИЕ|Не могу выполнить, поэтому включаю повтор вопросов с билета №6");
    EXPECT_TRUE(r.relaxedRepeats);
    EXPECT_FALSE(r.relaxedGroups);
    // Pinned after the invariants below held (and an independent model agreed).
    EXPECT_EQ(numbers(r), (std::vector<int>{1,  15, 4,  20, 7, 5, 19, 3, 16, 2,
                                            12, 5,  10, 5,  1, 9, 13, 5, 17, 5}));
    // Tickets 1–5 must use distinct group-one questions. Tickets 6–10 may only reuse those same
    // ones.
    std::set<int> groupOneEarly;
    for (int t = 0; t < 10; ++t) {
        std::set<int> groups{r.places[t * 2].group, r.places[t * 2 + 1].group};
        EXPECT_EQ(groups, (std::set<int>{1, 2})) << "ticket " << t + 1;
        for (int q = 0; q < 2; ++q)
            if (r.places[t * 2 + q].group == 1) {
                if (t < 5)
                    EXPECT_TRUE(groupOneEarly.insert(r.places[t * 2 + q].runningNumber).second);
                else
                    EXPECT_TRUE(groupOneEarly.count(r.places[t * 2 + q].runningNumber));
            }
    }
    EXPECT_TRUE(boxes.state[1]); // checked during the run
    finishGeneration(r, boxes.callbacks());
    EXPECT_FALSE(boxes.state[1]); // and cleared after it
}

TEST(Generator, BothRulesRelaxedForTicketOne)
{
    seedRandom(99);
    Boxes boxes;
    // Three groups cannot fill tickets of four without repeating a group, so both rules are
    // relaxed at ticket 1. Repeats are relaxed first and groups second, and finishGeneration
    // clears them in the reverse order.
    auto r = generateTickets(base({10, 10, 10}), 3, params(5, 4), boxes.callbacks());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(boxes.shown,
              (std::vector<std::string>{
                  "ВНИМАНИЕ|Не могу выполнить, поэтому включаю повтор вопросов с билета №1",
                  "ВНИМАНИЕ|Не могу выполнить, поэтому включаю повтор групп с билета №1"}));
    EXPECT_EQ(numbers(r), (std::vector<int>{22, 9,  15, 28, 24, 7,  19, 2,  23, 8,
                                            1,  20, 6,  12, 27, 17, 4,  16, 18, 25}));
    finishGeneration(r, boxes.callbacks());
    EXPECT_FALSE(boxes.state[1]);
    EXPECT_FALSE(boxes.state[3]);
    EXPECT_EQ(r.boxChanges, (std::vector<BoxChange>{{RuleBox::Repeats, true},
                                                    {RuleBox::Groups, true},
                                                    {RuleBox::Groups, false},
                                                    {RuleBox::Repeats, false}}));
    // Even with repeats relaxed, no question appears twice within one ticket.
    for (int t = 0; t < 5; ++t) {
        std::set<int> inTicket;
        for (int q = 0; q < 4; ++q)
            EXPECT_TRUE(inTicket.insert(r.places[t * 4 + q].runningNumber).second);
    }
}

TEST(Generator, PerGroupCountsAreExactWhenTheSumIsK)
{
    seedRandom(3);
    auto p = params(4, 7);
    p.useGroupCounts = true;
    // Group repeats are allowed here because each ticket takes several questions from the same
    // group.
    p.allowGroupRepeats = true;
    // Extra spaces around and between the counts are accepted. The counts 2 + 2 + 3 = 7 equal the
    // number of places.
    p.groupCountsText = "  2   2  3 ";
    // Group 3 holds questions 21–35, so every ticket takes exactly three numbers from that range.
    const auto r = generateTickets(base({10, 10, 15}), 3, p);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(numbers(r),
              (std::vector<int>{35, 22, 16, 15, 8,  21, 3,  6, 2,  23, 18, 30, 13, 27,
                                5,  19, 28, 1,  33, 24, 11, 4, 34, 14, 31, 26, 12, 10}));
    for (int t = 0; t < 4; ++t) {
        std::map<int, int> perGroup;
        for (int q = 0; q < 7; ++q)
            ++perGroup[r.places[t * 7 + q].group];
        EXPECT_EQ(perGroup, (std::map<int, int>{{1, 2}, {2, 2}, {3, 3}}));
    }
}

struct CountsCase
{
    const char *text;
    int groups;
    int K;
    const char *message; // expected "title|text", "" for success
};

class GroupCountsErrors : public ::testing::TestWithParam<CountsCase>
{
};

TEST_P(GroupCountsErrors, StopBeforeDrawing)
{
    // Every case stops before drawing: exactly one message and no places. The sum error has an
    // empty title, so the expected string starts with "|".
    const CountsCase &c = GetParam();
    auto p = params(3, c.K);
    p.useGroupCounts = true;
    p.groupCountsText = c.text;
    seedRandom(1);
    const auto r = generateTickets(base({10, 10, 10}), c.groups, p);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].title + "|" + r.messages[0].text, c.message);
    EXPECT_TRUE(r.places.empty());
}

// Only groups up to the group record count are summed: "3 3 1" with two groups sums to 6. Commas,
// a tab and a number too large for an int give the general error. The long list exceeds the
// hundred-group limit stated in its message.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupCountsErrors,
    ::testing::Values(
        // The sum error's own line, then the groups it summed.
        CountsCase{"2 2", 3, 7,
                   "|Ошибка! Кол. вопросов в билете > суммы заданного кол. из групп\n"
                   "Учтены группы 1, 2 (записей в таблице групп: 3), сумма 4."},
        CountsCase{"3 3 1", 2, 7,
                   "|Ошибка! Кол. вопросов в билете > суммы заданного кол. из групп\n"
                   "Учтены группы 1, 2 (записей в таблице групп: 2), сумма 6."},
        CountsCase{"1 1 1 4", 4, 8,
                   "|Ошибка! Кол. вопросов в билете > суммы заданного кол. из групп\n"
                   "Учтены группы 1–4 (записей в таблице групп: 4), сумма 7."},
        CountsCase{"2 2 3", 1, 7,
                   "|Ошибка! Кол. вопросов в билете > суммы заданного кол. из групп\n"
                   "Учтена группа 1 (записей в таблице групп: 1), сумма 2."},
        // Questions in groups without a record: nothing is summed.
        CountsCase{"2 2 3", 0, 7,
                   "|Ошибка! Кол. вопросов в билете > суммы заданного кол. из групп\n"
                   "Не учтена ни одна группа: в таблице групп нет записей."},
        CountsCase{"", 3, 1,
                   "|Ошибка! Кол. вопросов в билете > суммы заданного кол. из групп\n"
                   "Не учтена ни одна группа: количества вопросов из групп не заданы."},
        CountsCase{"2,2,3", 3, 7,
                   "ОШИБКА !!!|Ошибка генерации билетов:\n"
                   "Количество вопросов из групп «2,2,3» должно быть целыми числами через "
                   "пробел.\nПрежние билеты сохранены без изменений."},
        CountsCase{"2\t2 3", 3, 7,
                   "ОШИБКА !!!|Ошибка генерации билетов:\n"
                   "Количество вопросов из групп «2\t2 3» должно быть целыми числами через "
                   "пробел.\nПрежние билеты сохранены без изменений."},
        CountsCase{"1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "
                   "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "
                   "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
                   3, 1,
                   "ОШИБКА !!!|Количество вопросов из групп можно задать не более "
                   "чем для 100 групп."},
        CountsCase{
            "2 99999999999 3", 3, 7,
            "ОШИБКА !!!|Ошибка генерации билетов:\n"
            "Количество вопросов из групп «2 99999999999 3» должно быть целыми числами через "
            "пробел.\nПрежние билеты сохранены без изменений."}));

// The general error's reason follows a colon and ends as a sentence, so
// that it reads right also run on into one line.
TEST(GenerationMessages, GeneralErrorGivesItsReasonAfterAColon)
{
    // A missing final period is added, and a reason that already ends with one does not get a
    // second.
    EXPECT_EQ(generalError("В таблице Sys/Bilety.DBF нет поля NPOR"),
              "Ошибка генерации билетов:\nВ таблице Sys/Bilety.DBF нет поля NPOR.\n"
              "Прежние билеты сохранены без изменений.");
    EXPECT_EQ(generalError("Недостаточно памяти."),
              "Ошибка генерации билетов:\nНедостаточно памяти.\n"
              "Прежние билеты сохранены без изменений.");
}

TEST(parseGroupCounts, SpacesCommasAndPositions)
{
    // Counts are indexed from 1 by position, and every position is stored. checkedSum adds only
    // the first groupCount entries: 2 + 2 = 4 with two groups.
    const auto c = parseGroupCounts("  2  2   3 ", 2);
    EXPECT_EQ(c.counts[1], 2);
    EXPECT_EQ(c.counts[2], 2);
    EXPECT_EQ(c.counts[3], 3); // stored, but beyond the group count
    EXPECT_EQ(c.checkedSum, 4);
    // An empty text sums to 0. A comma separator throws invalid_argument, and 101 counts throw
    // out_of_range even with 200 groups.
    EXPECT_EQ(parseGroupCounts("", 5).checkedSum, 0);
    EXPECT_THROW(parseGroupCounts("2,2", 5), std::invalid_argument);
    std::string many;
    for (int i = 0; i < 101; ++i)
        many += "1 ";
    EXPECT_THROW(parseGroupCounts(many, 200), std::out_of_range);
}

TEST(Generator, GroupWithoutCountIsNeverDrawn)
{
    auto qs = base({10, 10});
    // The questions of group 0 and group 150 have no count in "1 1", so no ticket may take them.
    qs.push_back({21, 0, "zero", "zero"});
    qs.push_back({22, 150, "far", "far"});
    auto p = params(5, 2);
    p.useGroupCounts = true;
    p.allowRepeats = true;
    p.groupCountsText = "1 1";
    seedRandom(5);
    const auto r = generateTickets(qs, 2, p);
    ASSERT_TRUE(r.ok);
    for (const TicketPlace &e : r.places)
        EXPECT_TRUE(e.group == 1 || e.group == 2);
}

TEST(Generator, NullTextsBecomeThreeSpaces)
{
    seedRandom(0);
    // A question with neither a line nor a text still fills its place, with three spaces in both.
    const auto r = generateTickets({{1, 1, std::nullopt, std::nullopt}}, 1, params(1, 1));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.places[0].line, "   ");
    EXPECT_EQ(r.places[0].text, "   ");
}

TEST(Generator, ZeroCountsGiveNoPlaces)
{
    const auto r = generateTickets(base({3}), 1, params(0, 9));
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.places.empty());
    // An empty base is refused only when there are places to fill. With zero questions per ticket,
    // the run succeeds.
    EXPECT_TRUE(generateTickets({}, 0, params(5, 0)).ok);
}

// Runs that can never finish under the rules end with a message; nothing is drawn.
TEST(Generator, UnfillableRunsEndWithAMessage)
{
    seedRandom(2);
    Boxes boxes;
    // Two questions cannot fill three places. Both relaxations are tried, and since one ticket
    // still may not hold a question twice, the run fails. The run itself clears its boxes, with no
    // call to finishGeneration.
    auto r = generateTickets(base({2}), 1, params(1, 3), boxes.callbacks());
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.messages.size(), 3u); // both relaxations, then the failure
    EXPECT_EQ(r.messages[2].title, "ОШИБКА !!!");
    EXPECT_NE(r.messages[2].text.find("билет №1"), std::string::npos);
    EXPECT_FALSE(boxes.state[1]); // the boxes this run checked are cleared again
    EXPECT_FALSE(boxes.state[3]);

    // An empty base with places to fill gets a single message.
    r = generateTickets({}, 0, params(2, 2));
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].text.find("нет вопросов"), std::string::npos);

    auto p = params(2, 3);
    p.useGroupCounts = true;
    p.groupCountsText = "3 3"; // only 2 questions in group 1, 0 in group 2 would need repeats
    EXPECT_FALSE(generateTickets(base({1, 1}), 2, p).ok);
}

TEST(Generator, CountsOutsideSixteenBitsAreRefused)
{
    const std::string range = "ОШИБКА !!!|Количество билетов и количество вопросов в билете "
                              "должны быть числами от 0 до 32767.";
    // The general error says why, and that the stored tickets are kept.
    const auto general = [](const std::string &reason) {
        return "ОШИБКА !!!|Ошибка генерации билетов:\n" + reason +
               "\nПрежние билеты сохранены без изменений.";
    };
    struct Case
    {
        const char *T, *K;
        std::string expected;
    };
    // Out-of-range values, including negative and very long ones, get the range message, while
    // text that is not an integer ("1x", "") gets the general error instead.
    for (const Case &c : std::vector<Case>{{"32768", "1", range},
                                           {"1", "40000", range},
                                           {"99999999999999999999999", "1", range},
                                           {"-1", "2", range},
                                           {"1x", "2",
                                            general("Количество билетов «1x» не является "
                                                    "целым числом.")},
                                           {"2", "",
                                            general("Количество вопросов в билете «» не "
                                                    "является целым числом.")}}) {
        GenerationParams p;
        p.ticketCountText = c.T;
        p.questionsPerTicketText = c.K;
        const auto r = generateTickets(base({3}), 1, p);
        EXPECT_FALSE(r.ok) << c.T << " x " << c.K;
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0].title + "|" + r.messages[0].text, c.expected)
            << c.T << " x " << c.K;
    }
    // The largest counts are accepted (K beyond the base fails only when drawing).
    EXPECT_TRUE(generateTickets(base({3}), 1, params(32767, 0)).ok);

    auto qs = base({2});
    qs[0].runningNumber = 70000; // beyond 16 bits, within the ticket table's six digits
    EXPECT_TRUE(generateTickets(qs, 1, params(1, 1)).ok);
    qs[0].runningNumber = 1000000; // beyond the ticket table: the general error
    const auto r = generateTickets(qs, 1, params(1, 1));
    EXPECT_FALSE(r.ok);
    // The running number range is checked against the ticket table's field. It is reported through
    // the general error, which names the question.
    EXPECT_EQ("ОШИБКА !!!|" + r.messages.at(0).text,
              general("У вопроса №п/п 1000000: в таблицу билетов помещаются числа от -99999 до "
                      "999999."));
}

TEST(Ordering, ExchangeProcedure)
{
    auto ticket = [](std::vector<std::pair<int, int>> groupAndNumber) {
        // Builds one ticket: running number n, group g, ticket 1, and places numbered from 1 in
        // the order given.
        std::vector<TicketPlace> places;
        int q = 0;
        for (auto [g, n] : groupAndNumber)
            places.push_back({std::int16_t(n), std::int16_t(g), 1, std::int16_t(++q),
                              "v" + std::to_string(n), "m" + std::to_string(n)});
        return places;
    };
    auto byNumber = ticket({{1, 12}, {1, 3}, {1, 7}});
    // The arguments are the places, the ticket count, the places per ticket and the order.
    orderTickets(byNumber, 1, 3, TicketOrder::ByNumber);
    EXPECT_EQ(byNumber[0].runningNumber, 3);
    EXPECT_EQ(byNumber[1].runningNumber, 7);
    EXPECT_EQ(byNumber[2].runningNumber, 12);
    EXPECT_EQ(byNumber[2].text, "m12");
    // Only the questions move. The place numbers stay 1, 2, 3 in position.
    EXPECT_EQ(byNumber[2].place, 3); // numbers stay with the places

    auto byGroup = ticket({{2, 5}, {2, 9}, {1, 7}});
    orderTickets(byGroup, 1, 3, TicketOrder::ByGroup);
    EXPECT_EQ(byGroup[0].runningNumber, 7);
    EXPECT_EQ(byGroup[1].runningNumber, 9); // equal keys end up reversed
    EXPECT_EQ(byGroup[2].runningNumber, 5);

    auto none = ticket({{2, 5}, {1, 7}});
    orderTickets(none, 1, 2, TicketOrder::None);
    // With no order, the ticket keeps its drawn sequence.
    EXPECT_EQ(none[0].runningNumber, 5);
}

// Draws pinned down on a base where most picks need a scan (every question
// or nearly every one is used), so that any change in how candidates are
// tried shows; groups of 5, 7, 4, 6 and 8 questions numbered 1..30.
TEST(Generator, ScansPickAsTheyAlwaysHave)
{
    struct Case
    {
        int tickets, perTicket;
        std::uint32_t seed;
        bool repeats;
        std::vector<int> drawn;
    };
    // Every case uses all thirty questions or nearly all of them. The two cases with repeats
    // allowed go beyond thirty places, so some numbers appear twice.
    const Case cases[] = {
        {10, 3, 5, false, {11, 21, 13, 7,  23, 18, 2, 6,  28, 5,  22, 10, 20, 25, 15,
                           12, 24, 1,  26, 17, 3,  8, 14, 27, 29, 19, 4,  16, 30, 9}},
        {6, 5, 17, false, {23, 2,  8,  22, 14, 13, 20, 28, 12, 5,  25, 21, 16, 11, 4,
                           19, 29, 15, 10, 3,  30, 6,  1,  18, 13, 17, 28, 16, 3,  11}},
        {12, 4, 3, true, {20, 27, 1,  15, 14, 8,  19, 26, 3,  23, 11, 13, 2,  16, 30, 22,
                          7,  25, 22, 16, 9,  5,  21, 23, 4,  6,  29, 13, 12, 22, 23, 16,
                          21, 27, 14, 12, 4,  16, 6,  17, 14, 2,  9,  24, 7,  5,  15, 18}},
        {15, 3, 8, true, {7,  1, 30, 2,  26, 18, 23, 16, 8,  28, 15, 12, 6,  29, 21,
                          4,  9, 25, 19, 30, 5,  5,  13, 30, 24, 22, 14, 2,  10, 13,
                          11, 3, 13, 25, 5,  13, 7,  24, 13, 15, 25, 19, 20, 16, 27}},
    };
    for (const Case &c : cases) {
        auto p = params(c.tickets, c.perTicket);
        p.allowRepeats = c.repeats;
        seedRandom(c.seed);
        // The 5 is the number of groups in the base.
        const auto r = generateTickets(base({5, 7, 4, 6, 8}), 5, p);
        ASSERT_TRUE(r.ok) << c.seed;
        EXPECT_EQ(numbers(r), c.drawn) << c.seed;
    }
}

// Questions given up to the run lend their texts to the tickets: every place
// holds the same texts as when they are copied, also for questions drawn
// several times and for null texts.
TEST(Generator, QuestionsGivenUpGiveTheSameTickets)
{
    std::vector<SourceQuestion> qs = base({3, 2});
    // The null line on q2 and the null text on q4 must come out the same whether the questions
    // were copied or handed over.
    qs[1].line = std::nullopt;
    qs[3].text = std::nullopt;
    auto p = params(6, 3);
    p.allowRepeats = true;
    p.orderQuestions = true;
    seedRandom(9);
    const auto copied = generateTickets(qs, 2, p);
    seedRandom(9);
    // A temporary vector is passed here, so the run gets the questions as an rvalue. Reseeding
    // with the same value gives the same draws.
    const auto moved = generateTickets(std::vector<SourceQuestion>(qs), 2, p);
    ASSERT_TRUE(copied.ok);
    ASSERT_EQ(moved.places.size(), copied.places.size());
    std::set<int> repeated;
    for (std::size_t i = 0; i < copied.places.size(); ++i) {
        const TicketPlace &a = copied.places[i], &b = moved.places[i];
        EXPECT_EQ(std::tie(a.runningNumber, a.group, a.ticket, a.place, a.line, a.text),
                  std::tie(b.runningNumber, b.group, b.ticket, b.place, b.line, b.text))
            << i;
        repeated.insert(a.runningNumber);
    }
    // With repeats allowed, 18 places from five questions must repeat some question.
    EXPECT_LT(repeated.size(), copied.places.size()); // some question was drawn twice
    EXPECT_EQ(moved.messages.size(), copied.messages.size());
}

// The same on a base where the questions a place may take lie far apart:
// 600 questions of group 1 with a few of groups 2, 3 and 4 among them, so
// that scans run long and search group by group.
TEST(Generator, LongScansPickAsTheyAlwaysHave)
{
    std::vector<SourceQuestion> qs;
    for (int i = 1; i <= 600; ++i) {
        // Multiples of 151 are group 2 (151, 302, 453), of 211 group 3 (211, 422), and of 97 group
        // 4 (97, 194, 291, 388, 485, 582). The other 589 questions are group 1.
        const int group = i % 151 == 0 ? 2 : i % 211 == 0 ? 3 : i % 97 == 0 ? 4 : 1;
        qs.push_back({i, group, "q", "m"});
    }
    struct Case
    {
        int tickets, perTicket;
        std::uint32_t seed;
        const char *groupCounts; // nullptr: one question of a group per ticket
        std::vector<int> drawn;
    };
    // The count "0 1 1 1" gives group 1 nothing, so each ticket takes one question from each of
    // groups 2, 3 and 4. Ticket 1, for example, is 485, 453, 211.
    const Case cases[] = {
        {8, 3, 5, "0 1 1 1", {485, 453, 211, 97, 302, 422, 388, 151, 211, 422, 453, 97,
                              194, 211, 302, 97, 302, 211, 422, 97,  151, 97,  453, 211}},
        {12, 3, 9, "1 1 1 1", {341, 194, 453, 164, 422, 97,  393, 211, 151, 22,  291, 302,
                               447, 388, 302, 90,  422, 582, 575, 582, 422, 413, 453, 97,
                               225, 302, 97,  31,  582, 302, 71,  291, 302, 540, 388, 302}},
        {10, 3, 4, nullptr, {466, 97,  453, 481, 151, 194, 126, 582, 302, 377,
                             485, 211, 265, 422, 291, 250, 388, 151, 92,  582,
                             302, 521, 211, 291, 483, 151, 97,  277, 485, 151}},
        {6, 4, 21, nullptr, {202, 422, 291, 453, 262, 388, 302, 211, 396, 194, 151, 211,
                             423, 194, 211, 453, 414, 582, 422, 453, 258, 97,  151, 422}},
    };
    for (const Case &c : cases) {
        auto p = params(c.tickets, c.perTicket);
        if (c.groupCounts) {
            p.useGroupCounts = true;
            // Group repeats are allowed whenever counts are given, as in the per-group test above.
            p.allowGroupRepeats = true;
            p.groupCountsText = c.groupCounts;
        }
        seedRandom(c.seed);
        // The 4 is the number of groups. Without counts, each ticket takes at most one question of
        // a group.
        const auto r = generateTickets(qs, 4, p);
        ASSERT_TRUE(r.ok) << c.seed;
        EXPECT_EQ(numbers(r), c.drawn) << c.seed;
    }
}
