#pragma once
// Whether T tickets of K questions can keep the rules, decided before any
// drawing, and the report the user reads about it. A ticket takes at most
// `cap` questions of a group (1 under "one question per group", the group's
// count when counts are given, K when groups are not restricted) and a
// question is in at most one ticket unless repeats are allowed; a question is
// never twice in one ticket.
//
// Both answers are exact (a max-flow bound over groups x tickets):
//  - without repeats: sum over groups of min(N_g, T * c_g) >= T * K;
//  - with repeats:    sum over groups of min(N_g, c_g) >= K.
// Texts returned here are UTF-8.

#include <cstdint>
#include <string>
#include <vector>

namespace kv::generator {

// One group as the fair draw sees it: the questions that may be drawn and
// how many of them one ticket may hold.
struct GroupSupply
{
    int group = 0;              // NGRUPPY
    std::int64_t questions = 0; // N_g
    std::int64_t cap = 0;       // c_g (for unrestricted groups: K)
};

// The shape of a draw.
struct DrawShape
{
    std::int64_t tickets = 0;        // T
    std::int64_t perTicket = 0;      // K
    bool repeats = false;            // a question may be in several tickets
    bool repeatsForced = false;      // fewer questions than places: repeats are allowed anyway
    bool groupsUnrestricted = false; // cap is K for every group (it follows K)
    std::vector<GroupSupply> groups; // groups holding questions that may be drawn
};

// How many places groups can fill over `tickets` tickets when each question
// may be used at most `usesPerQuestion` times: sum of
// min(N_g * min(uses, T), T * c_g). `perTicket` is the K the caps follow when
// groups are unrestricted.
std::int64_t fillablePlaces(const DrawShape &shape, std::int64_t tickets,
                            std::int64_t usesPerQuestion, std::int64_t perTicket);

struct FeasibilityReport
{
    bool feasible = false;
    std::int64_t shortfall = 0;       // questions missing (per ticket when repeats are allowed)
    std::vector<int> exhaustedGroups; // N_g < T * c_g (with repeats: N_g < c_g)
    std::int64_t maxTickets = 0;      // largest T that works with this K (-1: any)
    std::int64_t maxPerTicket = 0;    // largest K that works with this T
    std::string text;                 // one or two lines for the user
};

// The verdict and its report. `similarQuestionsIgnored`: the draw also keeps
// similar questions apart, which this check does not decide, and the text
// says so.
FeasibilityReport checkFeasibility(const DrawShape &shape, bool similarQuestionsIgnored = false);

// "1 вопрос", "2 вопроса", "5 вопросов": the number and the noun in its
// Russian form for that number.
std::string countedNoun(std::int64_t n, const char *one, const char *few, const char *many);

} // namespace kv::generator
