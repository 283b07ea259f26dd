#pragma once
// File names of tables copied from systems whose file names ignore letter
// case: "Sys/Voprosy.DBF" finds "sys/voprosy.dbf". Backslashes count as
// folder separators.

#include <optional>
#include <string>

namespace kv::dbf {

// Every folder and the file name that exist with another letter case are
// replaced by the existing spelling (an exact match wins); parts that do not
// exist are kept as given.
std::string resolvePathNoCase(const std::string &path);

// The existing regular file named `path` in any letter case; nullopt when none.
std::optional<std::string> findFileNoCase(const std::string &path);

// Opens the regular file `path` with `flags` (O_RDONLY, O_RDWR, O_CREAT...;
// `mode` for a file made), never through a link: a link, a folder, a pipe or
// a device is not opened at all, or closed again at once should one be put
// in its place meanwhile; the descriptor is closed on exec. -1 with errno
// set on failure, ELOOP for a file that is no regular file. For every file
// of a base folder, which may come from someone else.
int openRegularFile(const std::string &path, int flags, unsigned mode = 0);

// The folder part of `path` ("." when there is none).
std::string folderOf(const std::string &path);

// The memo companion's name beside a table: the extension's letter case
// follows the table's (".DBF" -> ".DBT", ".dbf" -> ".dbt").
std::string memoFileNameFor(const std::string &tablePath);

} // namespace kv::dbf
