#include "BaseText.h"

#include "core/base/BaseTables.h"

#include "platform/text/Cp1251.h"
#include "platform/text/TextHelpers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kv::basefile {

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kMarker = text::kLineBreakMarker;

void appendNumber(std::string &out, std::int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendEscaped(std::string &out, char code)
{
    out.push_back(kEscapeByte);
    out.push_back(code);
}

// The bytes a full text cannot keep as they are: CR, LF, ¶ and DLE.
constexpr std::array<bool, 256> kFullTextSpecial = [] {
    std::array<bool, 256> special{};
    for (const char c : {kCR, kLF, kMarker, kEscapeByte})
        special[static_cast<unsigned char>(c)] = true;
    return special;
}();

// Eight bytes of a text at a time, as one word: where none of them is a byte
// looked for, a scan need not look at them one by one.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = kOnes * 0x80;

std::uint64_t wordAt(std::string_view text, std::size_t at)
{
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    return word;
}

// Whether some byte of `word` is `byte` (exact for the word as a whole).
bool holdsByte(std::uint64_t word, char byte)
{
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(byte));
    return ((x - kOnes) & ~x & kHighBits) != 0;
}

// Whether some byte of `word` is below `limit` (at most 0x80).
bool holdsByteBelow(std::uint64_t word, unsigned limit)
{
    return ((word - kOnes * limit) & ~word & kHighBits) != 0;
}

// The first byte at or after `from` that a full text cannot keep as it is.
// CR, LF and DLE are control characters: a word without any control
// character and without ¶ holds none of them.
std::size_t findFullTextSpecial(std::string_view text, std::size_t from)
{
    static_assert(kCR < 0x20 && kLF < 0x20 && kEscapeByte < 0x20);
    std::size_t i = from;
    while (i < text.size()) {
        if (i + 8 <= text.size()) {
            const std::uint64_t w = wordAt(text, i);
            if (!holdsByteBelow(w, 0x20) && !holdsByte(w, kMarker)) {
                i += 8;
                continue;
            }
        }
        for (const std::size_t end = std::min(i + 8, text.size()); i < end; ++i)
            if (kFullTextSpecial[static_cast<unsigned char>(text[i])])
                return i;
    }
    return text.size();
}

void appendFullText(std::string &out, std::string_view text)
{
    std::size_t copied = 0; // bytes before this one are in `out`
    for (std::size_t i = findFullTextSpecial(text, 0); i < text.size();
         i = findFullTextSpecial(text, i + 1)) {
        const char c = text[i];
        out.append(text.data() + copied, i - copied);
        if (c == kCR) {
            if (i + 1 < text.size() && text[i + 1] == kLF) {
                out.push_back(kMarker);
                ++i;
            } else {
                appendEscaped(out, 'r');
            }
        } else if (c == kLF) {
            appendEscaped(out, 'n');
        } else {
            appendEscaped(out, c);
        }
        copied = i + 1;
    }
    out.append(text.data() + copied, text.size() - copied);
}

void appendGroupName(std::string &out, std::string_view name)
{
    for (const char c : name) {
        if (c == kCR)
            appendEscaped(out, 'r');
        else if (c == kLF)
            appendEscaped(out, 'n');
        else if (c == kEscapeByte)
            appendEscaped(out, c);
        else
            out.push_back(c);
    }
}

bool isBlankLine(std::string_view line)
{
    for (const char c : line)
        if (!text::isTrimmedByte(c))
            return false;
    return true;
}

// The first of two bytes at or after `from` (`size` when neither occurs);
// `next1` and `next2` remember where each occurs next, so that every byte of
// the text is searched once (memchr) however many lines there are.
class TwoByteSearch
{
public:
    TwoByteSearch(std::string_view text, char b1, char b2) : m_text(text), m_b1(b1), m_b2(b2) {}

