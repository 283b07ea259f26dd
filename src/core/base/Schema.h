#pragma once
// The names of the program's three tables and of their fields, as the files
// hold them. Every reader and writer of a table names them through these.

#include <string_view>

namespace kv::base {

// The tables' files, relative to the working folder.
inline constexpr const char *kQuestionsFile = "Sys/Voprosy.DBF";
inline constexpr const char *kGroupsFile = "Sys/Gruppy.dbf";
inline constexpr const char *kTicketsFile = "Sys/Bilety.DBF";
inline constexpr const char *kSysFolder = "Sys";
inline constexpr const char *kBaseFolder = "Base";

namespace field {

// Questions (Sys/Voprosy.DBF): NPOR, NGRUPPY, VOPROS, VOPRMEMO, SLOGNOST, VAGNOST.
// Groups (Sys/Gruppy.dbf): NGRUPPY, NAMEGRUPPA.
// Tickets (Sys/Bilety.DBF): NBILETA, NVOPROSA, NPOR, NGRUPPY, SLOGNOST, VAGNOST,
// VOPROS, VOPRMEMO.

// The running number of a question.
inline constexpr const char *kRunningNumber = "NPOR";
// The number of a group.
inline constexpr const char *kGroup = "NGRUPPY";
// A question's text on one line, cut to the field's width.
inline constexpr const char *kQuestionLine = "VOPROS";
// A question's whole text (a memo field).
inline constexpr const char *kQuestionText = "VOPRMEMO";
// Difficulty and weight: kept, never used.
inline constexpr const char *kDifficulty = "SLOGNOST";
inline constexpr const char *kWeight = "VAGNOST";
// The name of a group.
inline constexpr const char *kGroupName = "NAMEGRUPPA";
// The number of a ticket and a question's place in it.
inline constexpr const char *kTicket = "NBILETA";
inline constexpr const char *kPlace = "NVOPROSA";

// Whether `name` is one of the text fields (VOPROS, VOPRMEMO, NAMEGRUPPA);
// every other field holds a number.
inline bool isText(std::string_view name)
{
    return name == kQuestionLine || name == kQuestionText || name == kGroupName;
}

} // namespace field

} // namespace kv::base
