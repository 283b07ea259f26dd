/*
 * Presents the live records of a DBF file as a list of shown rows with one current row, an edit
 * buffer and Qt signals. Opening locks the file with flock and scans it in chunks to collect, in
 * ascending order, the record numbers of undeleted records that match an optional "NAME=number"
 * filter. Reads go through a window of consecutive raw records and a small memo cache, which
 * stored() keeps in step with every write this object makes. Edits go into a raw copy of the
 * record plus a map of new memo texts; post writes them and cancel drops them, and every move
 * first ends a pending edit. Packing and emptying build new files, commit them together and then
 * take them over.
 */
#include "Table.h"

#include "platform/dbf/DbfFile.h"
#include "platform/dbf/DbfLayout.h"
#include "platform/dbf/FileLookup.h"
#include "platform/dbf/NewTableFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>

#include <sys/file.h>
#include <sys/stat.h>

namespace kv::store {

namespace L = dbf::layout;

namespace {

// Runs `f`, turning errors of the file layer into StoreError.
template <typename F> decltype(auto) guarded(F &&f)
{
    // Returns whatever `f` returns, so lambdas that yield a view or an optional pass through
    // unchanged; only DbfError is converted, and a StoreError thrown inside `f` propagates as it
    // is.
    try {
        return f();
    } catch (const dbf::DbfError &e) {
        throw StoreError(e.what());
    }
}

// Strips spaces only, not tabs; an all-space input gives an empty view into the same storage.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// "NAME=number", spaces allowed around both.
bool parseFilter(std::string_view text, std::string &name, std::int64_t &value)
{
    // The text is split at the first '='. Example: " ID = +42 " gives name "ID" and value 42,
    // while "A=1=2" fails because from_chars stops at the second '=' before the end. The '+' is
    // removed here because from_chars does not accept it; a '-' is accepted, and an overflowing
    // number fails with result_out_of_range.
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos)
        return false;
    name = std::string(trim(text.substr(0, eq)));
    std::string_view number = trim(text.substr(eq + 1));
    if (name.empty() || number.empty())
        return false;
    if (number.front() == '+')
        number.remove_prefix(1);
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    return ec == std::errc() && end == number.data() + number.size();
}

// With a 100-byte record, record() reads 655 records at a time; a record longer than this is still
// read one at a time.
constexpr std::uint32_t kWindowBytes = 64 * 1024;
// Once this many memo texts are held, the slots are overwritten in turn.
constexpr std::size_t kMemoCacheSize = 16;
// Whole-table scans read this much at a time: little memory to touch, and
// the chunk stays in the processor's cache while it is looked through.
constexpr std::size_t kScanChunkBytes = 64 * 1024;

} // namespace

// Holds all of a Table's state, so that Table itself keeps only the pointer; the const readers
// mutate the caches.
struct Table::Impl
{
    // Used to emit the owner's signals.
    Table *q;
    std::string fileName;
    std::string filter;
    bool exclusive = false;
    bool readOnly = false;
    bool filtered = false;

    std::unique_ptr<dbf::DbfFile> file;
    // Kept in ascending order by buildRows; the lower_bound lookups in placeAt and gotoBookmark
    // rely on that order.
    std::vector<std::uint32_t> rows; // physical record numbers shown
    // An index into rows, -1 when no row is current.
    int current = -1;
    bool bof = true;
    bool eof = true;
    // Closed until openAs succeeds; Edit and Insert mean the buffer holds a record that has not
    // been written.
    TableState state = TableState::Closed;

    // Edit buffer: the raw record and the memo texts set since edit began.
    std::string buffer;
    // Keyed by field index; written to the memo file only by post.
    std::map<int, std::string> memoEdits;
    // Set by the field setters; endPendingEdit uses it to decide between post and cancel.
    bool modified = false;
    // The row that cancel goes back to when an insert is dropped.
    int rowBeforeInsert = -1;

    // The nesting depth of disableControls; signals are suppressed while it is above zero.
    int disableCount = 0;

    // Active filter: field index and number, -1 when none.
    int filterField = -1;
    // Compared with the integer decoded from the filter field of each record.
    std::int64_t filterValue = 0;

    // Records read ahead (a window of consecutive records, so that walks
    // and list pages need few reads) and a few memo texts.
    mutable std::string window;
    // The window holds the records [windowFirst, windowFirst + windowCount); a count of 0 means
    // the window is empty.
    mutable std::uint32_t windowFirst = 0;
    mutable std::uint32_t windowCount = 0;
    struct MemoEntry
    {
        std::uint32_t recno;
        int field;
        std::string text;
    };
    // Looked up by (recno, field); an entry with recno UINT32_MAX was invalidated by stored().
    mutable std::vector<MemoEntry> memoCache;
    // The slot that is overwritten next once the cache is full.
    mutable std::size_t memoCacheNext = 0;

    explicit Impl(Table *table) : q(table) {}

    bool isOpen() const { return state != TableState::Closed; }
    bool editing() const { return state == TableState::Edit || state == TableState::Insert; }

    // Takes a pointer to a signal member so that every notification goes through the disableCount
    // check; enableControls makes up for suppressed signals by emitting all three at once.
    void notify(void (Table::*signal)())
    {
        if (disableCount == 0)
            (q->*signal)();
    }
    void notifyRow(int row)
    {
        if (disableCount == 0)
            emit q->rowChanged(row);
    }

