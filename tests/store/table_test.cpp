// The table view: editing cycle, navigation, deletion, filters, bookmarks,
// several views of one file, event steps.
#include "StoreTestSupport.h"

using namespace kv::store;
using namespace kv::store::testing;
using kv::dbf::FieldValue;

namespace {

class TableTest : public StoreTest
{
};

TEST_F(TableTest, StoredValuesSurviveReopen)
{
    const std::string p = makeTable("q.dbf");
    const std::string cyr = "\xC2\xEE\xEF\xF0\xEE\xF1 \xB9 1"; // "Вопрос № 1" in Windows-1251
    // A memo with a line break and non-ASCII bytes checks that memo text comes back byte for byte.
    const std::string longMemo = std::string(1500, 'x') + "\r\n" + cyr;
    {
        Table t;
        t.setFileName(p);
        t.open();
        t.append();
        t.setIntegerField("NPOR", 7);
        t.setIntegerField("NGRUPPY", -12);
        t.setTextField("VOPROS", cyr);
        t.setTextField("VOPRMEMO", longMemo);
        t.post();
        t.append(); // a record of nulls
        t.post();
        EXPECT_EQ(t.recordCount(), 2);
        // After post the view stays on the record just appended, row 1.
        EXPECT_EQ(t.currentRow(), 1);
    }
    Table t;
    t.setFileName(p);
    t.open();
    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.integerField("NPOR"), 7);
    // Field names are matched regardless of letter case.
    EXPECT_EQ(t.integerField("ngruppy"), -12);
    EXPECT_EQ(t.textField("VOPROS"), cyr);
    EXPECT_EQ(t.textField("VOPRMEMO"), longMemo);
    EXPECT_EQ(t.textAt(0, t.fieldIndex("VOPRMEMO")), longMemo);
    // textAt renders a number as its decimal text.
    EXPECT_EQ(t.textAt(0, t.fieldIndex("NPOR")), "7");
    t.next();
    EXPECT_TRUE(t.isNull("NPOR"));
    EXPECT_TRUE(t.isNull("VOPROS"));
    EXPECT_TRUE(t.isNull("VOPRMEMO"));
    // A null number reads as nullopt and a null memo as an empty string.
    EXPECT_EQ(t.integerField("NPOR"), std::nullopt);
    EXPECT_EQ(t.textField("VOPRMEMO"), "");
}

TEST_F(TableTest, EditingChangesOnlyTheEditedRecordAndMemo)
{
    const std::string p = makeTable("q.dbf", numbered(3));
    Table t;
    t.setFileName(p);
    t.open();
    t.next();
    t.edit();
    EXPECT_EQ(t.state(), TableState::Edit);
    t.setTextField("VOPRMEMO", "new text");
    // setTextField on a numeric field parses the text. Text that is not a whole number throws and
    // leaves 42 in the buffer.
    t.setTextField("NGRUPPY", "42");
    EXPECT_THROW(t.setTextField("NGRUPPY", "4x"), StoreError);
    EXPECT_THROW(t.setIntegerField("NPOR", 123456789012LL), StoreError); // wider than 11
    EXPECT_EQ(t.textAt(1, t.fieldIndex("VOPRMEMO")), "new text");        // grid sees the buffer
    t.post();
    EXPECT_EQ(t.state(), TableState::Browse);
    // Posting keeps the view on the edited row.
    EXPECT_EQ(t.currentRow(), 1);
    t.close();
    t.open();
    // numbered(3) gives groups 1, 2 and 3; only the middle one changed.
    EXPECT_EQ(numbers(t, "NGRUPPY"), (std::vector<std::int64_t>{1, 42, 3}));
    // Column 3 is VOPRMEMO; the neighbouring memos are untouched.
    EXPECT_EQ(t.textAt(0, 3), "memo 1");
    EXPECT_EQ(t.textAt(1, 3), "new text");
    EXPECT_EQ(t.textAt(2, 3), "memo 3");
}

