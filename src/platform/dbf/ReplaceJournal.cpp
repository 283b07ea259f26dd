#include "ReplaceJournal.h"

#include "DbfFile.h"
#include "DbfTypes.h"
#include "FileLookup.h"

#include <cerrno>
#include <cstring>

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
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

[[noreturn]] void fail(const std::string &what, int error)
{
    throw DbfError(what + ": " + systemErrorText(error));
}

// The replacements a commit record names (file names inside its folder);
// false when there is no complete record.
bool readJournal(const std::string &folder, std::vector<std::pair<std::string, std::string>> &out)
{
    out.clear();
    const int fd = ::open(join(folder, kJournalFileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > (1 << 20))
            break;
    }
    ::close(fd);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false; // cut short: never committed
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (lines.size() < 2 || lines.front() != kJournalHead || lines.back() != kJournalEnd)
        return false;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::size_t tab = lines[i].find('\t');
        if (tab == std::string::npos)
            return false;
        std::string target = lines[i].substr(0, tab);
        std::string fresh = lines[i].substr(tab + 1);
        if (target.empty() || fresh.empty() || target.find('/') != std::string::npos ||
            fresh.find('/') != std::string::npos)
            return false;
        out.emplace_back(std::move(target), std::move(fresh));
    }
    return true;
}

void writeJournal(const std::string &folder, const std::vector<Replacement> &replacements)
{
    std::string text = std::string(kJournalHead) + "\n";
    for (const Replacement &r : replacements)
        text += nameOf(r.targetPath) + "\t" + nameOf(r.newPath) + "\n";
    text += std::string(kJournalEnd) + "\n";

    const std::string record = join(folder, kJournalFileName);
    const std::string temp = record + kNewFileSuffix;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("Ошибка записи в файл " + nameOf(record), errno);
    if (!writeAllAt(fd, text.data(), text.size(), 0) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        fail("Ошибка записи в файл " + nameOf(record), error);
    }
    ::close(fd);
    if (::rename(temp.c_str(), record.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        fail("Ошибка записи в файл " + nameOf(record), error);
    }
    if (!syncFolder(folder)) {
        // Not known to be on disk: undo, the old files are still whole.
        const int error = errno;
        ::unlink(record.c_str());
        fail("Ошибка записи в папку " + folder, error);
    }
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
            recoverReplacements(folder);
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

bool replacementPending(const std::string &folder)
{
    if (commitRecordPresent(folder))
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

void recoverReplacements(const std::string &folder)
{
    std::vector<std::pair<std::string, std::string>> entries;
    if (readJournal(folder, entries))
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
