#pragma once
// Replacing several files of one folder all at once, through a small
// journal. The new files are written beside the old ones under temporary
// names and flushed to disk; then a commit record naming every replacement
// is written and flushed; then the new files are renamed over the old ones,
// the folder is flushed and the record is removed. Until the record is in
// place nothing old has been touched; once it is, the replacement is as good
// as done: whoever opens the folder next (holding it alone) finishes the
// renames it names. Temporary files without a commit record belong to a
// replacement that never committed and are removed.
//
// Recovery removes temporary files, so it must run only while no other
// process can be writing in the folder (under the base's exclusive lock).
// The folder may come from someone else: records are trusted no further than
// their names. A record names only files of its own folder that recovery is
// told it may touch, and every file it reads, cuts back or renames must be a
// regular file there, never a link; anything else is refused (DbfError,
// naming the file) before a byte is changed.

#include "DbfTypes.h"

#include <functional>
#include <string>
#include <vector>

namespace kv::dbf {

// The suffix of a new file while it is written beside the one it replaces.
inline constexpr const char *kNewFileSuffix = ".kvtmp";
// The commit record, in the folder of the files it names.
inline constexpr const char *kJournalFileName = "kvirton.journal";
// The undo record of appends in progress, in the folder of their table.
inline constexpr const char *kUndoFileName = "kvirton.undo";

struct Replacement
{
    std::string newPath;    // the new file, complete and flushed to disk
    std::string targetPath; // the name it takes; same folder as newPath
};

// Commits the replacements as one: on return every new file bears its
// target's name. A failure before the commit record is in place throws
// DbfError and leaves every old file as it was (the new files are the
// caller's to remove). A failure after it is finished at once by recovery;
// should that fail too, DbfError says that the next open finishes it.
void commitReplacements(const std::vector<Replacement> &replacements);

// Appends that must be all or nothing (an import, which may append to
// several tables of one folder, and change some of their records in place):
// before the first change the end of every table, and the records of it
// that will be changed in place as they are now (AppendMark::images), are
// recorded in the folder's one undo record, flushed to disk; when the
// changes are complete, or undone, the record is removed. Recovery writes
// those records back and cuts every table an undo record names back to the
// end it records; it refuses a record whose images are no whole records of
// the table as it is. Throw DbfError.
void recordAppendUndo(const std::vector<AppendUndo> &tables);
void removeAppendUndo(const std::string &folder);

// Whether `folder` holds a commit record: a replacement to be finished.
bool commitRecordPresent(const std::string &folder);
// Whether `folder` holds a commit record, new files of a replacement or an
// undo record of appends.
bool replacementPending(const std::string &folder);

// Finishes a committed replacement left in `folder` (renames what its record
// names, removes the record), removes new files that no record names, and
// cuts back the appends an undo record names. `files` are the names of the
// tables of `folder` that records may name (their memo files go with them),
// as the program names them: each is found on disk in any letter case.
// Throws DbfError when a committed replacement cannot be finished, or when a
// record names another file, or a file that is no regular file.
void recoverReplacements(const std::string &folder, const std::vector<std::string> &files);

// For tests: called after each step of every commit with the number of the
// step (0: new files flushed; 1: commit record in place; 2 ... n+1: after
// each of the n renames; n+2: folder flushed; n+3: record removed). What it
// throws is a failure of that step. An empty function removes the hook.
void setReplaceStepHook(std::function<void(int step)> hook);

} // namespace kv::dbf
