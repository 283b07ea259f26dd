#include "ReplaceJournal.h"

#include "DbfFile.h"
#include "DbfTypes.h"
#include "FileLookup.h"

#include "platform/text/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::dbf {

namespace {

constexpr const char *kJournalHead = "kvirton journal 1";
constexpr const char *kJournalEnd = "end";

std::function<void(int)> &stepHook()
{
    static std::function<void(int)> hook;
    return hook;
}

void reached(int step)
{
    if (stepHook())
        stepHook()(step);
}

std::string nameOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string join(const std::string &folder, const std::string &name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool exists(const std::string &path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0;
}

bool endsWith(const std::string &s, const std::string &suffix)
{
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Flushes the folder's entries (renames, removals) to disk.
bool syncFolder(const std::string &folder)
{
    const int error = text::flushFolder(folder);
    errno = error;
    return error == 0;
}

[[noreturn]] void fail(const std::string &what, int error)
{
    throw DbfError(what + ": " + systemErrorText(error));
}

// A file of `folder` that recovery may not touch: it is no regular file
// (a link, perhaps to a file of someone else's, a folder, a device).
[[noreturn]] void notRegular(const std::string &path)
{
    throw DbfError("Файл " + path +
                   " не является обычным файлом (это ссылка, папка или устройство): "
                   "программа не открывает его и не изменяет");
}

// Whether `path` is absent or a regular file, not followed if it is a link.
bool regularOrAbsent(const std::string &path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

// Writes `text` as the record file `name` of `folder`: in full, flushed, and
// in place by one rename, so that a record is either whole or absent.
void writeRecordFile(const std::string &folder, const char *name, const std::string &text)
{
    const std::string record = join(folder, name);
    // A link in its place is not written through.
    if (!regularOrAbsent(record))
        notRegular(record);
    // Under the suffix of new files, so that recovery removes a record that
    // was never renamed into place.
    const text::FileReplacement done =
        text::replaceFileAtomically(record, text, record + kNewFileSuffix);
    if (!done.renamed)
        fail("Ошибка записи в файл " + nameOf(record), done.error);
    if (done.error != 0) {
        // Not known to be on disk: undo, nothing has been changed yet.
        ::unlink(record.c_str());
        fail("Ошибка записи в папку " + folder, done.error);
    }
}

void writeJournal(const std::string &folder, const std::vector<Replacement> &replacements)
{
    std::string text = std::string(kJournalHead) + "\n";
    for (const Replacement &r : replacements)
        text += nameOf(r.targetPath) + "\t" + nameOf(r.newPath) + "\n";
    text += std::string(kJournalEnd) + "\n";
    writeRecordFile(folder, kJournalFileName, text);
}

// The most a record file may hold: an undo record keeps the records an
// import changes in place, which is never more than this.
constexpr std::size_t kMaxRecordText = std::size_t{32} << 20;

// The whole text of a small record file; false when there is none. One
// longer than any the program writes is refused.
bool readRecordFile(const std::string &folder, const char *name, std::string &text)
{
    text.clear();
    const std::string path = join(folder, name);
    const int fd = openRegularFile(path, O_RDONLY);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        if (errno == ELOOP)
            notRegular(path);
        fail("Не удалось прочитать файл " + path, errno);
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kMaxRecordText) {
            ::close(fd);
            throw DbfError("Файл " + path +
                           " больше любой записи, которую делает программа: "
                           "программа не выполняет то, что в нём записано");
        }
    }
    ::close(fd);
    return true;
}

// Lines of a record: its head first, "end" last; false when it is not whole.
bool recordLines(const std::string &text, std::initializer_list<const char *> heads,
                 std::vector<std::string> &lines)
{
    lines.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false;
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (lines.size() < 2 || lines.back() != kJournalEnd ||
        std::none_of(heads.begin(), heads.end(),
                     [&](const char *head) { return lines.front() == head; }))
        return false;
    lines.erase(lines.begin());
    lines.pop_back();
    return true;
}

std::vector<std::string> splitTabs(const std::string &line)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', at);
        parts.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos)
            return parts;
        at = tab + 1;
    }
}

std::string toHex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool fromHex(const std::string &hex, std::string &bytes)
{
    bytes.clear();
    if (hex.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(hex.substr(i, 2).c_str(), "%2x", &value) != 1)
            return false;
        bytes.push_back(static_cast<char>(value));
    }
    return true;
}

