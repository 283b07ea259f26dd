#pragma once
// The shared 8-bit text rules of the program. All take and return
// Windows-1251 byte strings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::text {

// The line-break marker ¶ (0xB6): inside a one-line form of a multi-line
// text it stands for one line break.
inline constexpr char kLineBreakMarker = '\xB6';

// Width of the character fields VOPROS and NAMEGRUPPA.
inline constexpr std::size_t kFieldWidth = 254;

// CR -> ¶, LF dropped, ¶ -> CR LF, every other byte copied. Turns a CR LF text
// into one line and back.
std::string convertLineBreaks(std::string_view text);

// CR -> space, LF dropped, ¶ -> space.
std::string flattenToOneLine(std::string_view text);

// At most 254 characters stay; a longer text becomes its first 251
// characters followed by "...".
std::string cutToFieldWidth(std::string_view text);

// The one-line VOPROS of a question: cutToFieldWidth(flattenToOneLine(text)).
std::string makeQuestionLine(std::string_view fullText);
// The same made in `buffer`, which the result points into: for writing many
// records without a string for each.
using QuestionLineBuffer = std::array<char, kFieldWidth + 1>;
std::string_view makeQuestionLine(std::string_view fullText, QuestionLineBuffer &buffer);

// Trimming removes the bytes 0 to 32 (control characters and the space).
inline bool isTrimmedByte(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}
std::string trim(std::string_view text);
std::string trimLeft(std::string_view text);
std::string trimRight(std::string_view text);

// A typed character reaches a number field only when it is a digit 0..9 or
// Backspace (8). The widget-side filter (DigitKeyFilter) asks this.
inline bool isDigitKeyAccepted(char16_t ch)
{
    return (ch >= u'0' && ch <= u'9') || ch == 8;
}

} // namespace kv::text

namespace kv::text {
// A whole number as the number fields hold it: optional blanks around, an
// optional sign, decimal digits, within 32 bits; nullopt otherwise.
std::optional<std::int64_t> parseInteger(std::string_view text);
} // namespace kv::text
