/*
 * Works out and stores the numbers of new question and group records, and renumbers the questions,
 * by moving a store::Table view and editing its current record. The store functions expect the
 * view to be on a record just inserted, with numbers taken before the insert.
 */
#include "Numbering.h"

#include "core/base/Schema.h"
#include "platform/store/Table.h"

namespace kv::base {

NextQuestionNumbers nextQuestionNumbers(kv::store::Table &questions)
{
    NextQuestionNumbers next;
    questions.last();
    if (questions.recordCount() == 0)
        return next;
    // A blank NPOR counts as 0 and so gives 1.
    next.npor = questions.integerField(field::kRunningNumber).value_or(0) + 1;
    next.group = questions.integerField(field::kGroup).value_or(1);
    return next;
}

std::int64_t nextGroupNumber(kv::store::Table &groups)
{
    groups.last();
    if (groups.recordCount() == 0)
        return 1;
    return groups.integerField(field::kGroup).value_or(0) + 1;
}

void storeNewQuestion(kv::store::Table &questions, const NextQuestionNumbers &next)
{
    // The insert is posted, edited again for the numbers and posted once more so they are stored.
    // It is then reopened for editing so its texts can be set.
    questions.post();
    questions.edit();
    questions.setIntegerField(field::kRunningNumber, next.npor);
    questions.setIntegerField(field::kGroup, next.group);
    questions.post();
    questions.edit();
}

void storeNewGroup(kv::store::Table &groups, std::int64_t number)
{
    groups.post();
    groups.last();
    groups.edit();
    groups.setIntegerField(field::kGroup, number);
    groups.post();
    groups.edit();
}

void renumberQuestions(kv::store::Table &questions)
{
    const int count = questions.recordCount();
    if (count <= 0)
        return;
    try {
        questions.first();
        for (int n = 1; n <= count; ++n) {
            if (n > 1)
                questions.next();
            questions.edit();
            questions.setIntegerField(field::kRunningNumber, n);
            questions.post();
        }
    } catch (...) {
        // cancel drops the unposted change of the failing record. An error from cancel itself is
        // swallowed, so the first error is the one that is thrown.
        try {
            if (questions.isEditing())
                questions.cancel();
        } catch (...) {
        }
        throw;
    }
}

} // namespace kv::base
