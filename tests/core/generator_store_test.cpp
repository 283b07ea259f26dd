/*
 * Tests of a full generation run against real table files in a temporary folder. The fixture
 * creates the base tables, writes question and group records and an earlier ticket set, calls
 * runGeneration, and reads the tickets table back as tuples. One test checks that a successful run
 * replaces the stored set with exactly the result's places, in ticket and place order. The others
 * check that each way of failing leaves the earlier records as they were: refused parameters, an
 * unfillable draw, a table held open by a view, or a write that overflows a field. They also check
 * that no ".kvtmp" file is left in the Sys folder. seedRandom before a run makes its draws
 * repeatable.
 */
#include "core/base/BaseTables.h"
#include "core/generator/GenerationRun.h"
#include "core/generator/RandomSource.h"
#include "core/generator/TicketStore.h"
#include "platform/dbf/NewTableFile.h"
#include "platform/store/Table.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>

using namespace kv;
using namespace kv::generator;

namespace {

// One stored ticket record: NBILETA, NVOPROSA, NPOR, NGRUPPY, VOPROS, VOPRMEMO.
using Stored = std::tuple<int, int, int, int, std::string, std::string>;

class GenerationStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs
        // without its own folder.
        ASSERT_TRUE(dir.isValid());
        base::createMissingBaseTables(dir.path());
        // Every helper below reads or writes through these paths, so all the files of one test
        // stay inside its temporary folder.
        tables = GenerationTables::inFolder(dir.path());
    }

    // Questions numbered 1.. in natural order, sizes[g-1] of group g, and one
    // group record per group.
    void makeBase(const std::vector<int> &sizes)
    {
        dbf::NewTableFile questions(tables.questions, tables.questions, base::questionFields());
        // Records go in group by group, so running numbers rise with the group. For sizes {4, 4,
        // 4}, questions 1–4 are group 1, 5–8 group 2 and 9–12 group 3, which is what the group
        // check in the first test computes back.
        int n = 0;
        for (std::size_t g = 0; g < sizes.size(); ++g)
            for (int i = 0; i < sizes[g]; ++i) {
                ++n;
                // The memo repeats the line and adds a second line after CRLF, so the tests can
                // see multi-line text come through storing unchanged. The last two fields are left
                // empty.
                questions.appendRecord({std::int64_t{n},
                                        std::int64_t(g + 1),
                                        "Вопрос " + std::to_string(n),
                                        "Вопрос " + std::to_string(n) + "\r\nстрока 2",
                                        {},
                                        {}});
            }
        questions.commit();
        dbf::NewTableFile groups(tables.groups, tables.groups, base::groupFields());
        // One record per group, all with the same name. Only the number of records matters to
        // these tests.
        for (std::size_t g = 0; g < sizes.size(); ++g)
            groups.appendRecord({std::int64_t(g + 1), "Группа"});
        groups.commit();
    }

    // An earlier ticket set of T tickets of K places (NPOR 1000 + place).
    void storeOldSet(int T, int K)
    {
        std::vector<TicketPlace> places;
        for (int t = 1; t <= T; ++t)
            for (int q = 1; q <= K; ++q)
                places.push_back({std::int16_t(1000 + q), 1, std::int16_t(t), std::int16_t(q),
                                  "старый", "старый билет"});
        // Written directly, without a drawing, to give the runs below an existing set that they
        // must either replace whole or leave alone.
        storeTickets(tables.tickets, places);
    }

    std::vector<Stored> storedTickets(bool *extraFieldsEmpty = nullptr) const
    {
        store::Table t;
        t.setFileName(tables.tickets);
        t.open();
        std::vector<Stored> out;
        // The flag starts true and turns false as soon as any record has a non-null SLOGNOST or
        // VAGNOST.
        if (extraFieldsEmpty)
            *extraFieldsEmpty = true;
        t.first();
        // The loop runs over recordCount from the first record, moving with next after each read.
        // The tuple order matches Stored, so rows compare directly with asStored.
        for (int i = 0; i < t.recordCount(); ++i) {
            out.emplace_back(*t.integerField("NBILETA"), *t.integerField("NVOPROSA"),
                             *t.integerField("NPOR"), *t.integerField("NGRUPPY"),
                             t.textField("VOPROS"), t.textField("VOPRMEMO"));
            if (extraFieldsEmpty && (!t.isNull("SLOGNOST") || !t.isNull("VAGNOST")))
                *extraFieldsEmpty = false;
            t.next();
        }
        return out;
    }

    // Puts result places into the same tuple layout as the stored rows, so a whole table can be
    // checked against a result in one comparison.
    static std::vector<Stored> asStored(const std::vector<TicketPlace> &places)
    {
        std::vector<Stored> out;
        for (const TicketPlace &e : places)
            out.emplace_back(e.ticket, e.place, e.runningNumber, e.group, e.line, e.text);
        return out;
    }

    // Only the two counts are set, as text in the way the tab holds them. Every other parameter
    // keeps the GenerationParams default.
    static GenerationParams params(int T, int K)
    {
        GenerationParams p;
        p.ticketCountText = std::to_string(T);
        p.questionsPerTicketText = std::to_string(K);
        return p;
    }

    // Lists the plain files of the Sys subfolder. The tests filter this list for ".kvtmp" to check
    // that no temporary file remains.
    QStringList sysFiles() const { return QDir(dir.path() + "/Sys").entryList(QDir::Files); }

    QTemporaryDir dir;
    GenerationTables tables;
};