TEST_F(TableTest, MovingWhileEditingPostsChangesAndCancelsOtherwise)
{
    const std::string p = makeTable("q.dbf", numbered(3));
    Table t;
    t.setFileName(p);
    t.open();
    int posts = 0, cancels = 0;
    t.afterPost = [&](Table &) { ++posts; };
    t.afterCancel = [&](Table &) { ++cancels; };

    t.edit();
    t.setIntegerField("NPOR", 10);
    t.next(); // posts
    EXPECT_EQ(posts, 1);
    // The move happens after the post, so the view ends on row 1.
    EXPECT_EQ(t.currentRow(), 1);

    t.edit();
    t.next(); // nothing changed: cancelled
    EXPECT_EQ(cancels, 1);

    t.append();
    t.first(); // an untouched new record is dropped
    EXPECT_EQ(cancels, 2);
    // The dropped record never reached the file.
    EXPECT_EQ(t.recordCount(), 3);

    t.append();
    t.setTextField("VOPROS", "added");
    t.refresh(); // refresh ends the edit as moving does
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(t.recordCount(), 4);

    t.edit();
    t.setIntegerField("NPOR", 99);
    t.close(); // closing drops the change
    t.open();
    // Row 0 keeps the posted 10, and the record appended with only VOPROS set shows -1. The 99
    // edit is gone.
    EXPECT_EQ(numbers(t), (std::vector<std::int64_t>{10, 2, 3, -1}));
}

TEST_F(TableTest, InsertLandsAtTheEndAndCancelReturns)
{
    const std::string p = makeTable("q.dbf", numbered(3));
    Table t;
    t.setFileName(p);
    t.open();
    t.moveTo(1);
    // An inserted record has no row and no bookmark until it is posted.
    t.insert();
    EXPECT_EQ(t.state(), TableState::Insert);
    EXPECT_EQ(t.currentRow(), -1);
    EXPECT_EQ(t.bookmark(), -1);
    t.cancel();
    // Cancelling the insert returns to the row that was current before it.
    EXPECT_EQ(t.currentRow(), 1);
    t.insert();
    t.setIntegerField("NPOR", 4);
    t.post(); // explicit post stores even an unchanged record
    // The posted record lands at the end, row 3, not at row 1 where the insert started.
    EXPECT_EQ(t.currentRow(), 3);
    EXPECT_EQ(numbers(t), (std::vector<std::int64_t>{1, 2, 3, 4}));
}

TEST_F(TableTest, EditOnEmptyViewInserts)
{
    Table t;
    t.setFileName(makeTable("q.dbf"));
    t.open();
    std::vector<std::string> steps;
    t.beforeInsert = [&](Table &) { steps.push_back("beforeInsert"); };
    t.afterInsert = [&](Table &) { steps.push_back("afterInsert"); };
    t.afterEdit = [&](Table &) { steps.push_back("afterEdit"); };
    // With no record to edit, edit starts an insert and runs the insert steps; afterEdit does not
    // fire.
    t.edit();
    EXPECT_EQ(t.state(), TableState::Insert);
    EXPECT_EQ(steps, (std::vector<std::string>{"beforeInsert", "afterInsert"}));
}

TEST_F(TableTest, DeleteMakesNextRecordCurrent)
{
    const std::string p = makeTable("q.dbf", numbered(4));
    Table t;
    t.setFileName(p);
    t.open();
    t.moveTo(1);
    // Removing row 1 (NPOR 2) makes the following record, NPOR 3, current.
    t.remove();
    EXPECT_EQ(t.integerField("NPOR"), 3);
    t.last();
    t.remove(); // the last: the new last becomes current
    EXPECT_EQ(t.integerField("NPOR"), 3);
    EXPECT_EQ(t.currentRow(), 1);
    t.close();
    t.open(); // deleted records stay out
    EXPECT_EQ(numbers(t), (std::vector<std::int64_t>{1, 3}));
    t.remove();
    t.remove();
    // Two removes empty the view, leaving the current row at -1, and a further remove throws.
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_EQ(t.currentRow(), -1);
    EXPECT_THROW(t.remove(), StoreError);
}

