/*
 * Reads and writes dBase-style table files and their memo files through raw file descriptors.
 * parseHeader checks and decodes a table header into field definitions, makeHeader and
 * makeMemoHeader build new ones, and little-endian helpers read and write the header numbers. A
 * DbfFile is made by open or adopt: they load the header, open the memo file when a field needs
 * one, and join a per-process record of file ends shared by every DbfFile on the same device and
 * inode, so appends through one object land after those of another. Appends are bracketed by
 * appendMark, which snapshots what they may change, and by rollBack or cutBackTo, which restore
 * it. readMemo and writeMemo handle dBase III and dBase IV memo blocks.
 */
#include "DbfFile.h"

#include "DbfLayout.h"
#include "FileLookup.h"
#include "ReplaceJournal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::dbf {

namespace L = layout;

// --- FileHandle ---------------------------------------------------------------

FileHandle &FileHandle::operator=(FileHandle &&other) noexcept
{
    // Guards against self-move: without it reset would close the descriptor, and release would
    // then hand back -1, leaving the handle empty.
    if (this != &other) {
        reset();
        m_fd = other.release();
    }
    return *this;
}

// Closes whatever descriptor the handle still owns; after release the destructor leaves that
// descriptor open.
FileHandle::~FileHandle()
{
    reset();
}

// Gives up ownership: the caller gets the descriptor and must close it, and the handle is left
// holding -1.
int FileHandle::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

// Closes an owned descriptor (a negative value means none) and leaves the handle empty, so a
// second reset or the destructor never closes it twice.
void FileHandle::reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// --- little-endian helpers --------------------------------------------------------