    std::size_t find(std::size_t from)
    {
        if (!m_known || m_next1 < from)
            m_next1 = search(m_b1, from);
        if (!m_known || m_next2 < from)
            m_next2 = search(m_b2, from);
        m_known = true;
        return std::min(m_next1, m_next2);
    }

private:
    std::size_t search(char b, std::size_t from) const
    {
        if (from >= m_text.size())
            return m_text.size();
        const void *hit = std::memchr(m_text.data() + from, b, m_text.size() - from);
        return hit ? static_cast<std::size_t>(static_cast<const char *>(hit) - m_text.data())
                   : m_text.size();
    }

    std::string_view m_text;
    char m_b1, m_b2;
    std::size_t m_next1 = 0, m_next2 = 0;
    bool m_known = false;
};

// Walks the lines of a text: a line ends at CR LF, LF or CR; a line end at
// the very end opens no further line.
class LineCursor
{
public:
    explicit LineCursor(std::string_view text) : m_text(text), m_ends(text, kCR, kLF) {}

    bool next(std::string_view &line)
    {
        if (m_pos >= m_text.size())
            return false;
        const std::size_t end = m_ends.find(m_pos);
        line = m_text.substr(m_pos, end - m_pos);
        m_pos = end;
        if (m_pos < m_text.size()) {
            if (m_text[m_pos] == kCR && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == kLF)
                m_pos += 2;
            else
                m_pos += 1;
        }
        ++m_number;
        return true;
    }
    int number() const { return m_number; }

private:
    std::string_view m_text;
    TwoByteSearch m_ends;
    std::size_t m_pos = 0;
    int m_number = 0;
};

// ¶ is a line break in full texts and an ordinary byte in group names.
void decodeField(std::string_view field, bool markerIsLineBreak, std::string &out)
{
    out.clear();
    out.reserve(field.size() + field.size() / 32);
    std::size_t copied = 0; // bytes before this one are in `out`
    TwoByteSearch special(field, kEscapeByte, kMarker);
    for (std::size_t i = special.find(0); i < field.size(); i = special.find(i + 1)) {
        const char c = field[i];
        out.append(field.data() + copied, i - copied);
        copied = i + 1;
        if (c == kEscapeByte && i + 1 < field.size()) {
            const char code = field[i + 1];
            char decoded = 0;
            if (code == kEscapeByte || code == kMarker)
                decoded = code;
            else if (code == 'r')
                decoded = kCR;
            else if (code == 'n')
                decoded = kLF;
            if (decoded != 0) {
                out.push_back(decoded);
                copied = ++i + 1;
                continue;
            }
        }
        if (c == kMarker && markerIsLineBreak)
            out.append("\r\n");
        else
            out.push_back(c);
    }
    out.append(field.data() + copied, field.size() - copied);
}

struct NumberField
{
    const char *what; // how a message names it
    std::int64_t min, max;
};

constexpr std::int64_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kShortMin = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kShortMax = std::numeric_limits<std::int16_t>::max();

constexpr NumberField kQuestionGroup{"номер группы", kIntMin, kIntMax};
constexpr std::array<NumberField, 4> kTicketFields{{
    {"номер билета", kShortMin, kShortMax},
    {"номер вопроса в билете", kShortMin, kShortMax},
    {"номер вопроса в базе", kv::base::kMinTicketRunningNumber, kv::base::kMaxTicketRunningNumber},
    {"номер группы", kShortMin, kShortMax},
}};

enum class NumberResult { Ok, NotInteger, OutOfRange };

// An optionally signed decimal integer with blanks allowed before it and
// nothing after it.
NumberResult parseNumber(std::string_view s, const NumberField &field, std::int64_t &value)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i == s.size())
        return NumberResult::NotInteger;
    constexpr std::int64_t kCap = std::int64_t{1} << 40; // beyond every field
    std::int64_t magnitude = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return NumberResult::NotInteger;
        if (magnitude < kCap)
            magnitude = magnitude * 10 + (s[i] - '0');
    }
    value = negative ? -magnitude : magnitude;
    if (value < field.min || value > field.max)
        return NumberResult::OutOfRange;
    return NumberResult::Ok;
}