bool toNumber(const std::string &text, std::uint64_t &value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoull(text);
    return true;
}

// An undo record names every table of a batch of appends, each followed by
// its memo file when it has one, then by the records of it that are changed
// in place, as they were before. A record of the first kind named one table;
// the second kind, still written when no record is changed in place, keeps
// no records.
constexpr const char *kUndoHead = "kvirton undo 3";
constexpr const char *kAppendsOnlyUndoHead = "kvirton undo 2";
constexpr const char *kSingleUndoHead = "kvirton undo 1";

// The names records of `folder` may use: `files` and their memo files, each
// spelled as it is found on disk.
std::vector<std::string> knownNames(const std::string &folder,
                                    const std::vector<std::string> &files)
{
    std::vector<std::string> names;
    for (const std::string &file : files) {
        const std::string table = resolvePathNoCase(join(folder, file));
        names.push_back(nameOf(table));
        names.push_back(nameOf(resolvePathNoCase(memoFileNameFor(table))));
    }
    return names;
}

// Refuses a name in the record `record` that is none of `known`.
void requireKnown(const std::string &record, const std::string &name,
                  const std::vector<std::string> &known)
{
    if (name.empty() || std::find(known.begin(), known.end(), name) == known.end())
        throw DbfError("Файл " + record + " называет файл «" + name +
                       "», который не является таблицей базы в этой папке: "
                       "программа его не изменяет");
}

// A file an undo record names, opened to be cut back: a regular file of the
// folder, never a link. Throws DbfError.
FileHandle openToCutBack(const std::string &path)
{
    const int fd = openRegularFile(path, O_RDWR);
    if (fd < 0) {
        if (errno == ELOOP)
            notRegular(path);
        fail("Не удалось отменить незавершённую загрузку в таблицу " + nameOf(path), errno);
    }
    return FileHandle(fd);
}

std::uint64_t sizeOf(int fd)
{
    struct stat st
    {
    };
    return ::fstat(fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Refuses the images of records of `t` that are not whole records of the
// table open at `fd` as it is now.
void requireImagesFit(const std::string &record, const AppendUndo &t, int fd)
{
    if (t.mark.images.empty())
        return;
    const std::uint64_t size = sizeOf(fd);
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(size, 65536)), '\0');
    const TableHeader header = [&] {
        const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
        head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return parseHeader(head, size, t.tablePath);
    }();
    for (const RecordImage &image : t.mark.images) {
        const char *why = nullptr;
        if (image.recno >= header.recordCount)
            why = "за концом таблицы";
        else if (image.bytes.size() != header.recordLength)
            why = "другой длины, чем записи таблицы";
        if (why)
            throw DbfError("Файл " + record + " не подходит к таблице " + t.tablePath +
                           ": запись " + std::to_string(std::uint64_t{image.recno} + 1) +
                           " в нём " + why + "; программа таблицу не изменяет");
    }
}