namespace {

std::uint32_t get16(std::string_view b, std::size_t at)
{
    // Bytes are cast to uint8_t before shifting so that a high byte does not sign-extend into the
    // upper bits; e.g. bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8);
}

std::uint32_t get32(std::string_view b, std::size_t at)
{
    // Low half first: bytes 78 56 34 12 read as 0x12345678.
    return get16(b, at) | (get16(b, at + 2) << 16);
}

void put16(char *p, std::uint32_t v)
{
    // Writes the low 16 bits of v, low byte first; any higher bits are dropped.
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
}

void put32(char *p, std::uint32_t v)
{
    // The inverse of get32: the low half goes to p[0..1], the high half to p[2..3].
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

void putToday(char *p)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // Stores today's local date as three bytes. tm_year counts years since 1900 and is kept modulo
    // 256 to fit a byte; tm_mon runs from 0, hence the +1.
    p[0] = static_cast<char>(tm.tm_year % 256);
    p[1] = static_cast<char>(tm.tm_mon + 1);
    p[2] = static_cast<char>(tm.tm_mday);
}

bool isKnownType(char c)
{
    // The field type letters the parser accepts; a descriptor with any other type byte makes the
    // whole header count as damaged.
    switch (c) {
    case 'C':
    case 'N':
    case 'F':
    case 'D':
    case 'L':
    case 'M':
        return true;
    default:
        return false;
    }
}

std::string hexByte(std::uint8_t b)
{
    // Formats one byte as 0x followed by two upper-case hex digits, for messages about bytes that
    // may not be printable.
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

// A name read from a file as a message shows it: printable ASCII as it is,
// any other byte as \xNN (a damaged header holds anything).
std::string shownName(const std::string &name)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 32 && c < 127) {
            out += ch;
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Reads exactly `size` bytes at `offset`; returns how many were read.
std::size_t readAt(int fd, char *buffer, std::size_t size, std::uint64_t offset)
{
    // Loops because pread may return fewer bytes than asked. EINTR retries, while another error or
    // the end of the file stops early, so callers compare the result with size to detect a short
    // file.
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace

// Writes all size bytes at offset, retrying after EINTR and after partial writes. It returns false
// on any other error, leaving errno for the caller's message; a zero size writes nothing and
// succeeds.
bool writeAllAt(int fd, const char *data, std::size_t size, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// --- header ----------------------------------------------------------------------

std::uint32_t layoutFields(std::vector<FieldDef> &fields)
{
    // Offsets count from 1 because byte 0 of each record is the deleted flag. For example, fields
    // of lengths 10 and 5 get offsets 1 and 11 and a record length of 16.
    std::uint32_t offset = 1; // the deleted flag
    for (FieldDef &f : fields) {
        f.offset = static_cast<int>(offset);
        offset += static_cast<std::uint32_t>(f.length);
    }
    return offset;
}

TableHeader parseHeader(std::string_view bytes, std::uint64_t fileSize, const std::string &name)
{
    // Each check below throws a DbfError naming the table and the reason, so no partial header is
    // ever returned.
    auto fail = [&](const std::string &why) -> void {
        throw DbfError("Повреждён заголовок таблицы " + name + ": " + why);
    };
    // Both the file and the bytes read must cover the fixed header before any offset inside it is
    // read.
    if (fileSize < L::kHeaderSize || bytes.size() < L::kHeaderSize)
        fail("файл короче заголовка");

    TableHeader h;
    h.version = static_cast<std::uint8_t>(bytes[L::kVersionOffset]);
    if (h.version != L::kVersionNoMemo && h.version != L::kVersionDBase3Memo &&
        h.version != L::kVersionDBase4Memo)
        fail("неизвестный формат файла (байт версии " + hexByte(h.version) + ")");
    h.recordCount = get32(bytes, L::kRecordCountOffset);
    h.headerLength = get16(bytes, L::kHeaderLengthOffset);
    h.recordLength = get16(bytes, L::kRecordLengthOffset);
    h.languageDriver = static_cast<std::uint8_t>(bytes[L::kLanguageDriverOffset]);

    // The header must hold at least the fixed part plus the terminator byte. It must also lie
    // inside both the file and the bytes read, because descriptors are read from those bytes up to
    // headerLength.
    if (h.headerLength < L::kHeaderSize + 1 || h.headerLength > fileSize ||
        h.headerLength > bytes.size())
        fail("длина заголовка " + std::to_string(h.headerLength) + " не соответствует файлу");

    std::size_t pos = L::kHeaderSize;
    bool terminated = false;
    // Reads one descriptor per step until the terminator byte. A descriptor that would cross
    // headerLength ends the loop without a terminator, and that is reported below.
    while (pos < h.headerLength) {
        if (static_cast<std::uint8_t>(bytes[pos]) == L::kFieldTerminator) {
            terminated = true;
            break;
        }
        if (pos + L::kFieldDescriptorSize > h.headerLength)
            break;
        const std::string_view d = bytes.substr(pos, L::kFieldDescriptorSize);
        FieldDef f;
        const std::string_view rawName = d.substr(0, L::kFieldNameSize);
        // The name ends at its first NUL, or fills the whole name area when it has none.
        f.name = std::string(rawName.substr(0, std::min(rawName.find('\0'), rawName.size())));
        const char type = d[L::kFieldTypeOffset];
        f.length = static_cast<std::uint8_t>(d[L::kFieldLengthOffset]);
        f.decimals = static_cast<std::uint8_t>(d[L::kFieldDecimalsOffset]);
        if (f.name.empty())
            fail("поле без имени");
        // A printable type byte is quoted as a character, anything else in hex.
        if (!isKnownType(type))
            fail("у поля " + shownName(f.name) + " неизвестный тип «" +
                 (type >= 32 && type < 127 ? std::string(1, type) : hexByte(std::uint8_t(type))) +
                 "»");
        f.type = static_cast<FieldType>(type);
        if (f.length == 0)
            fail("у поля " + shownName(f.name) + " нулевая длина");
        // A memo field holds a block pointer of the fixed length kMemoPointerLength; any other
        // length is rejected.
        if (f.type == FieldType::Memo && f.length != L::kMemoPointerLength)
            fail("у MEMO-поля " + shownName(f.name) + " длина " + std::to_string(f.length) +
                 " вместо 10");
        h.fields.push_back(std::move(f));
        pos += L::kFieldDescriptorSize;
    }
    if (!terminated)
        fail("нет признака конца описания полей");
    if (h.fields.empty())
        fail("в таблице нет полей");
    // Some programs keep up to 264 more bytes after the terminator, all of
    // them zero bytes. Anything else there, or a first record that does not
    // start with its deleted flag, means that the header's length is not
    // that of its fields: every record would be read shifted.
    const auto lengthMismatch = [&] {
        fail("длина заголовка " + std::to_string(h.headerLength) + " не соответствует полям");
    };
    // pos now points at the terminator. At most 264 bytes may follow it inside the header, and
    // each must be a NUL or another terminator byte.
    if (h.headerLength > pos + 1 + 264)
        lengthMismatch();
    for (std::size_t i = pos + 1; i < h.headerLength; ++i)
        if (bytes[i] != '\0' && bytes[i] != static_cast<char>(L::kFieldTerminator))
            lengthMismatch();
    // When there are records and the bytes read reach that far, the byte right after the header
    // must be a record's flag byte.
    if (h.recordCount > 0 && bytes.size() > h.headerLength &&
        bytes[h.headerLength] != L::kRecordActive && bytes[h.headerLength] != L::kRecordDeleted)
        lengthMismatch();

    // The record length is recomputed from the field lengths plus the flag byte and must equal the
    // stored one. This call also fills in each field's offset.
    const std::uint32_t recordLength = layoutFields(h.fields);
    if (h.recordLength != recordLength)
        fail("длина записи " + std::to_string(h.recordLength) + " не соответствует полям (" +
             std::to_string(recordLength) + ")");
    // Computed in 64 bits so that a huge record count times the record length cannot wrap around
    // and pass the check.
    if (h.headerLength + std::uint64_t{h.recordCount} * h.recordLength > fileSize)
        fail("число записей " + std::to_string(h.recordCount) + " больше, чем помещается в файле");

    // memoLayout is set only when some field is a memo field: the dBase IV version byte gives
    // DBase4, any other accepted version gives DBase3. A table without memo fields keeps the
    // default.
    const bool memo = std::any_of(h.fields.begin(), h.fields.end(),
                                  [](const FieldDef &f) { return f.type == FieldType::Memo; });
    if (memo)
        h.memoLayout = h.version == L::kVersionDBase4Memo ? MemoLayout::DBase4 : MemoLayout::DBase3;
    return h;
}

std::string makeHeader(const std::vector<FieldDef> &fieldsIn, std::uint32_t recordCount)
{
    // Works on a copy so that layoutFields can fill in offsets without changing the caller's
    // fields.
    std::vector<FieldDef> fields = fieldsIn;
    const std::uint32_t recordLength = layoutFields(fields);
    const bool memo = std::any_of(fields.begin(), fields.end(),
                                  [](const FieldDef &f) { return f.type == FieldType::Memo; });
    // The fixed header, one descriptor per field and the terminator byte, with nothing after it.
    // The string starts zero-filled, so every byte not set below stays zero.
    const std::size_t headerLength = L::kHeaderSize + L::kFieldDescriptorSize * fields.size() + 1;
    std::string h(headerLength, '\0');
    // A table with any memo field is always written with the dBase III memo version byte, so files
    // made here are read back with the DBase3 memo layout.
    h[L::kVersionOffset] = static_cast<char>(memo ? L::kVersionDBase3Memo : L::kVersionNoMemo);
    putToday(&h[L::kUpdateDateOffset]);
    put32(&h[L::kRecordCountOffset], recordCount);
    put16(&h[L::kHeaderLengthOffset], static_cast<std::uint32_t>(headerLength));
    put16(&h[L::kRecordLengthOffset], recordLength);
    h[L::kLanguageDriverOffset] = static_cast<char>(L::kLanguageDriverCp1251);
    std::size_t pos = L::kHeaderSize;
    for (const FieldDef &f : fields) {
        // At most kFieldNameSize - 1 name bytes are copied, so a zero byte always follows the name
        // in its area; longer names are cut.
        std::memcpy(&h[pos], f.name.data(), std::min(f.name.size(), L::kFieldNameSize - 1));
        h[pos + L::kFieldTypeOffset] = static_cast<char>(f.type);
        h[pos + L::kFieldLengthOffset] = static_cast<char>(f.length);
        h[pos + L::kFieldDecimalsOffset] = static_cast<char>(f.decimals);
        pos += L::kFieldDescriptorSize;
    }
    // pos is now just past the last descriptor, at the header's final byte.
    h[pos] = static_cast<char>(L::kFieldTerminator);
    return h;
}

std::string makeMemoHeader()
{
    // A new memo file header: zero-filled, with next free block 1 and the version byte set.
    std::string h(L::kMemoHeaderSize, '\0');
    put32(&h[L::kMemoNextFreeOffset], 1);
    h[L::kMemoVersionOffset] = 0x03;
    return h;
}

std::size_t appendDBase3Memo(std::string &out, std::string_view text)
{
    // The end mark ends the text for every reader: one inside the text would
    // cut it there. It is stored as a space.
    const std::size_t bs = L::kDBase3BlockSize;
    // The text plus two end marks, rounded up to whole blocks. For a block size of 512, a 510-byte
    // text takes one block and a 511-byte text takes two.
    const std::size_t size = (text.size() + 2 + bs - 1) / bs * bs;
    const std::size_t start = out.size();
    out.resize(start + size); // NUL-padded
    char *data = out.data() + start;
    std::memcpy(data, text.data(), text.size());
    // The replace pass runs only when the text holds an end mark, so the usual case costs a single
    // memcpy.
    if (std::memchr(text.data(), L::kMemoTextEnd, text.size()))
        std::replace(data, data + text.size(), static_cast<char>(L::kMemoTextEnd), ' ');
    // Two end marks follow the text; the rest of the padding stays NUL from resize.
    data[text.size()] = data[text.size() + 1] = static_cast<char>(L::kMemoTextEnd);
    // Returns the number of bytes appended, always a whole number of blocks.
    return size;
}

std::string makeDBase3Memo(std::string_view text)
{
    std::string data;
    appendDBase3Memo(data, text);
    return data;
}

// --- DbfFile --------------------------------------------------------------------------

struct DbfFile::FileEnds
{
    // The highest record count and memo file size known for one file, shared through openFileEnds
    // by every DbfFile open on it.
    std::uint32_t recordCount = 0;
    std::uint64_t memoEnd = 0;
};

namespace {
// The ends of every table file open in this program, by device and inode.
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<DbfFile::FileEnds>> &openFileEnds()
{
    // Entries are weak so that the ends go away with the last DbfFile on the file; expired entries
    // are pruned in attachEnds.
    static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<DbfFile::FileEnds>> ends;
    return ends;
}
} // namespace

// Joins this object to the shared ends of its table file, found by device and inode so that
// different paths to one file share them. When fstat fails, the object gets ends of its own.
void DbfFile::attachEnds()
{
    struct stat st
    {
    };
    if (::fstat(m_table.get(), &st) != 0) {
        m_ends = std::make_shared<FileEnds>();
    } else {
        auto &registry = openFileEnds();
        const auto key = std::make_pair(st.st_dev, st.st_ino);
        // For a new or closed file, registry[key] holds an empty or expired pointer, so lock()
        // yields null and a fresh FileEnds is made and stored.
        m_ends = registry[key].lock();
        if (!m_ends) {
            // Pruning happens only when an entry is added, which keeps the map from growing with
            // files long since closed.
            for (auto it = registry.begin(); it != registry.end();)
                it = it->second.expired() ? registry.erase(it) : std::next(it);
            m_ends = std::make_shared<FileEnds>();
            registry[key] = m_ends;
        }
    }
    // Max rather than assignment: another object may already have appended past what this header
    // says.
    m_ends->recordCount = std::max(m_ends->recordCount, m_header.recordCount);
    if (m_memo.valid())
        m_ends->memoEnd = std::max(m_ends->memoEnd, fileSize(m_memo.get()));
}

namespace {

// What a table or memo file that is a link (or a folder, a device) is told:
// it may be anyone's file, and the program never reads or writes through one.
const char *const kNotRegular =
    "не является обычным файлом (это ссылка, папка или устройство): программа не открывает его";
int openRegular(const std::string &path, bool writable)
{
    return openRegularFile(path, writable ? O_RDWR : O_RDONLY);
}

} // namespace

std::unique_ptr<DbfFile> DbfFile::open(const std::string &path, const std::string &displayName,
                                       bool writable)
{
    // errno is saved at once because building the messages below may change it.
    const int fd = openRegular(path, writable);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            throw DbfError("Не найден файл таблицы: " + displayName);
        if (error == ELOOP)
            throw DbfError("Файл таблицы " + path + " " + kNotRegular);
        throw DbfError("Не удалось открыть файл таблицы " + displayName + ": " +
                       systemErrorText(error));
    }
    std::unique_ptr<DbfFile> file(new DbfFile);
    file->m_table = FileHandle(fd);
    file->m_path = path;
    file->m_displayName = displayName;
    file->m_memoDisplayName = memoFileNameFor(displayName);
    file->loadHeader();
    // hasMemo depends on the header just loaded, so loadHeader must come first. The memo file name
    // is derived from the table path and looked up regardless of case.
    if (file->hasMemo()) {
        const auto memoPath = findFileNoCase(memoFileNameFor(path));
        if (!memoPath)
            throw DbfError("Не найден файл MEMO-полей таблицы " + displayName + ": " +
                           file->m_memoDisplayName);
        const int mfd = openRegular(*memoPath, writable);
        // ELOOP is taken to mean the path is a link; other failures are reported with the system's
        // text.
        if (mfd < 0 && errno == ELOOP)
            throw DbfError("Файл MEMO-полей " + *memoPath + " " + kNotRegular);
        if (mfd < 0)
            throw DbfError("Не удалось открыть файл MEMO-полей " + file->m_memoDisplayName + ": " +
                           systemErrorText(errno));
        file->openMemo(FileHandle(mfd));
        file->m_memoPath = *memoPath;
    }
    // attachEnds runs last because it needs the header's record count and the open memo file's
    // size.
    file->attachEnds();
    return file;
}

// Builds a DbfFile from descriptors that are already open, taking ownership of both. When the
// table has memo fields, an invalid memo handle makes openMemo throw; a memo path that cannot be
// found is kept as an empty string.
std::unique_ptr<DbfFile> DbfFile::adopt(FileHandle table, FileHandle memo, const std::string &path,
                                        const std::string &displayName)
{
    std::unique_ptr<DbfFile> file(new DbfFile);
    file->m_table = std::move(table);
    file->m_path = path;
    file->m_displayName = displayName;
    file->m_memoDisplayName = memoFileNameFor(displayName);
    file->loadHeader();
    if (file->hasMemo()) {
        file->openMemo(std::move(memo));
        file->m_memoPath = findFileNoCase(memoFileNameFor(path)).value_or(std::string());
    }
    file->attachEnds();
    return file;
}

DbfFile::~DbfFile() = default;

// Returns the size of the open file, or 0 when fstat fails.
std::uint64_t DbfFile::fileSize(int fd) const
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

void DbfFile::loadHeader()
{
    const std::uint64_t size = fileSize(m_table.get());
    // The header is at most 32 + 32 * 255 + 1 + 264 bytes.
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, 65536)), '\0');
    // A short read shrinks the buffer, and parseHeader then rejects a header longer than the bytes
    // it got.
    bytes.resize(readAt(m_table.get(), bytes.data(), bytes.size(), 0));
    m_header = parseHeader(bytes, size, m_displayName);
}