QString numberError(NumberResult result, const NumberField &field)
{
    const QString what = QString::fromUtf8(field.what);
    if (result == NumberResult::NotInteger)
        return QStringLiteral("%1 не является целым числом").arg(what);
    return QStringLiteral("%1 вне допустимых пределов (от %2 до %3)")
        .arg(what)
        .arg(field.min)
        .arg(field.max);
}

} // namespace

std::string encodeFullText(std::string_view fullText)
{
    std::string out;
    out.reserve(fullText.size());
    appendFullText(out, fullText);
    return out;
}

std::string decodeFullText(std::string_view field)
{
    std::string out;
    decodeField(field, true, out);
    return out;
}

void decodeFullText(std::string_view field, std::string &out)
{
    decodeField(field, true, out);
}

std::string encodeGroupName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    appendGroupName(out, name);
    return out;
}

std::string decodeGroupName(std::string_view line)
{
    std::string out;
    decodeField(line, false, out);
    return out;
}

void decodeGroupName(std::string_view line, std::string &out)
{
    decodeField(line, false, out);
}

void BaseTextWriter::enterSection(int section)
{
    // Every section but the last ends with an empty line.
    for (; m_section < section; ++m_section)
        m_out.append("\r\n");
}

void BaseTextWriter::addGroup(std::string_view name)
{
    if (name.empty())
        m_out.append(kEmptyGroupLine);
    else
        appendGroupName(m_out, name);
    m_out.append("\r\n");
}

void BaseTextWriter::addQuestion(std::int64_t group, std::string_view fullText)
{
    enterSection(1);
    appendNumber(m_out, group);
    m_out.push_back(kFieldSeparator);
    appendFullText(m_out, fullText);
    m_out.append("\r\n");
}

void BaseTextWriter::addTicket(std::int64_t ticket, std::int64_t position, std::int64_t question,
                               std::int64_t group, std::string_view fullText)
{
    enterSection(2);
    for (const std::int64_t n : {ticket, position, question, group}) {
        appendNumber(m_out, n);
        m_out.push_back(kFieldSeparator);
    }
    appendFullText(m_out, fullText);
    m_out.append("\r\n");
}

std::string BaseTextWriter::finish()
{
    enterSection(2);
    std::string out = std::move(m_out);
    m_out.clear();
    m_section = 0;
    return out;
}

std::string writeBaseText(const BaseData &base)
{
    std::size_t size = 4;
    for (const auto &g : base.groups)
        size += g.name.size() + 5;
    for (const auto &q : base.questions)
        size += q.fullText.size() + 16;
    for (const auto &t : base.tickets)
        size += t.fullText.size() + 32;
    BaseTextWriter out(size);
    for (const auto &g : base.groups)
        out.addGroup(g.name);
    for (const auto &q : base.questions)
        out.addQuestion(q.group, q.fullText);
    for (const auto &t : base.tickets)
        out.addTicket(t.ticket, t.position, t.question, t.group, t.fullText);
    return out.finish();
}

std::string decodeBaseFileBytes(std::string_view bytes)
{
    auto startsWith = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
    if (startsWith("\xEF\xBB\xBF")) {
        const std::string_view body = bytes.substr(3);
        return text::toCp1251(QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size())));
    }
    const bool littleEndian = startsWith("\xFF\xFE");
    if (littleEndian || startsWith("\xFE\xFF")) {
        const std::string_view body = bytes.substr(2);
        QString unicode(static_cast<qsizetype>(body.size() / 2), Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(unicode.data());
        for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
            const auto lo = static_cast<unsigned char>(body[littleEndian ? i : i + 1]);
            const auto hi = static_cast<unsigned char>(body[littleEndian ? i + 1 : i]);
            *out++ = static_cast<char16_t>(lo | (hi << 8));
        }
        return text::toCp1251(unicode);
    }
    return std::string(bytes);
}