// Cuts back what an undo record in `folder` names, writing back the records
// it keeps, then removes the record.
void undoAppends(const std::string &folder, const std::vector<std::string> &known)
{
    std::string text;
    if (!readRecordFile(folder, kUndoFileName, text))
        return;
    const std::string record = join(folder, kUndoFileName);
    std::vector<std::string> lines;
    std::vector<AppendUndo> tables;
    bool whole = recordLines(text, {kUndoHead, kAppendsOnlyUndoHead, kSingleUndoHead}, lines);
    const bool withImages = whole && text.rfind(kUndoHead, 0) == 0;
    for (const std::string &line : lines) {
        const std::vector<std::string> f = splitTabs(line);
        std::uint64_t count = 0;
        AppendMark mark;
        if (f.size() == 5 && f[0] == "table" && toNumber(f[2], count) && count <= UINT32_MAX &&
            toNumber(f[3], mark.tableSize) && fromHex(f[4], mark.tableTail) &&
            mark.tableTail.size() <= mark.tableSize) {
            mark.recordCount = static_cast<std::uint32_t>(count);
            tables.push_back({f[1], std::string(), std::move(mark)});
        } else if (f.size() == 4 && f[0] == "memo" && !tables.empty() &&
                   tables.back().memoPath.empty() && toNumber(f[2], tables.back().mark.memoSize) &&
                   fromHex(f[3], tables.back().mark.memoNextFree)) {
            tables.back().memoPath = f[1];
        } else if (f.size() == 3 && f[0] == "image" && withImages && !tables.empty() &&
                   toNumber(f[1], count) && count <= UINT32_MAX) {
            RecordImage image{static_cast<std::uint32_t>(count), std::string()};
            if (!fromHex(f[2], image.bytes))
                whole = false;
            tables.back().mark.images.push_back(std::move(image));
        } else {
            whole = false;
        }
    }
    if (whole) {
        // Every name is checked, and every file opened, before any is cut.
        std::vector<std::pair<FileHandle, FileHandle>> files;
        for (const AppendUndo &t : tables) {
            requireKnown(record, t.tablePath, known);
            if (!t.memoPath.empty())
                requireKnown(record, t.memoPath, known);
        }
        for (const AppendUndo &t : tables) {
            files.emplace_back(openToCutBack(join(folder, t.tablePath)),
                               t.memoPath.empty() ? FileHandle()
                                                  : openToCutBack(join(folder, t.memoPath)));
            // Appends only make files longer: a record that would make one
            // longer is no record of this folder's appends.
            if (sizeOf(files.back().first.get()) < t.mark.tableSize ||
                (files.back().second.valid() &&
                 sizeOf(files.back().second.get()) < t.mark.memoSize))
                throw DbfError("Файл " + record + " не подходит к таблице " + t.tablePath +
                               ": таблица короче, чем в нём записано; программа её не изменяет");
            requireImagesFit(record, t, files.back().first.get());
        }
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const int tableFd = files[i].first.get();
            const int memoFd = files[i].second.valid() ? files[i].second.get() : -1;
            int error = cutBackTo(tableFd, memoFd, tables[i].mark);
            if (error == 0 && (::fsync(tableFd) != 0 || (memoFd >= 0 && ::fsync(memoFd) != 0)))
                error = errno;
            if (error != 0)
                fail("Не удалось отменить незавершённую загрузку в таблицу " + tables[i].tablePath,
                     error);
        }
    }
    ::unlink(record.c_str());
    syncFolder(folder);
}

// The replacements a commit record names (file names inside its folder);
// false when there is no complete record.
// A whole record that names other files, or files that are no regular files,
// is refused (DbfError).
bool readJournal(const std::string &folder, const std::vector<std::string> &known,
                 std::vector<std::pair<std::string, std::string>> &out)
{
    out.clear();
    std::string text;
    std::vector<std::string> lines;
    if (!readRecordFile(folder, kJournalFileName, text) ||
        !recordLines(text, {kJournalHead}, lines))
        return false;
    const std::string record = join(folder, kJournalFileName);
    for (const std::string &line : lines) {
        const std::vector<std::string> f = splitTabs(line);
        if (f.size() != 2)
            return false;
        requireKnown(record, f[0], known);
        if (f[1] != f[0] + kNewFileSuffix)
            requireKnown(record, f[1], {});
        for (const std::string &name : f)
            if (!regularOrAbsent(join(folder, name)))
                notRegular(join(folder, name));
        out.emplace_back(f[0], f[1]);
    }
    return true;
}

// Renames what the record names and removes the record.
void finishJournal(const std::string &folder,
                   const std::vector<std::pair<std::string, std::string>> &entries, int firstStep)
{
    int step = firstStep;
    for (const auto &[target, fresh] : entries) {
        const std::string from = join(folder, fresh);
        if (exists(from) && ::rename(from.c_str(), join(folder, target).c_str()) != 0)
            fail("Не удалось заменить файл " + target, errno);
        if (step >= 0)
            reached(step++);
    }
    if (!syncFolder(folder))
        fail("Ошибка записи в папку " + folder, errno);
    if (step >= 0)
        reached(step++);
    if (::unlink(join(folder, kJournalFileName).c_str()) != 0 && errno != ENOENT)
        fail("Не удалось удалить файл " + std::string(kJournalFileName), errno);
    syncFolder(folder);
    if (step >= 0)
        reached(step);
}