// Takes ownership of the memo handle and picks the block size. dBase III files always use
// kDBase3BlockSize; dBase IV files read it from their header, where 0 keeps the default and any
// value below 16 is refused as damaged.
void DbfFile::openMemo(FileHandle memo)
{
    if (!memo.valid())
        throw DbfError("Не найден файл MEMO-полей таблицы " + m_displayName + ": " +
                       m_memoDisplayName);
    m_memo = std::move(memo);
    m_memoBlockSize = L::kDBase3BlockSize;
    if (m_header.memoLayout == MemoLayout::DBase4) {
        char head[L::kMemoBlockSizeOffset + 2];
        if (readAt(m_memo.get(), head, sizeof head, 0) != sizeof head)
            throw DbfError("Повреждён файл MEMO-полей " + m_memoDisplayName +
                           ": файл короче заголовка");
        const std::uint32_t bs =
            get16(std::string_view(head, sizeof head), L::kMemoBlockSizeOffset);
        if (bs != 0) {
            if (bs < 16)
                throw DbfError("Повреждён файл MEMO-полей " + m_memoDisplayName +
                               ": размер блока " + std::to_string(bs));
            m_memoBlockSize = bs;
        }
    }
}

// Returns the index of the field called name, or -1 when none matches. The second pass compares
// ASCII letters regardless of case, using toupper on unsigned bytes, and the lengths must match.
int DbfFile::fieldIndex(std::string_view name) const
{
    // Names are stored in upper case and asked for in upper case: try that first.
    for (std::size_t i = 0; i < m_header.fields.size(); ++i)
        if (m_header.fields[i].name == name)
            return static_cast<int>(i);
    for (std::size_t i = 0; i < m_header.fields.size(); ++i) {
        const std::string &f = m_header.fields[i].name;
        if (f.size() == name.size() &&
            std::equal(f.begin(), f.end(), name.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) ==
                       std::toupper(static_cast<unsigned char>(b));
            }))
            return static_cast<int>(i);
    }
    return -1;
}