    void requireOpen() const
    {
        if (!isOpen())
            throw StoreError("Таблица не открыта: " + fileName);
    }
    void requireWritable() const
    {
        requireOpen();
        if (readOnly)
            throw StoreError("Таблица открыта только для чтения: " + fileName);
    }
    // Emptying and packing need the file alone and drop a pending edit.
    void prepareRewrite()
    {
        // Does not post a pending edit: its changes are lost.
        requireWritable();
        if (!exclusive)
            throw StoreError("Таблица должна быть открыта монопольно: " + fileName);
        dropEdit();
    }
    void requireEditing() const
    {
        requireOpen();
        if (!editing())
            throw StoreError("Таблица не в режиме редактирования: " + fileName);
    }

    // Throws when the table is closed or has no field of that name; `index` receives the field's
    // position for the index-based helpers.
    const dbf::FieldDef &field(std::string_view name, int *index = nullptr) const
    {
        requireOpen();
        const int i = file->fieldIndex(name);
        if (i < 0)
            throw StoreError("В таблице " + fileName + " нет поля " + std::string(name));
        if (index)
            *index = i;
        return file->fields()[static_cast<std::size_t>(i)];
    }

    // Needed whenever the file changes by any route other than stored(): on open, refresh,
    // rollback and adoption of a rewritten file.
    void clearCaches()
    {
        window.clear();
        windowFirst = windowCount = 0;
        memoCache.clear();
        memoCacheNext = 0;
    }

    // The view points into `window` and stays valid only until the next call that reloads the
    // window, which is why callers that keep the bytes copy them.
    std::string_view record(std::uint32_t recno) const
    {
        const std::uint32_t length = file->recordLength();
        // Only a record outside the held range causes a read.
        if (recno < windowFirst || recno >= windowFirst + windowCount) {
            // Using recno + 1 keeps a record past the known count readable, for example one this
            // view has just appended.
            const std::uint32_t count = std::max(file->recordCount(), recno + 1);
            const std::uint32_t span = std::max<std::uint32_t>(1, kWindowBytes / length);
            // Moving backwards reads the records before, otherwise those after.
            std::uint32_t first = recno;
            // When moving backwards, the window ends at recno. Example: span 655 and recno 1000
            // give first 346, covering records 346 to 1000; with recno 200 the window starts at 0.
            if (windowCount > 0 && recno < windowFirst)
                first = recno + 1 >= span ? recno + 1 - span : 0;
            const std::uint32_t n = std::min(span, count - first);
            window.resize(std::size_t{n} * length);
            // Marking the window empty before reading means a read that throws leaves no stale
            // range behind.
            windowCount = 0;
            file->readRecords(first, n, window.data());
            windowFirst = first;
            windowCount = n;
        }
        return std::string_view(window).substr(std::size_t{recno - windowFirst} * length, length);
    }

    // Keeps the caches true after this view stored record `recno`.
    void stored(std::uint32_t recno, std::string_view raw)
    {
        // Only a record inside the held range is patched; otherwise the next read fetches the new
        // bytes from the file.
        if (recno >= windowFirst && recno < windowFirst + windowCount)
            window.replace(std::size_t{recno - windowFirst} * file->recordLength(), raw.size(),
                           raw);
        // Entries are invalidated rather than removed, so their slots keep their order in the
        // round-robin.
        for (auto &entry : memoCache)
            if (entry.recno == recno)
                entry.recno = UINT32_MAX;
    }

    std::string memo(std::uint32_t recno, int fieldIndex, std::string_view raw) const
    {
        std::string text;
        memo(recno, fieldIndex, raw, text);
        return text;
    }

