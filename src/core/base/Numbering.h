#pragma once
// Numbers a new record continues from: the last record in natural order.

#include <cstdint>

namespace kv::store {
class Table;
}

namespace kv::base {

struct NextQuestionNumbers
{
    std::int64_t npor = 1;  // last NPOR + 1; 1 for an empty table or a blank NPOR
    std::int64_t group = 1; // last NGRUPPY; 1 for an empty table or a blank NGRUPPY
};

// Moves `questions` to its last record and reads the numbers there.
NextQuestionNumbers nextQuestionNumbers(kv::store::Table &questions);

// Last NGRUPPY + 1 of `groups` (moved to its last record); 1 when empty or blank.
std::int64_t nextGroupNumber(kv::store::Table &groups);

// The record just inserted into `questions` is stored at once with the
// numbers `next` (taken before the insert, see nextQuestionNumbers); the
// view is left editing it, for its texts.
void storeNewQuestion(kv::store::Table &questions, const NextQuestionNumbers &next);

// The record just inserted into `groups` is stored at once, as the last
// record, with the number `number` (taken before the insert, see
// nextGroupNumber); the view is left editing it, for its name.
void storeNewGroup(kv::store::Table &groups, std::int64_t number);

// Numbers the records of `questions` 1, 2, ... (NPOR) in the view's order,
// each stored by itself; the view ends on its last record. On a failure the
// record being changed is dropped, the numbers stored before it stay, and
// the error is thrown on.
void renumberQuestions(kv::store::Table &questions);

} // namespace kv::base