// Rereads the record count from the file, since another program may have appended, and checks that
// that many records fit. The shared count is set to this value even when it is lower, while the
// memo end only grows.
std::uint32_t DbfFile::reloadRecordCount()
{
    char b[4];
    if (readAt(m_table.get(), b, 4, L::kRecordCountOffset) != 4)
        throw DbfError("Повреждён заголовок таблицы " + m_displayName + ": файл короче заголовка");
    const std::uint32_t count = get32(std::string_view(b, 4), 0);
    if (m_header.headerLength + std::uint64_t{count} * m_header.recordLength >
        fileSize(m_table.get()))
        throw DbfError("Повреждён заголовок таблицы " + m_displayName + ": число записей " +
                       std::to_string(count) + " больше, чем помещается в файле");
    m_header.recordCount = count;
    if (m_ends) {
        m_ends->recordCount = count; // the file's word: another program may have added
        if (m_memo.valid())
            m_ends->memoEnd = std::max(m_ends->memoEnd, fileSize(m_memo.get()));
    }
    return count;
}

void DbfFile::readRecords(std::uint32_t first, std::uint32_t count, char *buffer) const
{
    // Reads count consecutive records into buffer, which must hold count times the record length.
    // Any short read throws, naming the first record asked for, counted from 1.
    const std::size_t size = std::size_t{count} * m_header.recordLength;
    const std::uint64_t offset =
        m_header.headerLength + std::uint64_t{first} * m_header.recordLength;
    if (readAt(m_table.get(), buffer, size, offset) != size)
        throw DbfError("Ошибка чтения файла таблицы " + m_displayName + ": запись " +
                       std::to_string(first + 1) + " за концом файла");
}