    // Searches the cache linearly, as it has at most 16 entries. On a miss, the memo text is read
    // through the field's bytes in `raw`, which hold the block reference, and then cached.
    void memo(std::uint32_t recno, int fieldIndex, std::string_view raw, std::string &text) const
    {
        for (const auto &entry : memoCache)
            if (entry.recno == recno && entry.field == fieldIndex) {
                text.assign(entry.text);
                return;
            }
        const auto &f = file->fields()[static_cast<std::size_t>(fieldIndex)];
        file->readMemo(
            raw.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length)),
            text);
        if (memoCache.size() < kMemoCacheSize) {
            memoCache.push_back({recno, fieldIndex, text});
        } else {
            // The oldest entry's room is used again: a walk over every
            // record allocates no room for the cache.
            MemoEntry &entry = memoCache[memoCacheNext];
            entry.recno = recno;
            entry.field = fieldIndex;
            entry.text.assign(text);
            memoCacheNext = (memoCacheNext + 1) % kMemoCacheSize;
        }
    }

    // The raw bytes of shown row `row` (the edit buffer for the record being
    // edited); a view without data when there is none.
    std::string_view rawOfRow(int row) const
    {
        // An empty view, whose data is nullptr, tells the typed readers that there is no row.
        if (row < 0 || row >= static_cast<int>(rows.size()))
            return {};
        // While a row is edited, readers of that row see the unposted changes.
        if (state == TableState::Edit && row == current)
            return buffer;
        return record(rows[static_cast<std::size_t>(row)]);
    }
    std::string_view currentRaw() const
    {
        // An inserted record is not in rows yet, so the buffer is the only place its data lives.
        if (state == TableState::Insert)
            return buffer;
        return rawOfRow(current);
    }
    // Compares addresses, not contents: a stored record with the same bytes does not count as the
    // buffer.
    bool isBuffer(std::string_view raw) const { return editing() && raw.data() == buffer.data(); }

    // --- typed reads of one field of a raw record --------------------------------
    std::string_view slice(std::string_view raw, const dbf::FieldDef &f) const
    {
        return raw.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length));
    }

    std::string text(std::string_view raw, int row, int index) const
    {
        std::string out;
        text(raw, row, index, out);
        return out;
    }

    // Leaves `out` empty for a missing row or a field index out of range.
    void text(std::string_view raw, int row, int index, std::string &out) const
    {
        out.clear();
        if (raw.data() == nullptr || index < 0 || index >= static_cast<int>(file->fields().size()))
            return;
        const auto &f = file->fields()[static_cast<std::size_t>(index)];
        if (f.type == dbf::FieldType::Memo) {
            // An edited memo text takes precedence. In Insert state with no edit, the text is
            // empty, because the buffer's memo reference is only spaces and there is no stored
            // record.
            if (isBuffer(raw)) {
                auto it = memoEdits.find(index);
                if (it != memoEdits.end())
                    out.assign(it->second);
                if (it != memoEdits.end() || state == TableState::Insert)
                    return;
            }
            // In this case `raw` is a shown row, so `row` indexes rows validly and keys the cache
            // by record number.
            memo(rows[static_cast<std::size_t>(row)], index, raw, out);
        } else {
            out.assign(plainText(raw, f));
        }
    }

    // A field other than a memo field.
    std::string_view plainText(std::string_view raw, const dbf::FieldDef &f) const
    {
        // Number fields lose their padding spaces; other fields are decoded with their padding
        // kept.
        if (f.type == dbf::FieldType::Numeric || f.type == dbf::FieldType::Float)
            return trim(dbf::decodeTextView(slice(raw, f)));
        return dbf::decodeTextView(slice(raw, f));
    }

    // A field of a stored record into `out`, its memo text read from the
    // file.
    void storedText(std::string_view raw, int index, std::string &out) const
    {
        // Reads memo text straight from the file, without the cache or the edit buffer, for
        // records copied by readStored.
        out.clear();
        if (index < 0 || index >= static_cast<int>(file->fields().size()))
            return;
        const auto &f = file->fields()[static_cast<std::size_t>(index)];
        if (f.type == dbf::FieldType::Memo)
            file->readMemo(slice(raw, f), out);
        else
            out.assign(plainText(raw, f));
    }

    // Memo fields have no integer value; otherwise the field's decimals are passed to
    // decodeInteger.
    std::optional<std::int64_t> integer(std::string_view raw, int index) const
    {
        if (raw.data() == nullptr || index < 0 || index >= static_cast<int>(file->fields().size()))
            return std::nullopt;
        const auto &f = file->fields()[static_cast<std::size_t>(index)];
        if (f.type == dbf::FieldType::Memo)
            return std::nullopt;
        return dbf::decodeInteger(slice(raw, f), f.decimals);
    }

    // --- shown rows ------------------------------------------------------------------
    void applyFilterText()
    {
        // Reset first, so that a throw below leaves no filter active. An empty or all-space filter
        // text, or filtered being false, means no filter.
        filterField = -1;
        if (!filtered || trim(filter).empty() || !file)
            return;
        std::string name;
        if (!parseFilter(filter, name, filterValue))
            throw StoreError("Неверное условие отбора для таблицы " + fileName + ": " + filter);
        filterField = file->fieldIndex(name);
        if (filterField < 0)
            throw StoreError("Неверное условие отбора для таблицы " + fileName + ": нет поля " +
                             name);
    }

    // Reads only the deleted flags (and the filter field) of all records.
    void buildRows()
    {
        // Only byte 0 and the filter field of each record are examined, so no memo is read.
        rows.clear();
        const std::uint32_t count = file->recordCount();
        const std::uint32_t length = file->recordLength();
        // Example: 200-byte records give 327 records per read.
        const std::uint32_t perChunk =
            std::max<std::uint32_t>(1, static_cast<std::uint32_t>(kScanChunkBytes / length));
        const dbf::FieldDef *f =
            filterField >= 0 ? &file->fields()[static_cast<std::size_t>(filterField)] : nullptr;
        std::string chunk;
        for (std::uint32_t first = 0; first < count; first += perChunk) {
            const std::uint32_t n = std::min(perChunk, count - first);
            chunk.resize(std::size_t{n} * length);
            file->readRecords(first, n, chunk.data());
            for (std::uint32_t i = 0; i < n; ++i) {
                const char *rec = chunk.data() + std::size_t{i} * length;
                if (rec[0] == L::kRecordDeleted)
                    continue;
                if (f) {
                    const auto v = dbf::decodeInteger(
                        std::string_view(rec + f->offset, static_cast<std::size_t>(f->length)),
                        f->decimals);
                    // A record whose filter field is blank or not a number never matches.
                    if (!v || *v != filterValue)
                        continue;
                }
                // Chunks are read in order, so rows ends up ascending.
                rows.push_back(first + i);
            }
        }
    }

    // Makes the shown row nearest to record `recno` current.
    void placeAt(std::optional<std::uint32_t> recno)
    {
        // Does not emit any signals; callers do that after the rows are settled.
        if (rows.empty()) {
            current = -1;
        } else if (!recno) {
            current = 0;
        } else {
            // Picks the first shown record at or after recno. Example: rows {3, 7, 12} and recno 8
            // give row 2, and recno 20 also gives row 2, the last.
            auto it = std::lower_bound(rows.begin(), rows.end(), *recno);
            current = it == rows.end() ? static_cast<int>(rows.size()) - 1
                                       : static_cast<int>(it - rows.begin());
        }
        // eof is set only for an empty list, so a placed table can still be walked.
        bof = current <= 0;
        eof = rows.empty();
    }

    void dropEdit()
    {
        buffer.clear();
        memoEdits.clear();
        modified = false;
        // A closed table stays Closed.
        if (state != TableState::Closed)
            state = TableState::Browse;
    }

    // A pending edit is posted if a field changed, otherwise cancelled.
    void endPendingEdit()
    {
        // Each move calls this first, so leaving a row commits the changes made to it; if post
        // throws, the move does not happen.
        if (!editing())
            return;
        if (modified)
            q->post();
        else
            q->cancel();
    }

    void setMoved(int row, bool atBof, bool atEof)
    {
        current = row;
        bof = atBof;
        eof = atEof;
        notify(&Table::currentChanged);
    }

    void openFile();
    // A copy of the table without its deleted records (without any record
    // when `emptied`), not yet in place.
    std::unique_ptr<dbf::NewTableFile> packedCopy(bool emptied);
    // Takes over the new file once it replaced the old one.
    void adopt(dbf::NewTableFile &newFile);
};

