#pragma once
// The program's three tables: their field definitions, and creating them
// where they are missing. Their file and field names are in Schema.h.

#include "Schema.h"
#include "platform/dbf/DbfTypes.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace kv::base {

// Width of the integer fields of the questions and groups tables.
inline constexpr int kIntegerWidth = 11;
// Width of the ticket table's integer fields: six characters, which hold
// ticket and question numbers (16 bits) and the running number of a
// question from -99999 to 999999.
inline constexpr int kShortIntegerWidth = 6;
inline constexpr std::int64_t kMinTicketRunningNumber = -99999;
inline constexpr std::int64_t kMaxTicketRunningNumber = 999999;
// The most questions a base holds: tickets can name running numbers up to
// kMaxTicketRunningNumber, so they can be drawn from at most these.
inline constexpr int kMaxQuestions = 999999;

// The one check of every way questions are added to a base that holds
// `stored`: throws std::runtime_error (Russian, giving both numbers) when
// `adding` more would pass kMaxQuestions. Called before the first record.
void requireRoomForQuestions(std::int64_t stored, std::int64_t adding);

// NPOR, NGRUPPY, VOPROS C254, VOPRMEMO M, SLOGNOST, VAGNOST.
std::vector<dbf::FieldDef> questionFields();
// NGRUPPY, NAMEGRUPPA C254.
std::vector<dbf::FieldDef> groupFields();
// NBILETA, NVOPROSA, NPOR, NGRUPPY, SLOGNOST, VAGNOST, VOPROS C254, VOPRMEMO M.
std::vector<dbf::FieldDef> ticketFields();

// `folder` joined with a relative file name such as kQuestionsFile.
std::string tablePath(const QString &folder, const char *relativeName);

// The file or folder `relativeName` of `folder` in the letter case it has on
// disk; as tablePath gives it where no such entry exists.
std::string existingPath(const QString &folder, const char *relativeName);

// Creates in `folder` the folders Sys and Base and the three empty tables
// where they are missing; an existing table (in any letter case) is never
// touched. Returns the relative names of the tables created. Throws
// dbf::DbfError (or std::runtime_error for a folder) with a Russian message.
std::vector<std::string> createMissingBaseTables(const QString &folder);
// Only the folders Sys and Base, where they are missing.
void createMissingBaseFolders(const QString &folder);

} // namespace kv::base