std::string DbfFile::readRecord(std::uint32_t recno) const
{
    // Filled with spaces, but readRecords throws unless every byte is read, so the fill never
    // shows.
    std::string raw(m_header.recordLength, ' ');
    readRecords(recno, 1, raw.data());
    return raw;
}

void DbfFile::failWrite(const std::string &name, int error) const
{
    throw DbfError("Ошибка записи в файл " + name + ": " + systemErrorText(error));
}

// Overwrites record recno in place with exactly recordLength bytes taken from raw.
void DbfFile::writeRecord(std::uint32_t recno, std::string_view raw)
{
    const std::uint64_t offset =
        m_header.headerLength + std::uint64_t{recno} * m_header.recordLength;
    if (!writeAllAt(m_table.get(), raw.data(), m_header.recordLength, offset))
        failWrite(m_displayName, errno);
}

std::uint32_t DbfFile::appendRecord(std::string_view raw)
{
    // After every record any view of this file in the program has added.
    // Other processes of the program do not append meanwhile: whoever
    // changes the base holds its lock alone (core/base/BaseLock.h).
    const std::uint32_t recno = m_ends->recordCount;
    // raw is cut to the record length, and the end-of-file byte is written right after it, so the
    // file ends with that marker.
    std::string bytes(raw.substr(0, m_header.recordLength));
    bytes.push_back(static_cast<char>(L::kEndOfFile));
    const std::uint64_t offset =
        m_header.headerLength + std::uint64_t{recno} * m_header.recordLength;
    if (!writeAllAt(m_table.get(), bytes.data(), bytes.size(), offset))
        failWrite(m_displayName, errno);
    // The date and the count go out in one 7-byte write from kUpdateDateOffset: three date bytes,
    // then the count three bytes on, where put32 placed it. For example, appending at recno 9
    // stores a count of 10.
    char head[8];
    putToday(head);
    put32(head + 3, recno + 1);
    if (!writeAllAt(m_table.get(), head, 7, L::kUpdateDateOffset))
        failWrite(m_displayName, errno);
    // Both this object's header and the shared ends now count the new record; the returned value
    // is its 0-based number.
    m_header.recordCount = recno + 1;
    m_ends->recordCount = recno + 1;
    return recno;
}