bool BaseTextReader::fail(int line, const QString &why)
{
    m_data = BaseData();
    m_errorLine = line;
    m_errorString = QStringLiteral("строка %1: %2").arg(line).arg(why);
    return false;
}

namespace {

// The high bit of every byte of `word` that is zero (exact: no borrow runs
// from one byte into the next).
std::uint64_t zeroBytes(std::uint64_t word)
{
    const std::uint64_t low = kOnes * 0x7F;
    return ~(((word & low) + low) | word) & kHighBits;
}

// The high bit of every byte of `word` that no text of a base holds: a
// control character other than TAB, CR, LF and the escape byte DLE.
std::uint64_t foreignBytes(std::uint64_t word)
{
    const std::uint64_t low = kOnes * 0x7F;
    // Below 0x20: the high bit clear and the low seven bits plus 0x60 below
    // 0x80.
    const std::uint64_t control = ~(((word & low) + kOnes * 0x60) | word) & kHighBits;
    const std::uint64_t allowed =
        zeroBytes(word ^ (kOnes * '\t')) | zeroBytes(word ^ (kOnes * '\r')) |
        zeroBytes(word ^ (kOnes * '\n')) | zeroBytes(word ^ (kOnes * 0x10));
    return control & ~allowed;
}

// Where in its word the first byte that a mask of foreignBytes marks lies.
std::size_t firstMarkedByte(std::uint64_t mask)
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
}

// The first byte that no text of a base holds: NUL (binary data) or a
// control character other than TAB, CR, LF and the escape byte DLE.
std::size_t findForeignByte(std::string_view text)
{
    std::size_t i = 0;
    // Words without any control character are passed over whole, four at a
    // time; the words of a piece that holds one (the end of a line, mostly)
    // are looked at whole, without a branch for each of their bytes.
    for (; i + 32 <= text.size(); i += 32) {
        const std::uint64_t w0 = wordAt(text, i), w1 = wordAt(text, i + 8),
                            w2 = wordAt(text, i + 16), w3 = wordAt(text, i + 24);
        const std::uint64_t below = kOnes * 0x20;
        if (((((w0 - below) & ~w0) | ((w1 - below) & ~w1) | ((w2 - below) & ~w2) |
              ((w3 - below) & ~w3)) &
             kHighBits) == 0)
            continue;
        for (std::size_t at = i; at < i + 32; at += 8)
            if (const std::uint64_t foreign = foreignBytes(wordAt(text, at)); foreign != 0)
                return at + firstMarkedByte(foreign);
    }
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n' && c != 0x10)
            return i;
    }
    return std::string_view::npos;
}

// The 1-based number of the line that holds the byte at `at`.
int lineAt(std::string_view text, std::size_t at)
{
    int line = 1;
    for (std::size_t i = 0; i < at; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++line;
    }
    return line;
}

} // namespace

namespace {

// Takes the records into a BaseData.
class DataSink : public BaseTextReader::Sink
{
public:
    explicit DataSink(BaseData &data) : m_data(data) {}
    void group(std::string_view line) override
    {
        m_data.groups.push_back(
            {static_cast<std::int64_t>(m_data.groups.size()) + 1, decodeGroupName(line)});
    }
    void question(std::int64_t group, std::string_view field) override
    {
        m_data.questions.push_back(
            {static_cast<std::int64_t>(m_data.questions.size()) + 1, group, decodeFullText(field)});
    }
    void ticket(const std::array<std::int64_t, 4> &n, std::string_view field) override
    {
        m_data.tickets.push_back({n[0], n[1], n[2], n[3], decodeFullText(field)});
    }

private:
    BaseData &m_data;
};

// Takes nothing: the reading only checks.
class NoSink : public BaseTextReader::Sink
{
public:
    void group(std::string_view) override {}
    void question(std::int64_t, std::string_view) override {}
    void ticket(const std::array<std::int64_t, 4> &, std::string_view) override {}
};

} // namespace

bool BaseTextReader::read(std::string_view fileBytes)
{
    BaseData data;
    DataSink sink(data);
    if (!read(fileBytes, sink))
        return false;
    m_data = std::move(data);
    return true;
}