TEST_F(TableTest, FilterFormsCountsAndSurvivesReopen)
{
    const std::string p = makeTable("q.dbf", numbered(9, 3)); // groups 1,1,1,2,2,2,3,3,3
    struct Case
    {
        const char *filter;
        std::vector<std::int64_t> npor;
    };
    // Spaces around "=" are accepted. A value no record has gives an empty view, and an empty
    // filter shows every record.
    const Case cases[] = {
        {"NGRUPPY=2", {4, 5, 6}}, {"NGRUPPY = 3", {7, 8, 9}},        {"NPOR=1", {1}},
        {"NGRUPPY=12", {}},       {"", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        Table t;
        t.setFileName(p);
        t.setFilter(c.filter);
        t.setFiltered(true);
        t.open();
        EXPECT_EQ(t.recordCount(), static_cast<int>(c.npor.size()));
        EXPECT_EQ(numbers(t), c.npor);
        // Closing and reopening keeps both the filter text and the flag.
        t.close();
        t.open();
        EXPECT_EQ(numbers(t), c.npor);
    }

    Table t;
    t.setFileName(p);
    t.setFilter("NGRUPPY=2");
    t.setFiltered(true);
    t.open();
    t.setFiltered(false); // flag off: all records, text kept
    EXPECT_EQ(t.recordCount(), 9);
    EXPECT_EQ(t.filter(), "NGRUPPY=2");
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), 3);
    // Changing the filter text on an open filtered view applies it at once.
    t.setFilter("NGRUPPY=1");
    EXPECT_EQ(numbers(t), (std::vector<std::int64_t>{1, 2, 3}));
    // An unknown field name is rejected and the previous filter stays.
    EXPECT_THROW(t.setFilter("NOSUCH=1"), StoreError);
    EXPECT_EQ(t.filter(), "NGRUPPY=1");
}

TEST_F(TableTest, ApostedRecordOutsideTheFilterStaysCurrentUntilRefresh)
{
    const std::string p = makeTable("q.dbf", numbered(3));
    Table t;
    t.setFileName(p);
    t.setFilter("NGRUPPY=1");
    t.setFiltered(true);
    t.open();
    // NGRUPPY=1 shows only NPOR 1. The appended record has a null group and does not match, yet it
    // stays shown after post.
    t.append();
    t.post();
    t.edit();
    t.setIntegerField("NPOR", 50);
    // Editing it keeps it current and counted.
    t.post();
    EXPECT_EQ(t.integerField("NPOR"), 50);
    EXPECT_EQ(t.recordCount(), 2);
    // Refresh applies the filter again and drops the non-matching record.
    t.refresh();
    EXPECT_EQ(t.recordCount(), 1);
}

TEST_F(TableTest, BookmarksReturnToTheRecord)
{
    const std::string p = makeTable("q.dbf", numbered(5));
    Table t;
    t.setFileName(p);
    t.open();
    // Row 3 is NPOR 4.
    t.moveTo(3);
    const Bookmark b = t.bookmark();
    t.first();
    t.edit();
    t.setIntegerField("NPOR", 100);
    t.gotoBookmark(b); // posts the pending change first
    EXPECT_EQ(t.integerField("NPOR"), 4);
    t.moveTo(2);
    const Bookmark gone = t.bookmark();
    t.remove();
    t.first();
    t.gotoBookmark(gone); // a deleted record: the next shown one
    EXPECT_EQ(t.integerField("NPOR"), 4);
    t.first();
    // The first record keeps the 100 that gotoBookmark posted.
    EXPECT_EQ(t.integerField("NPOR"), 100);
}