TEST_F(GenerationStore, NewSetReplacesTheOldOneInTicketOrder)
{
    makeBase({4, 4, 4});
    // The old set has 16 × 9 = 144 records and the new one 3 × 2 = 6. The size check therefore
    // shows the old records were dropped rather than partly overwritten.
    storeOldSet(16, 9);
    seedRandom(4);
    auto p = params(3, 2);
    p.order = TicketOrder::ByGroup;
    const GenerationResult r = runGeneration(tables, p);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.stored);
    // Twelve questions are enough for six places, so no rule is relaxed and no message is
    // produced.
    EXPECT_TRUE(r.messages.empty());

    bool extraEmpty = false;
    const std::vector<Stored> stored = storedTickets(&extraEmpty);
    ASSERT_EQ(stored.size(), 6u);
    EXPECT_EQ(stored, asStored(r.places));
    EXPECT_TRUE(extraEmpty); // SLOGNOST and VAGNOST are never written
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto &[ticket, place, npor, group, line, memo] = stored[i];
        // Records follow ticket, then place. For example, i = 3 is ticket 2, place 2.
        EXPECT_EQ(ticket, int(i / 2) + 1);
        EXPECT_EQ(place, int(i % 2) + 1);
        // With four questions per group, running number 6 gives (6 - 1) / 4 + 1 = 2.
        EXPECT_EQ(group, (npor - 1) / 4 + 1); // the question's own group came along
        EXPECT_EQ(line, "Вопрос " + std::to_string(npor));
        EXPECT_EQ(memo, line + "\r\nстрока 2");
        if (place == 2) { // ordered by group inside the ticket
            // The comparison is strict, so the two places of a ticket also come from different
            // groups.
            EXPECT_LT(std::get<3>(stored[i - 1]), group);
        }
    }
    EXPECT_EQ(sysFiles().filter(".kvtmp").size(), 0);
}

TEST_F(GenerationStore, NoPlacesLeaveAnEmptyTable)
{
    makeBase({3});
    storeOldSet(2, 2);
    // Zero tickets still counts as a stored run: the empty result replaces the four old records.
    const GenerationResult r = runGeneration(tables, params(0, 5));
    EXPECT_TRUE(r.stored);
    EXPECT_TRUE(storedTickets().empty());
}

// Every way a run can end without a new set leaves the stored one as it was.
TEST_F(GenerationStore, FailedRunsKeepTheStoredSet)
{
    makeBase({2, 2});
    storeOldSet(2, 3);
    const std::vector<Stored> before = storedTickets();

    // The counts 1 + 1 = 2 fall short of three places per ticket, so this run is refused before
    // any drawing.
    auto sum = params(2, 3);
    sum.useGroupCounts = true;
    sum.groupCountsText = "1 1";
    auto unfillable = params(1, 5); // five places, four questions
    for (const GenerationParams &p : {sum, unfillable}) {
        const GenerationResult r = runGeneration(tables, p);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.stored);
        EXPECT_EQ(storedTickets(), before);
    }

    // The tickets held by a view: refused before anything is written, and
    // the message names the file.
    {
        // The open view keeps hold of the tickets file, so the run cannot replace it. The failure
        // is reported once through showMessage.
        store::Table view;
        view.setFileName(tables.tickets);
        view.open();
        std::vector<GenerationMessage> shown;
        GenerationCallbacks callbacks;
        callbacks.showMessage = [&](const GenerationMessage &m) { shown.push_back(m); };
        const GenerationResult r = runGeneration(tables, params(2, 2), callbacks);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.stored);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "ОШИБКА !!!");
        // rfind with position 0 can only match at the start, so this checks that the text begins
        // with the general error heading.
        EXPECT_EQ(shown[0].text.rfind("Ошибка генерации билетов:\n", 0), 0u);
        EXPECT_NE(shown[0].text.find("Bilety.DBF"), std::string::npos);
        EXPECT_NE(shown[0].text.find("Прежние билеты сохранены без изменений."), std::string::npos);
    }
    EXPECT_EQ(storedTickets(), before);
}