// Snapshots what appends and changes to the records in changing may alter, for later use by
// rollBack or cutBackTo. It saves the on-disk record count, images of those records, the table's
// size and tail, and the memo file's size and next-free bytes. A record number past the count
// throws.
AppendMark DbfFile::appendMark(const std::vector<std::uint32_t> &changing)
{
    AppendMark mark;
    mark.recordCount = reloadRecordCount();
    for (const std::uint32_t recno : changing) {
        if (recno >= mark.recordCount)
            throw DbfError("Ошибка чтения файла таблицы " + m_displayName + ": записи " +
                           std::to_string(std::uint64_t{recno} + 1) + " в ней нет");
        mark.images.push_back({recno, readRecord(recno)});
    }
    mark.tableSize = fileSize(m_table.get());
    const std::uint64_t dataEnd =
        m_header.headerLength + std::uint64_t{mark.recordCount} * m_header.recordLength;
    if (mark.tableSize > dataEnd) {
        // Keeps at most 64 bytes past the records, such as the end-of-file byte appendRecord
        // writes. tableSize is then set to what was actually kept, so the end of the records
        // equals tableSize minus the tail size.
        mark.tableTail.resize(
            static_cast<std::size_t>(std::min<std::uint64_t>(mark.tableSize - dataEnd, 64)));
        mark.tableTail.resize(
            readAt(m_table.get(), mark.tableTail.data(), mark.tableTail.size(), dataEnd));
        mark.tableSize = dataEnd + mark.tableTail.size();
    }
    if (m_memo.valid()) {
        mark.memoSize = fileSize(m_memo.get());
        // Saved as read: a memo file too short to hold these bytes leaves fewer than 4, and
        // cutBackTo writes back only those.
        mark.memoNextFree.resize(4);
        mark.memoNextFree.resize(
            readAt(m_memo.get(), mark.memoNextFree.data(), 4, L::kMemoNextFreeOffset));
    }
    return mark;
}

namespace {

// Writes the records of `images` back where the table's header places them.
// 0, or an errno (EINVAL: an image that is not one record of this table).
int writeImages(int tableFd, const std::vector<RecordImage> &images)
{
    if (images.empty())
        return 0;
    // The lengths are read from the file itself rather than from a DbfFile, so this works with
    // bare descriptors, which is what cutBackTo receives.
    char head[L::kRecordLengthOffset + 2];
    if (readAt(tableFd, head, sizeof head, 0) != sizeof head)
        return EINVAL;
    const std::string_view bytes(head, sizeof head);
    const std::uint32_t headerLength = get16(bytes, L::kHeaderLengthOffset);
    const std::uint32_t recordLength = get16(bytes, L::kRecordLengthOffset);
    for (const RecordImage &image : images) {
        if (image.bytes.size() != recordLength)
            return EINVAL;
        if (!writeAllAt(tableFd, image.bytes.data(), recordLength,
                        headerLength + std::uint64_t{image.recno} * recordLength))
            return errno;
    }
    return 0;
}

} // namespace