TEST_F(TableTest, TwoViewsSeeEachOthersPostsAfterRefresh)
{
    const std::string p = makeTable("q.dbf", numbered(2));
    Table a, b;
    a.setFileName(p);
    b.setFileName(p);
    a.open();
    b.open();
    a.append();
    a.setIntegerField("NPOR", 3);
    a.post();
    b.append(); // b's count is stale: the record must not overwrite a's
    b.setIntegerField("NPOR", 4);
    b.post();
    a.first();
    a.edit();
    a.setTextField("VOPRMEMO", "from a");
    a.post();
    // b counts its two original records plus its own append, not a's.
    EXPECT_EQ(b.recordCount(), 3); // not yet refreshed
    b.refresh();
    a.refresh();
    // After refresh both views see both appends in file order, so b's record did not overwrite
    // a's.
    EXPECT_EQ(numbers(a), (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(numbers(b), (std::vector<std::int64_t>{1, 2, 3, 4}));
    b.first();
    // a's memo edit reaches b only after b's refresh.
    EXPECT_EQ(b.textField("VOPRMEMO"), "from a");
}

TEST_F(TableTest, EventStepsRunInOrderAndMayReenter)
{
    const std::string p = makeTable("q.dbf", numbered(2));
    Table t;
    t.setFileName(p);
    t.open();
    std::vector<std::string> steps;
    std::int64_t nextNumber = 0;
    // What the questions tab does: number in before-insert, store at once in
    // after-insert, then edit again.
    t.beforeInsert = [&](Table &v) {
        steps.push_back("beforeInsert");
        // Moving to the last record inside beforeInsert reads NPOR 2, so the new record is meant
        // to get 3.
        v.last();
        nextNumber = v.integerField("NPOR").value_or(0) + 1;
    };
    t.afterInsert = [&](Table &v) {
        steps.push_back("afterInsert");
        // An explicit post stores even the untouched new record. The nested post, edit, post, edit
        // re-enters the view from inside afterInsert.
        v.post();
        v.edit();
        v.setIntegerField("NPOR", nextNumber);
        v.post();
        v.edit();
    };
    t.afterEdit = [&](Table &) { steps.push_back("afterEdit"); };
    t.afterPost = [&](Table &) { steps.push_back("afterPost"); };
    t.afterCancel = [&](Table &) { steps.push_back("afterCancel"); };
    t.afterDelete = [&](Table &) { steps.push_back("afterDelete"); };
    t.afterClose = [&](Table &) { steps.push_back("afterClose"); };
    // insert ends in Edit state because afterInsert left the view editing.
    t.insert();
    EXPECT_EQ(t.state(), TableState::Edit);
    // Cancel ends that last edit, and remove then deletes the stored new record, NPOR 3.
    t.cancel();
    t.remove();
    t.close();
    // Each step fires once in call order, including those raised by the nested calls inside
    // afterInsert.
    EXPECT_EQ(steps, (std::vector<std::string>{"beforeInsert", "afterInsert", "afterPost",
                                               "afterEdit", "afterPost", "afterEdit", "afterCancel",
                                               "afterDelete", "afterClose"}));
    t.open();
    // Only the two original records remain.
    EXPECT_EQ(numbers(t), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(TableTest, DisabledControlsEmitNothingUntilEnabled)
{
    const std::string p = makeTable("q.dbf", numbered(3));
    Table t;
    t.setFileName(p);
    t.open();
    int current = 0, reset = 0;
    std::vector<int> rows;
    QObject::connect(&t, &Table::currentChanged, [&] { ++current; });
    QObject::connect(&t, &Table::rowsReset, [&] { ++reset; });
    QObject::connect(&t, &Table::rowChanged, [&](int r) { rows.push_back(r); });
    // While controls are disabled, moves and posts emit none of the three signals.
    t.disableControls();
    t.first();
    for (int i = 0; i < 3; ++i) {
        t.edit();
        t.setIntegerField("NPOR", 10 + i);
        t.post();
        t.next();
    }
    EXPECT_EQ(current + reset + static_cast<int>(rows.size()), 0);
    // Enabling emits a single rowsReset covering everything that changed meanwhile.
    t.enableControls();
    EXPECT_EQ(reset, 1);
    t.first();
    t.edit();
    t.setIntegerField("NPOR", 1);
    t.post();
    // Once enabled, a post emits rowChanged for its own row only.
    EXPECT_EQ(rows, std::vector<int>{0});
}

TEST_F(TableTest, NavigationEndsAndReadOnly)
{
    const std::string p = makeTable("q.dbf", numbered(2));
    Table t;
    t.setFileName(p);
    t.setReadOnly(true);
    t.open();
    // A freshly opened view is at bof on row 0.
    EXPECT_TRUE(t.bof());
    t.next();
    EXPECT_FALSE(t.eof());
    t.next();
    // next on the last row sets eof without moving past that row.
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.currentRow(), 1);
    t.prior();
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.currentRow(), 0);
    // A read-only view refuses edit and append.
    EXPECT_THROW(t.edit(), StoreError);
    EXPECT_THROW(t.append(), StoreError);
    // Out-of-range rows and columns read as null and empty instead of throwing.
    EXPECT_EQ(t.integerAt(5, 0), std::nullopt);
    EXPECT_EQ(t.textAt(0, 99), "");
}

} // namespace

namespace {

// Larger than one read-ahead window: walking back and jumping about must
// read the right records, also right after one of them was changed.
TEST_F(TableTest, WalksBothWaysOverManyRecords)
{
    const std::string p = makeTable("q.dbf", numbered(700));
    Table t;
    t.setFileName(p);
    t.open();
    // Row 350 holds NPOR 351; negating it marks one changed record in the middle.
    t.moveTo(350);
    t.edit();
    t.setIntegerField("NPOR", -351);
    t.post();
    std::vector<std::int64_t> backwards;
    t.last();
    // Starting from the last row, prior walks down to row 0, so backwards[k] holds the NPOR of row
    // 699 - k.
    for (int i = 0; i < t.recordCount(); ++i) {
        backwards.push_back(t.integerField("NPOR").value_or(0));
        t.prior();
    }
    ASSERT_EQ(backwards.size(), 700u);
    for (int i = 0; i < 700; ++i)
        EXPECT_EQ(std::abs(backwards[static_cast<std::size_t>(699 - i)]), i + 1);
    // Index 349 is row 350, the edited record.
    EXPECT_EQ(backwards[700 - 351], -351);
    // Jumps far apart, forth and back, must still read the right memo, and row r holds "memo r+1".
    for (int row : {699, 0, 450, 3, 698})
        EXPECT_EQ(t.textAt(row, 3), "memo " + std::to_string(row + 1));
}

} // namespace

// A whole-table read gives what reading row by row gives: over several
// read-ahead windows, with a deleted record, null fields, memo texts longer
// than a read-ahead window, and a filter.
TEST_F(TableTest, ReadingStoredRecordsGivesWhatRowReadsGive)
{
    std::vector<std::vector<FieldValue>> records;
    for (int i = 1; i <= 500; ++i) {
        // Every 97th record (97, 194, 291, 388 and 485) is all null.
        if (i % 97 == 0) {
            records.push_back({{}, {}, {}, {}});
            continue;
        }
        std::string memo = "memo " + std::to_string(i) + "\r\nline two";
        // Records 150, 300 and 450 get a 70000-byte memo of a single letter.
        if (i % 150 == 0)
            memo = std::string(70000, char('a' + i % 26));
        // Groups cycle through i % 4, so NGRUPPY=2 selects 2, 6, 10 and so on.
        records.push_back(
            {std::int64_t{i}, std::int64_t{i % 4}, "text " + std::to_string(i), memo});
    }
    const std::string p = makeTable("q.dbf", records);
    {
        Table t;
        t.setFileName(p);
        t.open();
        t.moveTo(10);
        // Row 10 is NPOR 11, deleted before either read.
        t.remove();
    }
    for (const char *filter : {"", "NGRUPPY=2"}) {
        SCOPED_TRACE(filter);
        Table t;
        t.setFileName(p);
        t.setFilter(filter);
        t.setFiltered(true);
        t.open();
        // The view is put on row 3 to check that readStored does not move it.
        t.moveTo(3);
        int row = 0;
        // The callback receives the shown records in row order, so row counts along with it. Each
        // stored value must match what the row reads give at that index.
        t.readStored([&](const Table::StoredRecord &record) {
            for (int field = 0; field < 5; ++field) { // 4 is no field: null
                EXPECT_EQ(record.integer(field), t.integerAt(row, field)) << row << " " << field;
                EXPECT_EQ(record.text(field), t.textAt(row, field)) << row << " " << field;
            }
            ++row;
        });
        // The callback ran once for each shown record, and the current row is unchanged.
        EXPECT_EQ(row, t.recordCount());
        EXPECT_EQ(t.currentRow(), 3);
    }
}
