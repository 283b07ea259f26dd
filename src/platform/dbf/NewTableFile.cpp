/*
 * Builds a new table and, when a field is a memo, its memo file under temporary names beside the
 * target paths. The constructor writes both headers with a record count of 0. Records and memo
 * texts then collect in buffers, which go to disk in chunks of about kFlushSize, possibly on a
 * WriteBehind thread. prepare waits for those writes and adds the end-of-file mark. It then
 * rewrites the header with the final count, stores the memo's next free block and fsyncs both
 * files. commit or commitTogether passes the temporary and target path pairs to
 * commitReplacements. A file that was never committed has its temporary files removed by the
 * destructor.
 */
#include "NewTableFile.h"

#include "DbfLayout.h"
#include "FileLookup.h"
#include "ReplaceJournal.h"
#include "WriteBehind.h"

#include "platform/text/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::dbf {

namespace L = layout;

namespace {

// What is written at a time. The buffers hold this much (and one record or
// memo text more) from the start, so that they never grow and copy.
constexpr std::size_t kFlushSize = 256 * 1024;

void syncFolder(const std::string &path)
{
    text::flushFolder(folderOf(path));
}

// The new file `temp`, with the permissions of the file it will replace. It
// is always a file made here: whatever bears its name (a link, perhaps,
// planted to have the new table written elsewhere) is removed first.
int createTemp(const std::string &temp, const std::string &model)
{
    struct stat st
    {
    };
    // Takes the permission bits of the file being replaced when that is a regular file; otherwise
    // 0666 is left to the umask.
    const mode_t mode =
        ::lstat(model.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : 0666;
    ::unlink(temp.c_str());
    // O_EXCL with O_NOFOLLOW fails, rather than follows, anything that reappears under the name
    // after the unlink.
    const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // fchmod acts on the opened descriptor, so the mode lands on the file made here and not on
    // whatever the name points to.
    if (fd >= 0 && mode != 0666)
        ::fchmod(fd, mode);
    return fd;
}

} // namespace

NewTableFile::NewTableFile(const std::string &path, const std::string &displayName,
                           std::vector<FieldDef> fields)
    : m_fields(std::move(fields)), m_displayName(displayName),
      m_memoDisplayName(memoFileNameFor(displayName))
{
    // layoutFields sets each field's offset and returns the record length.
    m_recordLength = layoutFields(m_fields);
    m_hasMemo = std::any_of(m_fields.begin(), m_fields.end(),
                            [](const FieldDef &f) { return f.type == FieldType::Memo; });
    m_tablePath = resolvePathNoCase(path);
    // An existing memo file in any letter case is replaced under its own spelling; otherwise the
    // name is derived from the table's.
    if (const auto memo = findFileNoCase(memoFileNameFor(m_tablePath)))
        m_memoPath = *memo;
    else
        m_memoPath = memoFileNameFor(m_tablePath);
    m_tableTemp = m_tablePath + kNewFileSuffix;
    m_memoTemp = m_memoPath + kNewFileSuffix;

    try {
        if (m_hasMemo) {
            m_memo = FileHandle(createTemp(m_memoTemp, m_memoPath));
            if (!m_memo.valid())
                failWrite(m_memoDisplayName, errno);
            m_memoBuffer.reserve(kFlushSize + L::kMemoHeaderSize);
            m_memoBuffer += makeMemoHeader();
            // Memo texts start at block 1, after the header just buffered.
            m_nextMemoBlock = 1;
            flushMemo();
            // The memo file's header is on disk, and its folder flushed, before the table file is
            // made.
            if (::fsync(m_memo.get()) != 0)
                failWrite(m_memoDisplayName, errno);
            syncFolder(m_memoTemp);
        }
        m_table = FileHandle(createTemp(m_tableTemp, m_tablePath));
        if (!m_table.valid())
            failWrite(m_displayName, errno);
        m_tableBuffer.reserve(kFlushSize + m_recordLength);
        // The header is written with a record count of 0 for now; prepare rewrites it with the
        // real count.
        m_tableBuffer += makeHeader(m_fields, 0);
        flushTable();
    } catch (...) {
        // No destructor runs for what was never made: its new files go now.
        removeNewFiles();
        throw;
    }
}

void NewTableFile::removeNewFiles()
{
    m_writes.reset(); // before the files close
    // Only files made here are unlinked; a failed createTemp left no file under its name.
    const bool madeTable = m_table.valid(), madeMemo = m_memo.valid();
    m_table.reset();
    m_memo.reset();
    if (madeTable)
        ::unlink(m_tableTemp.c_str());
    if (madeMemo)
        ::unlink(m_memoTemp.c_str());
}

NewTableFile::~NewTableFile()
{
    // Committed files are not unlinked: after a commit their names belong to the targets or to
    // recovery.
    if (m_committed)
        m_writes.reset(); // before the files close
    else
        removeNewFiles();
}

void NewTableFile::failWrite(const std::string &name, int error)
{
    throw DbfError("Ошибка записи в файл " + name + ": " + systemErrorText(error));
}

void NewTableFile::flushTable(bool behind)
{
    // Passes the room reserved in the constructor, so the buffer keeps its capacity across
    // flushes.
    flush(m_table, m_tableBuffer, kFlushSize + m_recordLength, m_displayName, behind);
}

void NewTableFile::flushMemo(bool behind)
{
    flush(m_memo, m_memoBuffer, kFlushSize + L::kMemoHeaderSize, m_memoDisplayName, behind);
}

void NewTableFile::flush(const FileHandle &file, std::string &buffer, std::size_t room,
                         const std::string &name, bool behind)
{
    if (buffer.empty())
        return;
    // The WriteBehind is made on the first flush in the background. If its thread cannot be made,
    // this chunk and the later ones are written here.
    if (behind && !m_writes) {
        try {
            m_writes = std::make_unique<WriteBehind>();
        } catch (const std::system_error &) {
            behind = false; // no thread to be had: written here
        }
    }
    if (behind) {
        m_writes->hand(file.get(), buffer, room);
        // A failure of an earlier chunk in the background is raised now, through waitForWrites.
        if (m_writes->failure().error != 0)
            waitForWrites();
        return;
    }
    // What was handed over goes first.
    waitForWrites();
    if (!text::writeAll(file.get(), buffer.data(), buffer.size()))
        failWrite(name, errno);
    buffer.clear();
    text::startWriteback(file.get());
}

void NewTableFile::waitForWrites()
{
    if (!m_writes)
        return;
    m_writes->wait();
    const WriteBehind::Failure failed = m_writes->failure();
    if (failed.error != 0)
        failWrite(failed.fd == m_table.get() ? m_displayName : m_memoDisplayName, failed.error);
}

std::optional<std::uint32_t> NewTableFile::writeMemo(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // The text's first block. For example, with 5 as the next block, a text padded to 3 blocks
    // moves the next block to 8.
    const std::uint32_t block = m_nextMemoBlock;
    const std::size_t size = appendDBase3Memo(m_memoBuffer, text);
    m_nextMemoBlock += static_cast<std::uint32_t>(size / L::kDBase3BlockSize);
    if (m_memoBuffer.size() >= kFlushSize)
        flushMemo(true);
    return block;
}

char *NewTableFile::beginRecord()
{
    // A record added after prepare would be missing from the count already written into the
    // header.
    if (m_prepared)
        throw DbfError("Ошибка записи в файл " + m_displayName + ": таблица уже записана");
    // The buffer is flushed before the record is added, never after. The returned pointer
    // therefore stays valid until the next beginRecord.
    if (m_tableBuffer.size() >= kFlushSize)
        flushTable(true);
    const std::size_t at = m_tableBuffer.size();
    // The new record is all spaces: a blank deleted flag and blank fields, which is how fields
    // without a value stay.
    m_tableBuffer.append(m_recordLength, ' ');
    ++m_recordCount;
    return m_tableBuffer.data() + at;
}

void NewTableFile::appendRaw(std::string_view raw)
{
    char *record = beginRecord();
    // A shorter raw image leaves the rest as spaces; a longer one is cut at the record length.
    std::memcpy(record, raw.data(), std::min<std::size_t>(raw.size(), m_recordLength));
}

void NewTableFile::setNumber(char *record, std::size_t field, std::int64_t value)
{
    const FieldDef &f = m_fields[field];
    char *at = record + f.offset;
    switch (f.type) {
    case FieldType::Memo:
        // An integer in a memo field is stored as its decimal text.
        encodeMemoBlock(writeMemo(std::to_string(value)), at);
        break;
    case FieldType::Numeric:
    case FieldType::Float:
        // A number too wide for its field is refused rather than cut.
        if (!encodeInteger(value, at, f.length))
            throw DbfError("Число " + std::to_string(value) + " не помещается в поле " + f.name +
                           " таблицы " + m_displayName);
        break;
    default:
        // Character, date and logical fields get the decimal text, cut at the field width.
        encodeText(std::to_string(value), at, f.length);
    }
}

void NewTableFile::setText(char *record, std::size_t field, std::string_view text)
{
    const FieldDef &f = m_fields[field];
    char *at = record + f.offset;
    switch (f.type) {
    case FieldType::Memo:
        encodeMemoBlock(writeMemo(text), at);
        break;
    case FieldType::Numeric:
    case FieldType::Float: {
        // Empty text stores a null number.
        if (text.empty()) {
            encodeInteger(std::nullopt, at, f.length);
            break;
        }
        // Text is read as decodeInteger reads fields, so "7.6" is rounded to 8.
        const std::optional<std::int64_t> number = decodeInteger(text);
        if (!number)
            throw DbfError("Не число в поле " + f.name + " таблицы " + m_displayName + ": \"" +
                           std::string(text) + "\"");
        setNumber(record, field, *number);
        break;
    }
    default:
        encodeText(text, at, f.length);
    }
}

void NewTableFile::appendRecord(const std::vector<FieldValue> &values)
{
    char *record = beginRecord();
    // beginRecord may have written out what came before.
    const std::size_t at = static_cast<std::size_t>(record - m_tableBuffer.data());
    try {
        // Extra values are ignored. Fields past the end of `values`, and those holding monostate,
        // stay blank.
        for (std::size_t i = 0; i < m_fields.size() && i < values.size(); ++i) {
            const FieldValue &v = values[i];
            if (const auto *number = std::get_if<std::int64_t>(&v))
                setNumber(record, i, *number);
            else if (const auto *text = std::get_if<std::string>(&v))
                setText(record, i, *text);
        }
    } catch (...) {
        // A record that cannot be stored is not stored.
        m_tableBuffer.resize(at);
        --m_recordCount;
        throw;
    }
}

void NewTableFile::lockExclusive()
{
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting.
    if (::flock(m_table.get(), LOCK_EX | LOCK_NB) != 0)
        throw DbfError("Таблица занята другой программой: " + m_displayName);
}

void NewTableFile::prepare()
{
    if (m_prepared)
        return;
    // Background writes must be finished before the final flush and the header rewrite go out
    // here.
    waitForWrites();
    m_tableBuffer.push_back(static_cast<char>(L::kEndOfFile));
    flushTable();
    const std::string header = makeHeader(m_fields, m_recordCount);
    // The header at offset 0 is rewritten with the final record count.
    if (!writeAllAt(m_table.get(), header.data(), header.size(), 0))
        failWrite(m_displayName, errno);
    if (m_hasMemo) {
        flushMemo();
        char next[4];
        // The next free block is stored little-endian; for example, 8 becomes bytes 08 00 00 00.
        for (int i = 0; i < 4; ++i)
            next[i] = static_cast<char>((m_nextMemoBlock >> (8 * i)) & 0xFF);
        if (!writeAllAt(m_memo.get(), next, 4, L::kMemoNextFreeOffset))
            failWrite(m_memoDisplayName, errno);
        if (::fsync(m_memo.get()) != 0)
            failWrite(m_memoDisplayName, errno);
    }
    // The table is synced last, after the memo file it refers to.
    if (::fsync(m_table.get()) != 0)
        failWrite(m_displayName, errno);
    // Set only after every step succeeded, so a failed prepare can be tried again.
    m_prepared = true;
}

std::vector<Replacement> NewTableFile::replacements()
{
    prepare();
    std::vector<Replacement> list;
    // The memo file's pair is listed before the table's.
    if (m_hasMemo)
        list.push_back({m_memoTemp, m_memoPath});
    list.push_back({m_tableTemp, m_tablePath});
    return list;
}

void NewTableFile::commit()
{
    commitTogether({this});
}

void NewTableFile::commitTogether(const std::vector<NewTableFile *> &files)
{
    std::vector<Replacement> all;
    for (NewTableFile *file : files) {
        const auto own = file->replacements();
        all.insert(all.end(), own.begin(), own.end());
    }
    try {
        // The files of every table go through one commitReplacements call.
        commitReplacements(all);
    } catch (...) {
        // A commit record left behind names these files: recovery needs them.
        if (commitRecordPresent(folderOf(all.front().targetPath)))
            for (NewTableFile *file : files)
                file->m_committed = true;
        throw;
    }
    for (NewTableFile *file : files)
        file->m_committed = true;
}

FileHandle NewTableFile::takeTable()
{
    // Once taken, the descriptor is neither closed nor unlinked by this object.
    return std::move(m_table);
}
FileHandle NewTableFile::takeMemo()
{
    return std::move(m_memo);
}

bool createTableIfMissing(const std::string &path, const std::vector<FieldDef> &fields)
{
    // A table already present in any letter case is left as it is.
    if (findFileNoCase(path))
        return false;
    // The path also serves as the name used in messages.
    NewTableFile file(path, path, fields);
    file.commit();
    return true;
}

} // namespace kv::dbf