// Restores a table, and its memo file when memoFd is not negative, to mark. Record images come
// first; then the table is truncated to the end of its records and its saved tail and count are
// rewritten; then the memo file is truncated and its next-free bytes restored. Returns 0 or an
// errno, and inMemo, when given, tells whether the failure was in the memo file.
int cutBackTo(int tableFd, int memoFd, const AppendMark &mark, bool *inMemo)
{
    if (inMemo)
        *inMemo = false;
    if (const int error = writeImages(tableFd, mark.images))
        return error;
    const std::uint64_t dataEnd = mark.tableSize - mark.tableTail.size();
    char count[4];
    put32(count, mark.recordCount);
    // Truncating before writing the tail removes records appended after the mark and puts the tail
    // back where it was.
    if (::ftruncate(tableFd, static_cast<off_t>(dataEnd)) != 0 ||
        !writeAllAt(tableFd, mark.tableTail.data(), mark.tableTail.size(), dataEnd) ||
        !writeAllAt(tableFd, count, 4, L::kRecordCountOffset))
        return errno;
    if (memoFd < 0)
        return 0;
    if (inMemo)
        *inMemo = true;
    if (::ftruncate(memoFd, static_cast<off_t>(mark.memoSize)) != 0 ||
        !writeAllAt(memoFd, mark.memoNextFree.data(), mark.memoNextFree.size(),
                    L::kMemoNextFreeOffset))
        return errno;
    return 0;
}

AppendUndo DbfFile::undoOf(const AppendMark &mark) const
{
    // Bundles the table path, the memo path (empty without a memo file) and the mark for the undo
    // journal.
    return {m_path, m_memo.valid() ? m_memoPath : std::string(), mark};
}

void DbfFile::appendsDone()
{
    // Removes the journal kept in the table's folder once the appends are finished and no longer
    // need undoing.
    removeAppendUndo(folderOf(m_path));
}

// Restores the files to mark and brings this object in line: the record count, the cached memo
// size and the shared ends. The read-ahead window is cleared because it may hold bytes from the
// part that was cut off.
void DbfFile::rollBack(const AppendMark &mark)
{
    bool inMemo = false;
    if (const int error =
            cutBackTo(m_table.get(), m_memo.valid() ? m_memo.get() : -1, mark, &inMemo))
        failWrite(inMemo ? m_memoDisplayName : m_displayName, error);
    m_header.recordCount = mark.recordCount;
    if (m_ends)
        m_ends->recordCount = mark.recordCount;
    if (m_memo.valid()) {
        m_memoSize = mark.memoSize;
        m_memoWindow.clear();
        m_memoWindowStart = 0;
        if (m_ends)
            m_ends->memoEnd = mark.memoSize;
    }
}

void DbfFile::markDeleted(std::uint32_t recno)
{
    // Sets only the flag byte at the start of record recno; the rest of the record is left as it
    // is.
    const char flag = L::kRecordDeleted;
    const std::uint64_t offset =
        m_header.headerLength + std::uint64_t{recno} * m_header.recordLength;
    if (!writeAllAt(m_table.get(), &flag, 1, offset))
        failWrite(m_displayName, errno);
}

std::string DbfFile::readMemo(std::string_view pointerField) const
{
    std::string text;
    readMemo(pointerField, text);
    return text;
}

