/*
 * Converts the bytes of dBase record fields to and from integers, text and memo block numbers.
 * Integer and memo-pointer decoding first try decodePlainInteger, a fixed-layout reader that does
 * no searching. When that fails they trim the field and parse it with std::from_chars; integers
 * also get a strtod fallback that rounds numbers with decimals. The encoders write into a caller's
 * buffer of known width: numbers right-aligned, text left-aligned, both padded with spaces. A memo
 * pointer that is not a number throws DbfError naming the table.
 */
#include "DbfTypes.h"

#include "platform/text/SafeFile.h"

#include "DbfLayout.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kv::dbf {

namespace {

// Strips spaces and NUL bytes from both ends, so an all-blank field becomes empty.
std::string_view trimSpaces(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

// A field of blanks (spaces, NUL bytes) around an optional sign and up to
// 18 digits, the way number fields are stored: read without any search.
// `withSign`: a sign may stand before the digits.
bool decodePlainInteger(std::string_view raw, std::int64_t &value, bool withSign = true)
{
    std::size_t i = 0;
    while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\0'))
        ++i;
    bool negative = false;
    if (withSign && i < raw.size() && (raw[i] == '-' || raw[i] == '+'))
        negative = raw[i++] == '-';
    const std::size_t first = i;
    // Unsigned: a longer run of digits wraps harmlessly before it is refused.
    std::uint64_t magnitude = 0;
    for (; i < raw.size() && raw[i] >= '0' && raw[i] <= '9'; ++i)
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(raw[i] - '0');
    // Refused when no digit was seen or when there were more than 18. Eighteen digits stay below
    // 10^18, so the cast to int64 below cannot overflow. For example, "   -42  " skips three
    // blanks, reads the sign, takes digits "42" and yields -42.
    if (i == first || i - first > 18)
        return false;
    // Anything but blanks after the digits, such as a decimal point, is refused here and left to
    // the callers' slower fallback.
    for (; i < raw.size(); ++i)
        if (raw[i] != ' ' && raw[i] != '\0')
            return false;
    const auto signedMagnitude = static_cast<std::int64_t>(magnitude);
    value = negative ? -signedMagnitude : signedMagnitude;
    return true;
}

} // namespace

std::optional<std::int64_t> decodeInteger(std::string_view raw, int decimals)
{
    // This fast path covers numbers the way encodeInteger writes them.
    if (std::int64_t value = 0; decodePlainInteger(raw, value))
        return value;
    std::string_view s = trimSpaces(raw);
    if (s.empty())
        return std::nullopt;
    // from_chars takes a leading '-' but not a '+', so a plus sign is dropped here.
    std::string_view digits = s.front() == '+' ? s.substr(1) : s;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec == std::errc() && end == digits.data() + digits.size())
        return value;
    // Rounding happens only when the field declares decimals or the text has a point or exponent.
    // For example, "12.5" gives llround(12.5) = 13. The 9.0e18 bound keeps the rounded value
    // inside int64.
    if (decimals > 0 || s.find_first_of(".eE") != std::string_view::npos) {
        // A number with decimals, written by another program: rounded.
        std::string copy(s);
        char *stop = nullptr;
        double d = std::strtod(copy.c_str(), &stop);
        if (stop == copy.c_str() + copy.size() && std::isfinite(d) && std::fabs(d) < 9.0e18)
            return static_cast<std::int64_t>(std::llround(d));
    }
    return std::nullopt;
}

bool encodeInteger(std::optional<std::int64_t> value, char *raw, int length)
{
    // A null is stored as a field of spaces, which decodeInteger reads back as nullopt.
    if (!value) {
        std::memset(raw, ' ', static_cast<std::size_t>(length));
        return true;
    }
    // The digits from the right, without a call for these few bytes.
    const bool negative = *value < 0;
    // Negating in unsigned arithmetic also covers INT64_MIN, whose magnitude has no int64 form.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(*value) : static_cast<std::uint64_t>(*value);
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // Checked before any byte is written, so a refused number leaves raw unchanged. For example,
    // -123 needs 4 bytes and fails in a field of length 3.
    if (n + (negative ? 1 : 0) > length)
        return false;
    // Fills from the right end: the digits, then the sign, then spaces up to the start. So 42 in a
    // field of length 5 becomes "   42".
    char *at = raw + length;
    for (int i = 0; i < n; ++i)
        *--at = digits[i];
    if (negative)
        *--at = '-';
    while (at > raw)
        *--at = ' ';
    return true;
}

std::string_view decodeTextView(std::string_view raw)
{
    // Text fields are mostly padding: eight bytes at a time while every one
    // is a space or a NUL (the only bytes b with b & ~0x20 == 0).
    constexpr std::uint64_t kNotPadding = ~0x2020202020202020ull;
    std::size_t n = raw.size();
    // Steps back eight bytes at a time from the end while a whole word is padding. The byte loop
    // below then finds the exact end, including in a leading part shorter than a word.
    for (std::uint64_t word = 0; n >= sizeof word; n -= sizeof word) {
        std::memcpy(&word, raw.data() + n - sizeof word, sizeof word);
        if ((word & kNotPadding) != 0)
            break;
    }
    while (n > 0 && (raw[n - 1] == ' ' || raw[n - 1] == '\0'))
        --n;
    return raw.substr(0, n);
}

std::string decodeText(std::string_view raw)
{
    return std::string(decodeTextView(raw));
}

void encodeText(std::string_view text, char *raw, int length)
{
    // Longer text is cut at the field width; shorter text is padded with spaces.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(length));
    std::memcpy(raw, text.data(), n);
    std::memset(raw + n, ' ', static_cast<std::size_t>(length) - n);
}

std::optional<std::uint32_t> decodeMemoBlock(std::string_view raw, const std::string &fileName)
{
    // Memo pointers take no sign. Values above UINT32_MAX drop to the slower path, where
    // from_chars reports them out of range and the function throws.
    if (std::int64_t value = 0;
        decodePlainInteger(raw, value, false) && value <= std::int64_t{UINT32_MAX}) {
        // A block number of 0 counts as no memo, the same as a blank field.
        if (value == 0)
            return std::nullopt;
        return static_cast<std::uint32_t>(value);
    }
    std::string_view s = trimSpaces(raw);
    if (s.empty())
        return std::nullopt;
    std::uint32_t block = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), block);
    // Throws for any text that is not a whole unsigned number, such as "12A".
    if (ec != std::errc() || end != s.data() + s.size())
        throw DbfError("Повреждена ссылка на MEMO-блок в таблице " + fileName + ": \"" +
                       std::string(s) + "\"");
    if (block == 0)
        return std::nullopt;
    return block;
}

void encodeMemoBlock(std::optional<std::uint32_t> block, char *raw)
{
    // A missing block, or a number too wide for the pointer field, leaves the field blank.
    if (!block || !encodeInteger(std::int64_t{*block}, raw, layout::kMemoPointerLength))
        std::memset(raw, ' ', layout::kMemoPointerLength);
}

std::string systemErrorText(int error)
{
    return text::systemErrorText(error);
}

} // namespace kv::dbf