// A tickets table made elsewhere with a two-digit ticket number: writing
// fails at ticket 100, well into the new set. The old set must survive whole
// and no temporary file may stay behind.
TEST_F(GenerationStore, FailureWhileWritingKeepsTheOldSetWhole)
{
    auto fields = base::ticketFields();
    // The ticket number field is narrowed to two digits, so tickets 1–99 fit and ticket 100 cannot
    // be written.
    fields[0] = dbf::numericField("NBILETA", 2);
    {
        // The inner scope ends the writer before the test reads the table back.
        dbf::NewTableFile narrow(tables.tickets, tables.tickets, fields);
        narrow.appendRecord({std::int64_t{7},
                             std::int64_t{1},
                             std::int64_t{5},
                             std::int64_t{1},
                             {},
                             {},
                             "старый",
                             "старый билет"});
        narrow.commit();
    }
    const std::vector<Stored> before = storedTickets();
    // 150 questions in a single group are enough for 120 one-question tickets without relaxing any
    // rule, so the only failure left is the write at ticket 100.
    makeBase({150});
    seedRandom(1);
    auto p = params(120, 1);
    p.orderQuestions = false;
    std::vector<BoxChange> boxes;
    GenerationCallbacks callbacks;
    callbacks.setBox = [&](RuleBox box, bool on) { boxes.push_back({box, on}); };
    const GenerationResult r = runGeneration(tables, p, callbacks);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.stored);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].text.find("Число 100 не помещается в поле NBILETA"),
              std::string::npos); // it did fail in the middle of the new set
    EXPECT_NE(r.messages[0].text.find("Bilety.DBF"), std::string::npos);
    EXPECT_EQ(storedTickets(), before);
    EXPECT_EQ(sysFiles().filter(".kvtmp").size(), 0);
    // No rule was relaxed, so the run never touched a box.
    EXPECT_TRUE(boxes.empty());
}

// The run's boxes are cleared again when the store fails after a relaxation.
TEST_F(GenerationStore, BoxesAreClearedAfterAFailedStore)
{
    // Two tickets of two are drawn from one question in each of two groups, so ticket 2 can only
    // repeat both questions. This relaxes repeats before the held table makes the store fail.
    makeBase({1, 1}); // the second ticket must repeat questions
    store::Table view;
    view.setFileName(tables.tickets);
    view.open();
    std::vector<BoxChange> boxes;
    GenerationCallbacks callbacks;
    callbacks.setBox = [&](RuleBox box, bool on) { boxes.push_back({box, on}); };
    seedRandom(3);
    const GenerationResult r = runGeneration(tables, params(2, 2), callbacks);
    EXPECT_FALSE(r.stored);
    // The box turned on by the relaxation is turned off again after the failed store.
    EXPECT_EQ(boxes, (std::vector<BoxChange>{{RuleBox::Repeats, true}, {RuleBox::Repeats, false}}));
    ASSERT_EQ(r.messages.size(), 2u); // the relaxation, then the failed store
    EXPECT_EQ(r.messages[0].text, "Не могу выполнить, поэтому включаю повтор вопросов с билета №2");
}

TEST_F(GenerationStore, QuestionsAreReadInNaturalOrderWithBlanksAsMissing)
{
    {
        dbf::NewTableFile questions(tables.questions, tables.questions, base::questionFields());
        questions.appendRecord({std::int64_t{9}, std::int64_t{2}, "девять", "Девять", {}, {}});
        // Every field of this record is empty. The checks below show that empty fields are read as
        // missing values, not as zero or "".
        questions.appendRecord({{}, std::int64_t{1}, {}, {}, {}, {}});
        questions.commit();
    }
    const std::vector<SourceQuestion> qs = kv::base::readQuestions(tables.questions);
    ASSERT_EQ(qs.size(), 2u);
    EXPECT_EQ(qs[0].runningNumber, 9);
    // The text comes from the memo field, not from the short line.
    EXPECT_EQ(qs[0].text, "Девять");
    EXPECT_FALSE(qs[1].runningNumber.has_value());
    EXPECT_FALSE(qs[1].line.has_value());
    EXPECT_FALSE(qs[1].text.has_value());

    // Such a question is stored with the three-space text of a missing one.
    seedRandom(0);
    const GenerationResult r = runGeneration(tables, params(1, 2));
    ASSERT_TRUE(r.stored);
    // The blank question has no running number and is stored as 0. The test finds it by that
    // number because the seed decides which place it takes.
    const auto &blank = r.places[0].runningNumber == 0 ? r.places[0] : r.places[1];
    EXPECT_EQ(blank.line, "   ");
    EXPECT_EQ(blank.text, "   ");
}

} // namespace