void DbfFile::readMemo(std::string_view pointerField, std::string &text) const
{
    // Cleared first, so a pointer field that names no block yields empty text.
    text.clear();
    const auto block = decodeMemoBlock(pointerField, m_displayName);
    if (!block)
        return;
    if (!m_memo.valid())
        throw DbfError("Не найден файл MEMO-полей таблицы " + m_displayName + ": " +
                       m_memoDisplayName);
    // m_memoSize is a cached size, refreshed only when a block lies past it, because appends
    // through other objects can grow the file.
    const std::uint64_t offset = std::uint64_t{*block} * m_memoBlockSize;
    if (offset >= m_memoSize)
        m_memoSize = fileSize(m_memo.get());
    const std::uint64_t size = m_memoSize;
    auto corrupt = [&](const std::string &why) -> void {
        throw DbfError("Повреждён файл MEMO-полей " + m_memoDisplayName + ": " + why);
    };
    if (offset >= size)
        corrupt("ссылка на блок " + std::to_string(*block) + " за концом файла");

    // dBase IV blocks start with a prefix: three signature bytes, checked here, and at byte 4 a
    // length that counts the prefix itself, so the text is that length minus the prefix size.
    if (m_header.memoLayout == MemoLayout::DBase4) {
        char prefix[L::kDBase4MemoPrefixSize];
        if (readAt(m_memo.get(), prefix, sizeof prefix, offset) != sizeof prefix)
            corrupt("блок " + std::to_string(*block) + " обрезан");
        const std::string_view p(prefix, sizeof prefix);
        if (static_cast<std::uint8_t>(p[0]) != L::kDBase4MemoSignature[0] ||
            static_cast<std::uint8_t>(p[1]) != L::kDBase4MemoSignature[1] ||
            static_cast<std::uint8_t>(p[2]) != L::kDBase4MemoSignature[2])
            corrupt("блок " + std::to_string(*block) + " не начинается с признака текста");
        const std::uint32_t length = get32(p, 4);
        // A length below the prefix size would make the text size negative, and one running past
        // the end of the file would cut the text short.
        if (length < L::kDBase4MemoPrefixSize || offset + length > size)
            corrupt("длина текста в блоке " + std::to_string(*block) + " выходит за конец файла");
        text.resize(length - L::kDBase4MemoPrefixSize);
        if (readAt(m_memo.get(), text.data(), text.size(), offset + L::kDBase4MemoPrefixSize) !=
            text.size())
            corrupt("блок " + std::to_string(*block) + " обрезан");
        return;
    }

    // dBase III: the text runs to the first end mark (or to the end of the file).
    // Served from the read-ahead window when the whole text lies in it.
    constexpr std::size_t kWindow = 64 * 1024;
    // Serves the text from the window only when the block starts inside it and an end mark follows
    // within it. For example, with a window from 0 holding 65536 bytes, a block at 1024 whose end
    // mark is at 1500 yields 476 bytes without a read.
    auto fromWindow = [&](std::string &out) {
        if (offset < m_memoWindowStart || offset >= m_memoWindowStart + m_memoWindow.size())
            return false;
        const std::size_t at = static_cast<std::size_t>(offset - m_memoWindowStart);
        const std::size_t end = m_memoWindow.find(static_cast<char>(L::kMemoTextEnd), at);
        if (end == std::string::npos)
            return false;
        out.assign(m_memoWindow, at, end - at);
        return true;
    };
    if (fromWindow(text))
        return;
    // Refills the window starting at the block's own offset; near the end of the file it holds
    // fewer than kWindow bytes.
    m_memoWindow.resize(kWindow);
    m_memoWindow.resize(readAt(m_memo.get(), m_memoWindow.data(), kWindow, offset));
    m_memoWindowStart = offset;
    if (fromWindow(text))
        return;
    // A text with no end mark inside the window is read in block-size chunks until an end mark or
    // the end of the file.
    std::uint64_t at = offset;
    char chunk[L::kDBase3BlockSize];
    while (at < size) {
        const std::size_t n = readAt(m_memo.get(), chunk, sizeof chunk, at);
        if (n == 0)
            break;
        const char *end = static_cast<const char *>(std::memchr(chunk, L::kMemoTextEnd, n));
        if (end) {
            text.append(chunk, static_cast<std::size_t>(end - chunk));
            return;
        }
        text.append(chunk, n);
        at += n;
    }
}

// Writes text as a new memo entry after everything any object has written to the file and returns
// its first block number. Empty text writes nothing and yields nullopt.
std::optional<std::uint32_t> DbfFile::writeMemo(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    if (!m_memo.valid())
        throw DbfError("Не найден файл MEMO-полей таблицы " + m_displayName + ": " +
                       m_memoDisplayName);
    const std::uint32_t bs = m_memoBlockSize;
    // New text goes after everything the file holds. The header's next free
    // block is not needed for that: blocks past the end hold nothing.
    const std::uint64_t size = m_ends->memoEnd;
    // Rounds the end up to a whole block and keeps clear of the memo header. For example, with a
    // 512-byte block and an end at 1000, the text goes to block 2, at byte 1024.
    std::uint64_t block = (size + bs - 1) / bs;
    block = std::max<std::uint64_t>(block, (L::kMemoHeaderSize + bs - 1) / bs);

    std::string data;
    // dBase IV entries get the signature and a length that includes the prefix, then the text,
    // padded with NUL to whole blocks; dBase III entries end with end marks instead.
    if (m_header.memoLayout == MemoLayout::DBase4) {
        data.resize(L::kDBase4MemoPrefixSize);
        std::memcpy(data.data(), L::kDBase4MemoSignature, 4);
        put32(data.data() + 4, static_cast<std::uint32_t>(text.size() + L::kDBase4MemoPrefixSize));
        data.append(text);
        data.resize((data.size() + bs - 1) / bs * bs, '\0');
    } else {
        data = makeDBase3Memo(text);
    }
    // Block numbers are stored in 32 bits, so an entry whose blocks would pass that range is
    // refused before anything is written.
    if (block + data.size() / bs > 0xFFFFFFFFu)
        throw DbfError("Ошибка записи в файл " + m_memoDisplayName + ": файл слишком большой");
    if (!writeAllAt(m_memo.get(), data.data(), data.size(), block * bs))
        failWrite(m_memoDisplayName, errno);
    // The cached size and the shared end both move past the new entry before the header's next
    // free block is updated.
    m_memoSize = block * bs + data.size();
    m_ends->memoEnd = m_memoSize;
    char next[4];
    put32(next, static_cast<std::uint32_t>(block + data.size() / bs));
    if (!writeAllAt(m_memo.get(), next, 4, L::kMemoNextFreeOffset))
        failWrite(m_memoDisplayName, errno);
    return static_cast<std::uint32_t>(block);
}

} // namespace kv::dbf