bool BaseTextReader::check(std::string_view fileBytes)
{
    NoSink sink;
    return read(fileBytes, sink);
}

bool BaseTextReader::read(std::string_view fileBytes, Sink &sink, bool checked)
{
    m_data = BaseData();
    m_errorLine = 0;
    m_errorString.clear();

    std::string converted;
    std::string_view text = fileBytes;
    if (!fileBytes.empty() &&
        (fileBytes[0] == '\xEF' || fileBytes[0] == '\xFF' || fileBytes[0] == '\xFE')) {
        converted = decodeBaseFileBytes(fileBytes);
        text = converted;
    }

    // What is no text of a base (a table, a picture, a document, UTF-16
    // without its mark) is refused before anything is taken from it.
    if (text.empty())
        return fail(1, QStringLiteral("файл пуст: это не файл базы вопросов"));
    if (const std::size_t at = checked ? std::string_view::npos : findForeignByte(text);
        at != std::string_view::npos) {
        const auto byte = static_cast<unsigned char>(text[at]);
        return fail(lineAt(text, at),
                    byte == 0 ? QStringLiteral("двоичные данные (нулевой байт): это не файл "
                                               "базы вопросов")
                              : QStringLiteral("управляющий символ 0x%1: это не текст файла "
                                               "базы вопросов")
                                    .arg(QString::number(byte, 16).toUpper().rightJustified(
                                        2, QLatin1Char('0'))));
    }

    LineCursor lines(text);
    std::string_view line;
    // The groups section ends with its empty line: a file without any (a
    // plain list, a template) has not the structure of a base file.
    const auto unclosed = [&](const char *section) {
        return fail(lines.number(),
                    QStringLiteral("нет пустой строки в конце раздела %1: это не файл базы "
                                   "вопросов")
                        .arg(QString::fromUtf8(section)));
    };

    // Groups: only a line without any character closes the section; a line
    // of blanks is a group.
    bool closed = false;
    while (lines.next(line)) {
        if (line.empty()) {
            closed = true;
            break;
        }
        sink.group(line);
    }
    if (!closed)
        return unclosed("групп");

    // Questions: a blank line closes the section.
    std::size_t questions = 0;
    while (lines.next(line)) {
        if (isBlankLine(line))
            break;
        const std::size_t sep = line.find(kFieldSeparator);
        if (sep == std::string_view::npos)
            return fail(lines.number(), QStringLiteral("нет разделителя"));
        std::int64_t group = 0;
        const NumberResult r = parseNumber(line.substr(0, sep), kQuestionGroup, group);
        if (r != NumberResult::Ok)
            return fail(lines.number(), numberError(r, kQuestionGroup));
        if (questions >= std::size_t(kv::base::kMaxQuestions))
            return fail(lines.number(),
                        QStringLiteral("в базе может быть не более %1 вопросов (столько вмещают "
                                       "билеты)")
                            .arg(kv::base::kMaxQuestions));
        ++questions;
        sink.question(group, line.substr(sep + 1));
    }

    // Tickets: up to the first blank line; whatever follows it is ignored.
    while (lines.next(line)) {
        if (isBlankLine(line))
            break;
        std::array<std::int64_t, 4> numbers{};
        std::size_t start = 0;
        for (std::size_t k = 0; k < numbers.size(); ++k) {
            const std::size_t sep = line.find(kFieldSeparator, start);
            if (sep == std::string_view::npos)
                return fail(lines.number(),
                            QStringLiteral("в строке билета меньше четырёх разделителей"));
            const NumberResult r =
                parseNumber(line.substr(start, sep - start), kTicketFields[k], numbers[k]);
            if (r != NumberResult::Ok)
                return fail(lines.number(), numberError(r, kTicketFields[k]));
            start = sep + 1;
        }
        sink.ticket(numbers, line.substr(start));
    }
    return true;
}

} // namespace kv::basefile
