/*
 * Implements the shared 8-bit text rules: moving between CR LF and the ¶ marker, the one-line form
 * of a question cut to the 254-byte field, trimming of bytes 0..32 and parsing of 32-bit whole
 * numbers. The buffered makeQuestionLine gives the same bytes as
 * cutToFieldWidth(flattenToOneLine(text)), but it reads only as far into the text as the field can
 * need.
 */
#include "TextHelpers.h"

#include <algorithm>
#include <cstring>

namespace kv::text {

std::string convertLineBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // Each CR becomes ¶ and the LF after it is dropped, so CR LF turns into one byte; a ¶
        // already in the text becomes CR LF.
        if (c == '\r')
            out.push_back(kLineBreakMarker);
        else if (c == '\n')
            continue;
        else if (c == kLineBreakMarker)
            out.append("\r\n");
        else
            out.push_back(c);
    }
    return out;
}

std::string flattenToOneLine(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r' || c == kLineBreakMarker)
            out.push_back(' ');
        else if (c != '\n')
            out.push_back(c);
    }
    return out;
}

std::string cutToFieldWidth(std::string_view text)
{
    if (text.size() <= kFieldWidth)
        return std::string(text);
    // Example: a 300-byte text keeps bytes 0..250 and ends with "...", 254 bytes in all.
    std::string out(text.substr(0, kFieldWidth - 3));
    out.append("...");
    return out;
}

std::string_view makeQuestionLine(std::string_view fullText, QuestionLineBuffer &buffer)
{
    // Only the first kFieldWidth + 1 bytes of the one-line form decide the
    // line: whether it is cut, and what stays when it is. They are the text
    // without its LFs, copied a piece between two LFs at a time.
    std::size_t n = 0;
    std::string_view rest = fullText;
    // The buffer holds kFieldWidth + 1 bytes, one more than the field. Filling it shows that the
    // text must be cut, and a piece is cut short once the buffer is full.
    while (!rest.empty() && n < buffer.size()) {
        const std::size_t lf = std::min(rest.find('\n'), rest.size());
        const std::size_t take = std::min(lf, buffer.size() - n);
        std::memcpy(buffer.data() + n, rest.data(), take);
        n += take;
        // Skips the piece and its LF. For the last piece without an LF, lf equals rest.size() and
        // the min keeps the prefix within the view.
        rest.remove_prefix(std::min(lf + 1, rest.size()));
    }
    // CR and ¶ become spaces in place. Each search restarts at the byte just replaced, which is
    // now a space.
    for (const char c : {'\r', kLineBreakMarker})
        for (void *at = std::memchr(buffer.data(), c, n); at;
             at = std::memchr(at, c, n - std::size_t(static_cast<char *>(at) - buffer.data())))
            *static_cast<char *>(at) = ' ';
    if (n <= kFieldWidth)
        return {buffer.data(), n};
    // Example: with 255 bytes copied, bytes 251..253 become "..." and 254 bytes are returned.
    std::memcpy(buffer.data() + kFieldWidth - 3, "...", 3);
    return {buffer.data(), kFieldWidth};
}

std::string makeQuestionLine(std::string_view fullText)
{
    QuestionLineBuffer buffer;
    return std::string(makeQuestionLine(fullText, buffer));
}

std::string trimLeft(std::string_view text)
{
    std::size_t b = 0;
    while (b < text.size() && isTrimmedByte(text[b]))
        ++b;
    return std::string(text.substr(b));
}

std::string trimRight(std::string_view text)
{
    std::size_t e = text.size();
    while (e > 0 && isTrimmedByte(text[e - 1]))
        --e;
    return std::string(text.substr(0, e));
}

std::string trim(std::string_view text)
{
    return trimLeft(trimRight(text));
}

} // namespace kv::text

namespace kv::text {

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    const std::string t = trim(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    // Empty text or a lone sign is no number.
    if (i == t.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
        value = value * 10 + (t[i] - '0');
        // The check at each digit keeps the value at most 2147483648 before the next multiply.
        // That bound lets "-2147483648" through, and the check after the sign refuses
        // "+2147483648".
        if (value > 2147483648LL)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > 2147483647LL)
        return std::nullopt;
    return value;
}

} // namespace kv::text