void removeStrayNewFiles(const std::string &folder)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> stray;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (endsWith(name, kNewFileSuffix))
            stray.push_back(name);
    }
    ::closedir(dir);
    for (const std::string &name : stray)
        ::unlink(join(folder, name).c_str());
    if (!stray.empty())
        syncFolder(folder);
}

} // namespace

void commitReplacements(const std::vector<Replacement> &replacements)
{
    if (replacements.empty())
        return;
    const std::string folder = folderOf(replacements.front().targetPath);
    for (const Replacement &r : replacements)
        if (folderOf(r.newPath) != folder || folderOf(r.targetPath) != folder)
            throw DbfError("Заменяемые файлы должны лежать в одной папке: " + r.targetPath);
    reached(0);
    writeJournal(folder, replacements);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const Replacement &r : replacements)
        entries.emplace_back(nameOf(r.targetPath), nameOf(r.newPath));
    try {
        reached(1);
        finishJournal(folder, entries, 2);
    } catch (const std::exception &first) {
        // Committed: what remains is only renaming, which recovery repeats.
        try {
            std::vector<std::string> names;
            for (const Replacement &r : replacements)
                names.push_back(nameOf(r.targetPath));
            recoverReplacements(folder, names);
        } catch (const std::exception &) {
            throw DbfError(std::string(first.what()) +
                           ". Замена файлов будет завершена при следующем открытии базы");
        }
    }
}

bool commitRecordPresent(const std::string &folder)
{
    return exists(join(folder, kJournalFileName));
}

void recordAppendUndo(const std::vector<AppendUndo> &tables)
{
    if (tables.empty())
        return;
    const std::string folder = folderOf(tables.front().tablePath);
    const bool withImages = std::any_of(tables.begin(), tables.end(),
                                        [](const AppendUndo &t) { return !t.mark.images.empty(); });
    std::string text = std::string(withImages ? kUndoHead : kAppendsOnlyUndoHead) + "\n";
    for (const AppendUndo &t : tables) {
        if (folderOf(t.tablePath) != folder)
            throw DbfError("Таблицы одной загрузки должны лежать в одной папке: " + t.tablePath);
        const AppendMark &mark = t.mark;
        text += "table\t" + nameOf(t.tablePath) + "\t" + std::to_string(mark.recordCount) + "\t" +
                std::to_string(mark.tableSize) + "\t" + toHex(mark.tableTail) + "\n";
        if (!t.memoPath.empty())
            text += "memo\t" + nameOf(t.memoPath) + "\t" + std::to_string(mark.memoSize) + "\t" +
                    toHex(mark.memoNextFree) + "\n";
        for (const RecordImage &image : mark.images)
            text += "image\t" + std::to_string(image.recno) + "\t" + toHex(image.bytes) + "\n";
        if (text.size() > kMaxRecordText)
            throw DbfError("Загрузка меняет слишком много записей таблицы " + nameOf(t.tablePath) +
                           " сразу: ничего не изменено");
    }
    text += std::string(kJournalEnd) + "\n";
    writeRecordFile(folder, kUndoFileName, text);
}

void removeAppendUndo(const std::string &folder)
{
    if (::unlink(join(folder, kUndoFileName).c_str()) != 0 && errno != ENOENT)
        fail("Не удалось удалить файл " + std::string(kUndoFileName), errno);
    if (!syncFolder(folder))
        fail("Ошибка записи в папку " + folder, errno);
}

bool replacementPending(const std::string &folder)
{
    if (commitRecordPresent(folder) || exists(join(folder, kUndoFileName)))
        return true;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(dir))
        if (endsWith(entry->d_name, kNewFileSuffix)) {
            found = true;
            break;
        }
    ::closedir(dir);
    return found;
}

void recoverReplacements(const std::string &folder, const std::vector<std::string> &files)
{
    const std::vector<std::string> known = knownNames(folder, files);
    undoAppends(folder, known);
    std::vector<std::pair<std::string, std::string>> entries;
    if (readJournal(folder, known, entries))
        finishJournal(folder, entries, -1);
    else if (exists(join(folder, kJournalFileName)))
        ::unlink(join(folder, kJournalFileName).c_str()); // never completed: not committed
    removeStrayNewFiles(folder);
}

void setReplaceStepHook(std::function<void(int step)> hook)
{
    stepHook() = std::move(hook);
}

} // namespace kv::dbf