// Uses flock with LOCK_EX for an exclusive open and LOCK_SH otherwise, without blocking, so a
// conflicting holder gives an immediate busy error.
void Table::Impl::openFile()
{
    const auto path = dbf::findFileNoCase(fileName);
    if (!path)
        throw StoreError("Не найден файл таблицы: " + fileName);
    // A table swapped in by another program between open and lock is opened
    // again, so that the lock is taken on the file that bears the name.
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto opened = dbf::DbfFile::open(*path, fileName, !readOnly);
        if (::flock(opened->fd(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                throw StoreError("Таблица занята другой программой: " + fileName);
            throw StoreError("Не удалось открыть файл таблицы " + fileName + ": " +
                             dbf::systemErrorText(errno));
        }
        struct stat held
        {
        }, named{};
        // The inode and device of the locked descriptor are compared with those of the path. If
        // they differ, the file was replaced, and the open is retried, up to five times in all. If
        // either stat call fails, the check is skipped and the file is accepted.
        if (::fstat(opened->fd(), &held) == 0 && ::stat(path->c_str(), &named) == 0 &&
            (held.st_ino != named.st_ino || held.st_dev != named.st_dev))
            continue;
        // The record count may have changed while the lock was being taken.
        opened->reloadRecordCount();
        file = std::move(opened);
        return;
    }
    throw StoreError("Таблица занята другой программой: " + fileName);
}

// Record numbers change in a rewritten file, so caches and rows are rebuilt and the first row
// becomes current.
void Table::Impl::adopt(dbf::NewTableFile &newFile)
{
    const std::string path = newFile.tablePath();
    auto table = newFile.takeTable();
    auto memo = newFile.takeMemo();
    file = dbf::DbfFile::adopt(std::move(table), std::move(memo), path, fileName);
    clearCaches();
    buildRows();
    placeAt(std::nullopt);
}

// --- Table -------------------------------------------------------------------------------

Table::Table(QObject *parent) : QObject(parent), m_d(std::make_unique<Impl>(this)) {}

Table::~Table() = default;

// openFile reads fileName, exclusive and readOnly when opening; a change to them does not reopen
// the file.
void Table::setFileName(const std::string &fileName)
{
    m_d->fileName = fileName;
}
const std::string &Table::fileName() const
{
    return m_d->fileName;
}
void Table::setExclusive(bool exclusive)
{
    m_d->exclusive = exclusive;
}
bool Table::exclusive() const
{
    return m_d->exclusive;
}
void Table::setReadOnly(bool readOnly)
{
    m_d->readOnly = readOnly;
}
bool Table::readOnly() const
{
    return m_d->readOnly;
}
const std::string &Table::filter() const
{
    return m_d->filter;
}
bool Table::filtered() const
{
    return m_d->filtered;
}

// While the table is closed, only the text is stored, and open applies it.
void Table::setFilter(const std::string &filterText)
{
    if (filterText == m_d->filter)
        return;
    if (!m_d->isOpen()) {
        m_d->filter = filterText;
        return;
    }
    // A pending edit is settled before rows that could drop its record are rebuilt.
    m_d->endPendingEdit();
    const std::string old = m_d->filter;
    m_d->filter = filterText;
    try {
        m_d->applyFilterText();
    } catch (...) {
        m_d->filter = old;
        m_d->applyFilterText();
        throw;
    }
    guarded([&] { m_d->buildRows(); });
    m_d->placeAt(std::nullopt);
    m_d->notify(&Table::rowsReset);
    m_d->notify(&Table::currentChanged);
}

// Turning the filter on with a text that does not parse throws and leaves the filter off.
void Table::setFiltered(bool filtered)
{
    if (filtered == m_d->filtered)
        return;
    if (!m_d->isOpen()) {
        m_d->filtered = filtered;
        return;
    }
    m_d->endPendingEdit();
    m_d->filtered = filtered;
    try {
        m_d->applyFilterText();
    } catch (...) {
        m_d->filtered = !filtered;
        m_d->applyFilterText();
        throw;
    }
    guarded([&] { m_d->buildRows(); });
    m_d->placeAt(std::nullopt);
    m_d->notify(&Table::rowsReset);
    m_d->notify(&Table::currentChanged);
}

void Table::open()
{
    openAs(true);
}

void Table::openToHold()
{
    openAs(false);
}

// With withRows false (openToHold), the file is locked but not scanned, so recordCount is 0 until
// refresh.
void Table::openAs(bool withRows)
{
    if (m_d->isOpen())
        return;
    guarded([&] {
        m_d->openFile();
        try {
            m_d->applyFilterText();
            m_d->rows.clear();
            if (withRows)
                m_d->buildRows();
        } catch (...) {
            // Dropping the file on failure keeps the state Closed, so a later open tries again
            // from scratch.
            m_d->file.reset();
            throw;
        }
    });
    m_d->clearCaches();
    m_d->state = TableState::Browse;
    m_d->placeAt(std::nullopt);
    m_d->notify(&Table::stateChanged);
    m_d->notify(&Table::rowsReset);
    m_d->notify(&Table::currentChanged);
}

// A pending edit is dropped, not posted; afterClose runs after the signals.
void Table::close()
{
    if (!m_d->isOpen())
        return;
    m_d->dropEdit();
    m_d->file.reset();
    m_d->rows.clear();
    m_d->clearCaches();
    m_d->current = -1;
    m_d->bof = m_d->eof = true;
    m_d->state = TableState::Closed;
    m_d->notify(&Table::stateChanged);
    m_d->notify(&Table::rowsReset);
    m_d->notify(&Table::currentChanged);
    if (afterClose)
        afterClose(*this);
}

bool Table::isOpen() const
{
    return m_d->isOpen();
}
TableState Table::state() const
{
    return m_d->state;
}
bool Table::isEditing() const
{
    return m_d->editing();
}

void Table::first()
{
    m_d->requireOpen();
    m_d->endPendingEdit();
    // With no rows, current becomes -1 and both bof and eof are true.
    m_d->setMoved(m_d->rows.empty() ? -1 : 0, true, m_d->rows.empty());
}

void Table::last()
{
    m_d->requireOpen();
    m_d->endPendingEdit();
    m_d->setMoved(static_cast<int>(m_d->rows.size()) - 1, m_d->rows.empty(), true);
}

// At the last row, only eof is set: current stays where it is and no signal is emitted. prior
// behaves the same way at the first row with bof.
void Table::next()
{
    m_d->requireOpen();
    m_d->endPendingEdit();
    if (m_d->current + 1 < static_cast<int>(m_d->rows.size()))
        m_d->setMoved(m_d->current + 1, false, false);
    else
        m_d->eof = true;
}

void Table::prior()
{
    m_d->requireOpen();
    m_d->endPendingEdit();
    if (m_d->current > 0)
        m_d->setMoved(m_d->current - 1, false, false);
    else
        m_d->bof = true;
}

bool Table::bof() const
{
    return m_d->bof;
}
bool Table::eof() const
{
    return m_d->eof;
}
int Table::recordCount() const
{
    return static_cast<int>(m_d->rows.size());
}

// An inserted record has no row until it is posted.
int Table::currentRow() const
{
    return m_d->state == TableState::Insert ? -1 : m_d->current;
}

void Table::moveTo(int row)
{
    m_d->requireOpen();
    m_d->endPendingEdit();
    if (m_d->rows.empty())
        return;
    // Example: with 10 rows, moveTo(25) goes to row 9; a move to the row that is already current
    // emits nothing.
    row = std::clamp(row, 0, static_cast<int>(m_d->rows.size()) - 1);
    if (row != m_d->current)
        m_d->setMoved(row, false, false);
}

// beforeInsert runs after a pending edit has been settled, so it sees the table in Browse state.
void Table::insert()
{
    m_d->requireWritable();
    m_d->endPendingEdit();
    if (beforeInsert)
        beforeInsert(*this);
    m_d->rowBeforeInsert = m_d->current;
    // A blank record: the deleted-flag byte is set at post, and blank memo references read as
    // empty text.
    m_d->buffer.assign(m_d->file->recordLength(), ' ');
    m_d->memoEdits.clear();
    m_d->modified = false;
    m_d->state = TableState::Insert;
    m_d->notify(&Table::stateChanged);
    m_d->notify(&Table::currentChanged);
    if (afterInsert)
        afterInsert(*this);
}

// Same as insert: post always adds a new record at the end of rows.
void Table::append()
{
    insert();
}

// On an empty table this starts an insert instead; with no current row, the first row is edited.
void Table::edit()
{
    m_d->requireWritable();
    if (m_d->editing())
        return;
    if (m_d->rows.empty()) {
        insert();
        return;
    }
    if (m_d->current < 0)
        m_d->current = 0;
    // A copy, because the view from record() points into the window, which may be reloaded.
    m_d->buffer = guarded([&] {
        return std::string(m_d->record(m_d->rows[static_cast<std::size_t>(m_d->current)]));
    });
    m_d->memoEdits.clear();
    m_d->modified = false;
    m_d->state = TableState::Edit;
    m_d->notify(&Table::stateChanged);
    if (afterEdit)
        afterEdit(*this);
}

// If a write throws, dropEdit is not reached, so the table stays in edit state with its buffer and
// can be posted again or cancelled.
void Table::post()
{
    m_d->requireOpen();
    if (!m_d->editing())
        return;
    guarded([&] {
        std::string raw = m_d->buffer;
        // Each edited memo is written as a new block, and that block's reference is encoded into
        // the copy of the record, not into the buffer.
        for (const auto &[index, text] : m_d->memoEdits) {
            const auto &f = m_d->file->fields()[static_cast<std::size_t>(index)];
            dbf::encodeMemoBlock(m_d->file->writeMemo(text), raw.data() + f.offset);
        }
        raw[0] = L::kRecordActive;
        if (m_d->state == TableState::Insert) {
            const std::uint32_t recno = m_d->file->appendRecord(raw);
            // The new record goes to the end of rows and becomes current.
            m_d->rows.push_back(recno);
            m_d->current = static_cast<int>(m_d->rows.size()) - 1;
            m_d->stored(recno, raw);
        } else {
            const std::uint32_t recno = m_d->rows[static_cast<std::size_t>(m_d->current)];
            m_d->file->writeRecord(recno, raw);
            m_d->stored(recno, raw);
        }
    });
    const bool inserted = m_d->state == TableState::Insert;
    m_d->dropEdit();
    m_d->bof = m_d->eof = false;
    m_d->notify(&Table::stateChanged);
    // An insert changes the number of rows, so views are reset; an edit only refreshes its own
    // row.
    if (inserted)
        m_d->notify(&Table::rowsReset);
    else
        m_d->notifyRow(m_d->current);
    m_d->notify(&Table::currentChanged);
    if (afterPost)
        afterPost(*this);
}

void Table::cancel()
{
    if (!m_d->editing())
        return;
    // Returns to the row that was current before the insert, within the current number of rows; a
    // value of -1 stays -1.
    if (m_d->state == TableState::Insert)
        m_d->current = std::min(m_d->rowBeforeInsert, static_cast<int>(m_d->rows.size()) - 1);
    m_d->dropEdit();
    m_d->notify(&Table::stateChanged);
    m_d->notify(&Table::currentChanged);
    if (afterCancel)
        afterCancel(*this);
}

void Table::remove()
{
    m_d->requireWritable();
    // The record being inserted is not in the file, so removing it is the same as cancelling it.
    if (m_d->state == TableState::Insert) {
        cancel();
        return;
    }
    if (m_d->rows.empty() || m_d->current < 0)
        throw StoreError("Нет записи для удаления в таблице " + m_d->fileName);
    const std::uint32_t recno = m_d->rows[static_cast<std::size_t>(m_d->current)];
    guarded([&] {
        m_d->file->markDeleted(recno);
        std::string raw(m_d->record(recno));
        // The window copy is given the deleted flag that markDeleted wrote, so cached reads agree
        // with the file.
        raw[0] = L::kRecordDeleted;
        m_d->stored(recno, raw);
    });
    m_d->dropEdit();
    m_d->rows.erase(m_d->rows.begin() + m_d->current);
    // The next row slides into place; if the last row was removed, the new last row becomes
    // current. Example: 3 rows with current 2 leave 2 rows with current 1, and removing the only
    // row leaves -1.
    if (m_d->current >= static_cast<int>(m_d->rows.size()))
        m_d->current = static_cast<int>(m_d->rows.size()) - 1;
    m_d->bof = m_d->current <= 0;
    m_d->eof = m_d->rows.empty();
    m_d->notify(&Table::stateChanged);
    m_d->notify(&Table::rowsReset);
    m_d->notify(&Table::currentChanged);
    if (afterDelete)
        afterDelete(*this);
}

bool Table::isModified() const
{
    return m_d->modified;
}

const std::vector<dbf::FieldDef> &Table::fields() const
{
    // A static empty list, so that the returned reference stays valid while the table is closed.
    static const std::vector<dbf::FieldDef> none;
    return m_d->file ? m_d->file->fields() : none;
}

int Table::fieldIndex(std::string_view name) const
{
    return m_d->file ? m_d->file->fieldIndex(name) : -1;
}

// A memo counts as null when its text, pending edits included, is empty; other fields count as
// null when blank after trimming; with no current row, the result is true.
bool Table::isNull(std::string_view name) const
{
    int index = -1;
    const auto &f = m_d->field(name, &index);
    if (f.type == dbf::FieldType::Memo)
        return textField(name).empty();
    const std::string_view raw = guarded([&] { return m_d->currentRaw(); });
    return raw.data() == nullptr || trim(dbf::decodeText(m_d->slice(raw, f))).empty();
}

std::optional<std::int64_t> Table::integerField(std::string_view name) const
{
    int index = -1;
    m_d->field(name, &index);
    return guarded([&] { return m_d->integer(m_d->currentRaw(), index); });
}

std::string Table::textField(std::string_view name) const
{
    int index = -1;
    m_d->field(name, &index);
    return guarded([&] { return m_d->text(m_d->currentRaw(), m_d->current, index); });
}

void Table::setIntegerField(std::string_view name, std::optional<std::int64_t> value)
{
    m_d->requireEditing();
    int index = -1;
    const auto &f = m_d->field(name, &index);
    if (f.type == dbf::FieldType::Memo) {
        // A memo field receives the number as decimal text, or an empty text for no value.
        setTextField(name, value ? std::to_string(*value) : std::string());
        return;
    }
    char *at = m_d->buffer.data() + f.offset;
    if (f.type == dbf::FieldType::Numeric || f.type == dbf::FieldType::Float) {
        if (!dbf::encodeInteger(value, at, f.length))
            throw StoreError("Число " + std::to_string(*value) + " не помещается в поле " + f.name +
                             " таблицы " + m_d->fileName);
    } else {
        // A non-number field receives the decimal text, blank for no value.
        dbf::encodeText(value ? std::to_string(*value) : std::string(), at, f.length);
    }
    m_d->modified = true;
    m_d->notify(&Table::currentChanged);
}

void Table::setTextField(std::string_view name, std::string_view value)
{
    m_d->requireEditing();
    int index = -1;
    const auto &f = m_d->field(name, &index);
    if (f.type == dbf::FieldType::Memo) {
        // A text equal to the stored one needs no new memo block.
        const std::string stored = m_d->state == TableState::Insert ? std::string() : guarded([&] {
            const std::uint32_t recno = m_d->rows[static_cast<std::size_t>(m_d->current)];
            return m_d->memo(recno, index, m_d->record(recno));
        });
        if (value == stored)
            m_d->memoEdits.erase(index);
        else
            m_d->memoEdits[index] = std::string(value);
    } else if (f.type == dbf::FieldType::Numeric || f.type == dbf::FieldType::Float) {
        // Parsed like a filter number. Example: "  +12 " stores 12, "12a" throws, and a blank text
        // stores no value.
        const std::string_view text = trim(value);
        std::optional<std::int64_t> number;
        if (!text.empty()) {
            std::int64_t v = 0;
            const char *begin = text.data() + (text.front() == '+' ? 1 : 0);
            auto [end, ec] = std::from_chars(begin, text.data() + text.size(), v);
            if (ec != std::errc() || end != text.data() + text.size())
                throw StoreError("\"" + std::string(value) + "\" не является целым числом (поле " +
                                 f.name + " таблицы " + m_d->fileName + ")");
            number = v;
        }
        if (!dbf::encodeInteger(number, m_d->buffer.data() + f.offset, f.length))
            throw StoreError("Число " + std::string(text) + " не помещается в поле " + f.name +
                             " таблицы " + m_d->fileName);
    } else {
        dbf::encodeText(value, m_d->buffer.data() + f.offset, f.length);
    }
    // Set even when the memo text was equal to the stored one, so leaving the row still posts.
    m_d->modified = true;
    m_d->notify(&Table::currentChanged);
}

std::optional<std::int64_t> Table::integerAt(int row, int field) const
{
    // A closed table and a row out of range both give no value.
    if (!m_d->isOpen())
        return std::nullopt;
    return guarded([&] { return m_d->integer(m_d->rawOfRow(row), field); });
}

std::string Table::textAt(int row, int field) const
{
    std::string text;
    textAt(row, field, text);
    return text;
}

void Table::textAt(int row, int field, std::string &text) const
{
    text.clear();
    if (!m_d->isOpen())
        return;
    guarded([&] { m_d->text(m_d->rawOfRow(row), row, field, text); });
}

// The record bytes are a copy made by readStored, and field indexes are not checked against a
// name.
std::optional<std::int64_t> Table::StoredRecord::integer(int field) const
{
    return m_d.integer(m_raw, field);
}

std::string Table::StoredRecord::text(int field) const
{
    std::string out;
    text(field, out);
    return out;
}

void Table::StoredRecord::text(int field, std::string &out) const
{
    guarded([&] { m_d.storedText(m_raw, field, out); });
}

// Walks the shown rows in order and reads stored data, ignoring the edit buffer.
void Table::readStored(const std::function<void(const StoredRecord &)> &record) const
{
    if (!m_d->isOpen())
        return;
    // Reused across records to avoid allocating a new string for each one.
    std::string raw; // a copy: `record` may read through the window meanwhile
    for (const std::uint32_t recno : m_d->rows) {
        raw.assign(guarded([&] { return m_d->record(recno); }));
        record(StoredRecord(*m_d, raw));
    }
}

// The bookmark is the physical record number: -1 while closed, while inserting or when no row is
// current.
Bookmark Table::bookmark() const
{
    if (!m_d->isOpen() || m_d->state == TableState::Insert || m_d->current < 0)
        return -1;
    return m_d->rows[static_cast<std::size_t>(m_d->current)];
}

void Table::gotoBookmark(Bookmark bookmark)
{
    m_d->requireOpen();
    m_d->endPendingEdit();
    // Ends a pending edit before checking the bookmark, even one that turns out to be invalid.
    if (bookmark < 0 || m_d->rows.empty())
        return;
    // Goes to the nearest shown record at or after the bookmark, or to the last row. Example: with
    // rows {3, 7, 12}, bookmark 7 goes to row 1 and bookmark 8 to row 2. The value is clamped
    // before the cast so that it cannot wrap.
    auto it =
        std::lower_bound(m_d->rows.begin(), m_d->rows.end(),
                         static_cast<std::uint32_t>(std::min<Bookmark>(bookmark, UINT32_MAX)));
    const int row = it == m_d->rows.end() ? static_cast<int>(m_d->rows.size()) - 1
                                          : static_cast<int>(it - m_d->rows.begin());
    m_d->setMoved(row, false, false);
}

void Table::disableControls()
{
    ++m_d->disableCount;
}

// Extra enables are ignored; the last enable emits the three signals once, in place of all those
// that were suppressed.
void Table::enableControls()
{
    if (m_d->disableCount == 0)
        return;
    if (--m_d->disableCount == 0) {
        m_d->notify(&Table::stateChanged);
        m_d->notify(&Table::rowsReset);
        m_d->notify(&Table::currentChanged);
    }
}

bool Table::controlsDisabled() const
{
    return m_d->disableCount > 0;
}

// Picks up records that other programs added or removed, and stays on the same record, or the
// nearest one after it, when it is still shown.
void Table::refresh()
{
    m_d->requireOpen();
    m_d->endPendingEdit();
    std::optional<std::uint32_t> recno;
    if (m_d->current >= 0)
        recno = m_d->rows[static_cast<std::size_t>(m_d->current)];
    guarded([&] {
        m_d->file->reloadRecordCount();
        m_d->clearCaches();
        m_d->buildRows();
    });
    m_d->placeAt(recno);
    m_d->notify(&Table::rowsReset);
    m_d->notify(&Table::currentChanged);
}

std::vector<dbf::AppendMark> Table::appendMarks(const std::vector<Table *> &tables,
                                                const std::vector<std::vector<int>> &changing)
{
    std::vector<dbf::AppendMark> marks;
    if (tables.empty())
        return marks;
    // Every table is checked before any mark is taken, so that a read-only table causes no partial
    // marks.
    for (Table *table : tables)
        table->m_d->requireWritable();
    std::vector<dbf::AppendUndo> undo;
    guarded([&] {
        for (std::size_t i = 0; i < tables.size(); ++i) {
            Table *table = tables[i];
            std::vector<std::uint32_t> records;
            if (i < changing.size())
                for (const int row : changing[i]) {
                    // The row number in the error message is 1-based.
                    if (row < 0 || row >= static_cast<int>(table->m_d->rows.size()))
                        throw StoreError("В таблице " + table->m_d->fileName + " нет строки " +
                                         std::to_string(row + 1));
                    records.push_back(table->m_d->rows[static_cast<std::size_t>(row)]);
                }
            marks.push_back(table->m_d->file->appendMark(records));
            undo.push_back(table->m_d->file->undoOf(marks.back()));
        }
        // The undo data of all the tables is recorded in one call, after every mark has been
        // taken.
        dbf::recordAppendUndo(undo);
    });
    return marks;
}

void Table::endAppends()
{
    m_d->requireOpen();
    guarded([&] { m_d->file->appendsDone(); });
}

// The edit is dropped, and the table ends up on its last shown row.
void Table::rollBack(const dbf::AppendMark &mark)
{
    m_d->requireWritable();
    m_d->dropEdit();
    guarded([&] {
        m_d->file->rollBack(mark);
        m_d->clearCaches();
        m_d->buildRows();
    });
    m_d->placeAt(m_d->rows.empty() ? std::nullopt : std::optional<std::uint32_t>(m_d->rows.back()));
    m_d->notify(&Table::stateChanged);
    m_d->notify(&Table::rowsReset);
    m_d->notify(&Table::currentChanged);
}

void Table::emptyTable()
{
    rewriteTogether({this}, {true});
}

void Table::pack()
{
    rewriteTogether({this}, {false});
}

void Table::rewriteTogether(const std::vector<Table *> &tables, const std::vector<bool> &empty)
{
    // Every table is checked, and loses its pending edit, before any copy is built; an `empty`
    // list shorter than `tables` counts as false for the rest.
    for (Table *table : tables)
        table->m_d->prepareRewrite();
    guarded([&] {
        std::vector<std::unique_ptr<dbf::NewTableFile>> files;
        std::vector<dbf::NewTableFile *> list;
        for (std::size_t i = 0; i < tables.size(); ++i) {
            files.push_back(tables[i]->m_d->packedCopy(i < empty.size() && empty[i]));
            files.back()->lockExclusive();
            list.push_back(files.back().get());
        }
        // The new files replace the old ones only after all of them are built and locked; the
        // tables adopt them only after that.
        dbf::NewTableFile::commitTogether(list);
        for (std::size_t i = 0; i < tables.size(); ++i)
            tables[i]->m_d->adopt(*files[i]);
    });
    // Signals are emitted only after every table has adopted its new file.
    for (Table *table : tables) {
        table->m_d->notify(&Table::stateChanged);
        table->m_d->notify(&Table::rowsReset);
        table->m_d->notify(&Table::currentChanged);
    }
}

// An emptied copy returns before reading anything from the old file.
std::unique_ptr<dbf::NewTableFile> Table::Impl::packedCopy(bool emptied)
{
    dbf::DbfFile &old = *file;
    auto newFile = std::make_unique<dbf::NewTableFile>(old.path(), fileName, old.fields());
    if (emptied)
        return newFile;
    const auto &fields = old.fields();
    // The count is reloaded so that records appended since the last scan are copied too.
    const std::uint32_t count = old.reloadRecordCount();
    const std::uint32_t length = old.recordLength();
    const std::uint32_t perChunk =
        std::max<std::uint32_t>(1, static_cast<std::uint32_t>(kScanChunkBytes / length));
    std::string chunk;
    for (std::uint32_t first = 0; first < count; first += perChunk) {
        const std::uint32_t n = std::min(perChunk, count - first);
        chunk.resize(std::size_t{n} * length);
        old.readRecords(first, n, chunk.data());
        for (std::uint32_t i = 0; i < n; ++i) {
            std::string raw = chunk.substr(std::size_t{i} * length, length);
            if (raw[0] == L::kRecordDeleted)
                continue;
            raw[0] = L::kRecordActive;
            for (const auto &f : fields) {
                if (f.type != dbf::FieldType::Memo)
                    continue;
                // Each memo is copied into the new file's memo store, and its reference is
                // rewritten to point to the new block.
                const std::string text = old.readMemo(std::string_view(raw).substr(
                    static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length)));
                dbf::encodeMemoBlock(newFile->writeMemo(text), raw.data() + f.offset);
            }
            newFile->appendRaw(raw);
        }
    }
    return newFile;
}

} // namespace kv::store
