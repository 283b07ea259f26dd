/*
 * Keeps an INI file as a list of raw lines, each with its own line ending, so bytes() gives back
 * the loaded bytes unchanged and writes touch only the lines they change. Each lookup parses the
 * lines afresh with parseLine. findKey scans from the top, tracking the current section, and
 * returns the first key that matches regardless of case. writeString either rewrites a found key's
 * line or inserts a new line into the first section of that name, adding the section at the end
 * when there is none. load and save refuse symbolic links and report failures in Russian through
 * the optional error string.
 */
#include "IniFile.h"

#include "platform/text/SafeFile.h"
#include "platform/text/TextCase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <charconv>

namespace kv::ini {
namespace {

bool isBlank(char c)
{
    // '\n' is left out because fromBytes has already split the lines on it; a stray '\r' is
    // trimmed like a space.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

enum class LineKind { Other, Section, Key };

struct ParsedLine
{
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::string_view value;
};

ParsedLine parseLine(std::string_view text)
{
    ParsedLine p;
    const std::string_view t = trimmed(text);
    // Blank lines and lines starting with ';' stay Other, and every lookup skips them.
    if (t.empty() || t.front() == ';')
        return p;
    if (t.front() == '[') {
        const std::string_view inside = t.substr(1);
        p.kind = LineKind::Section;
        // The name runs up to the first ']', or to the end when there is none. For example, "[
        // Main ] x" gives "Main".
        p.name = trimmed(inside.substr(0, inside.find(']')));
        return p;
    }
    // The line is split at the first '=', so a value may contain '=': "a = b=c" gives name "a" and
    // value "b=c". A line without '=' stays Other.
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return p;
    p.name = trimmed(t.substr(0, eq));
    if (p.name.empty())
        return p;
    p.kind = LineKind::Key;
    p.value = trimmed(t.substr(eq + 1));
    // One pair of matching quotes is stripped, so "\"x y\"" reads as x y; a mismatched pair such
    // as 'a" is kept as written.
    if (p.value.size() >= 2 && (p.value.front() == '"' || p.value.front() == '\'') &&
        p.value.back() == p.value.front())
        p.value = p.value.substr(1, p.value.size() - 2);
    return p;
}

bool hasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

std::optional<int> parseInteger(std::string_view text)
{
    // from_chars rejects a leading '+', so one is skipped here, but "+-5" is refused. Trailing
    // text such as "12abc", or a number outside int, gives nullopt.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

IniFile IniFile::fromBytes(std::string_view bytes)
{
    IniFile file;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        if (lf == std::string_view::npos) {
            // A last line without '\n' keeps an empty ending, so a file without a final newline is
            // written back the same way.
            file.m_lines.push_back({std::string(bytes), {}});
            break;
        }
        std::string_view text = bytes.substr(0, lf);
        std::string end = "\n";
        // Each line keeps its own ending, so a file with mixed "\n" and "\r\n" endings survives a
        // round trip.
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
            end = "\r\n";
        }
        file.m_lines.push_back({std::string(text), end});
        bytes.remove_prefix(lf + 1);
    }
    return file;
}

std::string IniFile::bytes() const
{
    std::string out;
    for (const Line &line : m_lines) {
        out += line.text;
        out += line.end;
    }
    return out;
}

bool IniFile::load(const QString &path, QString *error)
{
    m_lines.clear();
    std::string data;
    QString why;
    // The settings of a working folder are the program's own file there,
    // never one a link aims at.
    if (kv::text::isSymbolicLink(path)) {
        if (error)
            *error = QStringLiteral("Не удаётся прочитать файл %1: %2")
                         .arg(nativePath(path), QString::fromUtf8(kv::text::kSymbolicLinkRefused));
        return false;
    }
    // A missing file counts as an empty file and is not an error; m_lines has already been
    // cleared.
    if (!QFile::exists(path))
        return true;
    if (!kv::text::readRegularFile(path, data, &why)) {
        if (error)
            *error = QStringLiteral("Не удаётся прочитать файл %1: %2").arg(nativePath(path), why);
        return false;
    }
    *this = fromBytes(data);
    return true;
}

bool IniFile::save(const QString &path, QString *error) const
{
    auto fail = [&] {
        if (error)
            *error = QStringLiteral("Не удаётся записать в файл %1").arg(nativePath(path));
        return false;
    };
    if (kv::text::isSymbolicLink(path)) {
        if (error)
            *error = QStringLiteral("Не удаётся записать в файл %1: %2")
                         .arg(nativePath(path), QString::fromUtf8(kv::text::kSymbolicLinkRefused));
        return false;
    }
    // A read-only settings file stays as it is, even where the folder would
    // allow replacing it.
    const QFileInfo info(path);
    // An existing path that is not a regular file, or cannot be written, is refused before any
    // write is attempted.
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        return fail();
    const std::string data = bytes();
    if (!kv::text::saveFileSafely(path, QByteArrayView(data.data(), qsizetype(data.size()))))
        return fail();
    return true;
}

std::optional<IniFile::KeyAt> IniFile::findKey(std::string_view section, std::string_view key) const
{
    bool inSection = false;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const ParsedLine p = parseLine(m_lines[i].text);
        if (p.kind == LineKind::Section)
            inSection = text::equalsIgnoreCase(p.name, section);
        else if (inSection && p.kind == LineKind::Key && text::equalsIgnoreCase(p.name, key))
            return KeyAt{i, p.name, p.value};
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    if (const auto at = findKey(section, key))
        return std::string(at->value);
    return std::nullopt;
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const
{
    if (const auto at = findKey(section, key))
        return std::string(at->value);
    return std::string(defaultValue);
}

int IniFile::readInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    if (const auto at = findKey(section, key)) {
        if (const auto number = parseInteger(at->value))
            return *number;
    }
    return defaultValue;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    // Any nonzero integer reads as true, so "2" is true. A value that is not a number, such as
    // "yes", falls back to the default through readInteger.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    // Names are refused when they would not read back as the same section or key. parseLine trims
    // outer blanks, ends a section name at ']', splits a key at '=', and reads a leading '[' or
    // ';' as a section or a comment.
    const bool sectionOk = !section.empty() && trimmed(section) == section &&
                           !hasLineBreak(section) && section.find(']') == std::string_view::npos;
    const bool keyOk = !key.empty() && trimmed(key) == key && !hasLineBreak(key) &&
                       key.find('=') == std::string_view::npos && key.front() != '[' &&
                       key.front() != ';';
    if (!sectionOk || !keyOk || hasLineBreak(value))
        return false;

    if (const auto at = findKey(section, key)) {
        std::string line(at->name); // the key as spelled in the file
        line += '=';
        line += value;
        m_lines[at->line].text = std::move(line);
        return true;
    }

    std::string newLine(key);
    newLine += '=';
    newLine += value;

    // The first section of that name: the new key goes after its last
    // non-blank line, before the blank lines that part it from the next.
    std::optional<std::size_t> insertAt;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const ParsedLine p = parseLine(m_lines[i].text);
        // Once the section is found, insertAt moves past each non-blank line until the next
        // header. For example, "[A]", "x=1", "", "[B]" give insertAt 2, so the new key lands
        // before the blank line.
        if (insertAt) {
            if (p.kind == LineKind::Section)
                break;
            if (!trimmed(m_lines[i].text).empty())
                insertAt = i + 1;
        } else if (p.kind == LineKind::Section && text::equalsIgnoreCase(p.name, section)) {
            insertAt = i + 1;
        }
    }
    if (!insertAt) {
        // A final line with no ending gets "\r\n" first; otherwise the appended header would join
        // it.
        if (!m_lines.empty() && m_lines.back().end.empty())
            m_lines.back().end = "\r\n";
        m_lines.push_back({"[" + std::string(section) + "]", "\r\n"});
        insertAt = m_lines.size();
    }
    // The line before the insertion point needs an ending for the same reason, or the new key
    // would join it.
    if (*insertAt > 0 && m_lines[*insertAt - 1].end.empty())
        m_lines[*insertAt - 1].end = "\r\n";
    m_lines.insert(m_lines.begin() + std::ptrdiff_t(*insertAt), Line{std::move(newLine), "\r\n"});
    return true;
}

bool IniFile::writeInteger(std::string_view section, std::string_view key, int value)
{
    return writeString(section, key, std::to_string(value));
}

bool IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    return writeString(section, key, value ? "1" : "0");
}

} // namespace kv::ini
