#pragma once
// Writes a whole new table (and its memo companion) beside the table it
// replaces and swaps it in by renaming: until the swap the old files are
// untouched, so a crash or a full disk while writing leaves the old table as
// it was. Used to empty and pack tables and to replace a table's records all
// at once.
//
// The new files are "<table>.kvtmp" and "<memo>.kvtmp". They are written and
// flushed to disk and then take the old files' names through the journal of
// ReplaceJournal.h, together with the files of other tables when several are
// replaced at once, so that the folder holds either all old or all new files.

#include "DbfFile.h"
#include "DbfTypes.h"
#include "ReplaceJournal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::dbf {

class WriteBehind;

class NewTableFile
{
public:
    // `path`: the table's name (an existing table is found in any letter
    // case); `displayName`: how messages name it. Throws DbfError.
    NewTableFile(const std::string &path, const std::string &displayName,
                 std::vector<FieldDef> fields);
    ~NewTableFile(); // removes the new files unless committed
    NewTableFile(const NewTableFile &) = delete;
    NewTableFile &operator=(const NewTableFile &) = delete;

    const std::vector<FieldDef> &fields() const { return m_fields; }
    std::uint32_t recordLength() const { return m_recordLength; }
    std::uint32_t recordCount() const { return m_recordCount; }
    const std::string &tablePath() const { return m_tablePath; }
    const std::string &displayName() const { return m_displayName; }

    // One record in field order: null, an integer or Windows-1251 text (a
    // memo field takes its text). A number too wide for its field, or a text
    // for a number field that is no number, throws DbfError.
    void appendRecord(const std::vector<FieldValue> &values);
    // The same one field at a time, without building the values first: a
    // record of blanks is begun at the end of the table and its fields are
    // set in field order (memo texts take their blocks in the order they
    // are set). The record stays valid until the next one is begun.
    char *beginRecord();
    void setNumber(char *record, std::size_t field, std::int64_t value);
    void setText(char *record, std::size_t field, std::string_view text);
    // A record's raw bytes, deleted flag first (its memo fields must point
    // into this new memo file: see writeMemo).
    void appendRaw(std::string_view raw);
    // Stores a memo text in the new memo file; nullopt for "".
    std::optional<std::uint32_t> writeMemo(std::string_view text);

    // Holds the new table file with an exclusive lock (flock), so that it is
    // already held when it replaces the old one.
    void lockExclusive();
    // Completes and flushes the new files to disk (commit does it too).
    void prepare();
    // Renames the new files over the old ones (see ReplaceJournal.h).
    // Afterwards the descriptors of the new files may be taken over (the lock
    // stays with them).
    void commit();
    // The same for several tables of one folder, all or nothing.
    static void commitTogether(const std::vector<NewTableFile *> &files);
    FileHandle takeTable();
    FileHandle takeMemo();

private:
    std::vector<Replacement> replacements(); // prepares first
    void removeNewFiles();                   // those made so far
    // Writes out what the buffers hold: at once, or (`behind`) handed to a
    // thread of writing while the next records are made.
    void flushTable(bool behind = false);
    void flushMemo(bool behind = false);
    void flush(const FileHandle &file, std::string &buffer, std::size_t room,
               const std::string &name, bool behind);
    void waitForWrites(); // throws what failed in writing behind
    [[noreturn]] void failWrite(const std::string &name, int error);

    std::vector<FieldDef> m_fields;
    std::uint32_t m_recordLength = 0;
    std::uint32_t m_recordCount = 0;
    bool m_hasMemo = false;
    std::string m_displayName;
    std::string m_memoDisplayName;
    std::string m_tablePath, m_memoPath; // final names
    std::string m_tableTemp, m_memoTemp; // new files while writing
    FileHandle m_table, m_memo;
    std::string m_tableBuffer, m_memoBuffer; // not yet written
    std::unique_ptr<WriteBehind> m_writes;   // made when a buffer first fills
    std::uint32_t m_nextMemoBlock = 1;
    bool m_prepared = false;
    bool m_committed = false;
};

// Creates an empty table (and memo file) unless a table of that name exists
// in any letter case; returns whether it was created. Throws DbfError.
bool createTableIfMissing(const std::string &path, const std::vector<FieldDef> &fields);

} // namespace kv::dbf
