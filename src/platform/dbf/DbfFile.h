#pragma once
// An open dBase table file and its memo companion: header checks, raw record
// access, memo texts. Knows nothing about views, filters or editing.

#include "DbfTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::dbf {

// An owned POSIX file descriptor.
class FileHandle
{
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : m_fd(fd) {}
    FileHandle(FileHandle &&other) noexcept : m_fd(other.release()) {}
    FileHandle &operator=(FileHandle &&other) noexcept;
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle();
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();
    void reset();

private:
    int m_fd = -1;
};

struct TableHeader
{
    std::uint8_t version = 0;
    std::uint32_t recordCount = 0;
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
    std::uint8_t languageDriver = 0;
    std::vector<FieldDef> fields; // offsets filled in
    MemoLayout memoLayout = MemoLayout::None;
};

// Checks a table header against its file size; throws DbfError
// "Повреждён заголовок таблицы <name>: <why>". `bytes` holds at least the
// header (or the whole file when it is shorter).
TableHeader parseHeader(std::string_view bytes, std::uint64_t fileSize, const std::string &name);

// Writes all `size` bytes at `offset` (short writes and interruptions are
// continued); false with errno set on failure.
bool writeAllAt(int fd, const char *data, std::size_t size, std::uint64_t offset);

// Cuts a table file, and its memo file when `memoFd` is not -1, back to
// `mark` (see DbfFile::appendMark), its record images written back first.
// 0, or the errno of the step that failed (`inMemo` then tells which file).
int cutBackTo(int tableFd, int memoFd, const AppendMark &mark, bool *inMemo = nullptr);

// The bytes of a new table's header (no records), dBase III layout.
std::string makeHeader(const std::vector<FieldDef> &fields, std::uint32_t recordCount);

// Field offsets and the record length (deleted flag included) of `fields`.
std::uint32_t layoutFields(std::vector<FieldDef> &fields);

// The 512-byte header of a new, empty dBase III memo file.
std::string makeMemoHeader();

// The bytes of one memo text in the dBase III layout, padded to whole blocks:
// on their own, or appended to `out` (returning how many were appended).
std::string makeDBase3Memo(std::string_view text);
std::size_t appendDBase3Memo(std::string &out, std::string_view text);

class DbfFile
{
public:
    // Opens an existing table found at `path` (the real name on disk) and its
    // memo companion: regular files only, never followed through a link. `displayName` is how
    // messages name the table. The open descriptors are not locked here.
    static std::unique_ptr<DbfFile> open(const std::string &path, const std::string &displayName,
                                         bool writable);
    // Takes over descriptors already open on a table and its memo file.
    static std::unique_ptr<DbfFile> adopt(FileHandle table, FileHandle memo,
                                          const std::string &path, const std::string &displayName);
    ~DbfFile();

    int fd() const { return m_table.get(); }
    const std::string &path() const { return m_path; }
    const std::string &displayName() const { return m_displayName; }
    const std::string &memoDisplayName() const { return m_memoDisplayName; }
    const TableHeader &header() const { return m_header; }
    const std::vector<FieldDef> &fields() const { return m_header.fields; }
    int fieldIndex(std::string_view name) const; // case-insensitive; -1 when none
    std::uint32_t recordLength() const { return m_header.recordLength; }
    std::uint32_t recordCount() const { return m_header.recordCount; }
    bool hasMemo() const { return m_header.memoLayout != MemoLayout::None; }

    // Re-reads the record count from the file (records posted by other views).
    std::uint32_t reloadRecordCount();

    // Raw records [first, first + count) into `buffer` (count * recordLength bytes).
    void readRecords(std::uint32_t first, std::uint32_t count, char *buffer) const;
    std::string readRecord(std::uint32_t recno) const;
    void writeRecord(std::uint32_t recno, std::string_view raw);
    // Stores a record after the last one of the file (the count is re-read
    // first, so that records appended by other views are kept) and updates
    // the header's record count. Returns its record number.
    std::uint32_t appendRecord(std::string_view raw);
    void markDeleted(std::uint32_t recno);

    // The table's end as the file has it now, and going back to it: records
    // and memo texts stored after the mark are removed for good. Nothing
    // before the mark is touched but the records numbered in `changing`
    // (from 0), which the mark keeps as they are now and going back writes
    // back; cutting a file short needs no room on the disk. For a batch of
    // appends and changes in place that must be all or nothing.
    AppendMark appendMark(const std::vector<std::uint32_t> &changing = {});
    void rollBack(const AppendMark &mark);
    // What the undo record keeps of this table and its mark (ReplaceJournal.h),
    // so that a process that stops before appendsDone is cut back by the next
    // holder of the lock; appendsDone removes the folder's record.
    AppendUndo undoOf(const AppendMark &mark) const;
    void appendsDone();

    // Memo text of a memo field's raw bytes; "" when the field is blank.
    std::string readMemo(std::string_view pointerField) const;
    // The same into `text`, whose room is used again.
    void readMemo(std::string_view pointerField, std::string &text) const;
    // Stores a memo text at the end of the memo file; nullopt for "" (no block).
    std::optional<std::uint32_t> writeMemo(std::string_view text);

private:
    DbfFile() = default;
    void loadHeader();
    void openMemo(FileHandle memo);
    std::uint64_t fileSize(int fd) const;
    [[noreturn]] void failWrite(const std::string &name, int error) const;

    FileHandle m_table;
    FileHandle m_memo;
    std::string m_path;
    std::string m_memoPath; // empty when not known (an adopted file)
    std::string m_displayName;
    std::string m_memoDisplayName;
    TableHeader m_header;
    std::uint32_t m_memoBlockSize = 512;
    // A window of the memo file read ahead: memo blocks are only ever added
    // at the end, never changed, so what was read stays true.
    mutable std::string m_memoWindow;
    mutable std::uint64_t m_memoWindowStart = 0;
    mutable std::uint64_t m_memoSize = 0; // last known size of the memo file
    // Where the next record and the next memo text go: one per file for all
    // views of it in this program, so that appending needs no look at the
    // file first; refreshed from the file by reloadRecordCount.
public:
    struct FileEnds;

private:
    std::shared_ptr<FileEnds> m_ends;
    void attachEnds();
};

} // namespace kv::dbf
