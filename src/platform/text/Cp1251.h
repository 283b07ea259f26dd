#pragma once
// Windows-1251: the 8-bit code page of every text the program keeps. Core
// strings are std::string holding Windows-1251 bytes; widgets and foreign
// files hold QString, and the conversion happens here and only here.

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::text {

// Byte -> UTF-16 character. Every byte has a character (0x98, unassigned in
// the code page, maps to U+0098 so that any byte string survives a round trip).
char16_t cp1251ToUnicode(unsigned char byte);

// UTF-16 character -> byte; false when Windows-1251 has no such character.
bool unicodeToCp1251(char16_t ch, unsigned char &byte);

QString fromCp1251(std::string_view bytes);

// Windows-1251 -> UTF-8 (the same characters as fromCp1251) without a
// QString in between, for output that goes out in bulk; some bytes may be
// given other texts (escapes) on the way.
class Utf8Writer
{
public:
    // A byte's text is at most this long; `write` stores this many bytes
    // past its last text.
    static constexpr std::size_t kMaxText = 4;
    static constexpr std::size_t kSpare = 8;

    Utf8Writer();
    // `byte` is written as `replacement` (at most four bytes) instead.
    void replace(char byte, std::string_view replacement);
    // Every control character (the bytes 0x00..0x1F and 0x7F, and 0x98,
    // which Windows-1251 leaves to the control U+0098) but those in `keep` is
    // written as \xNN, so that a damaged text cannot steer a terminal.
    void escapeControls(std::string_view keep);
    void append(std::string &out, std::string_view bytes) const;
    // Writes at `out`, which has room for kMaxText * bytes.size() + kSpare
    // bytes (a character's text and the bytes past it are stored at once);
    // returns the end of what was written.
    char *write(char *out, std::string_view bytes) const;

private:
    void findPlainRuns();

    // Each byte's text, packed in the low bytes of a word (first byte
    // lowest), with its length in the top byte.
    std::array<std::uint64_t, 256> m_utf8;
    // Whether printable ASCII (but `m_unplain`) and the letters А..я keep
    // their own texts, so that runs of them can be written many at a time.
    bool m_plainRuns = true;
    char m_unplain = 0; // the one printable byte given another text, or 0
};

// The same rule for a text already in characters: every control character
// (U+0000..U+001F, U+007F..U+009F) but those in `keep` becomes \xNN.
QString escapeControls(const QString &text, QStringView keep);

void appendCp1251AsUtf8(std::string &out, std::string_view bytes);
std::string cp1251ToUtf8(std::string_view bytes);

// Converts to Windows-1251. A character the code page cannot hold becomes '?'
// and, when `unconvertible` is given, is appended to it once (in order of
// first appearance), so that callers can tell the user what would be lost.
std::string toCp1251(const QString &text, QString *unconvertible = nullptr);

// The distinct characters of `text` that Windows-1251 cannot hold, in order
// of first appearance; empty when the whole text converts.
QString unconvertibleCharacters(const QString &text);

} // namespace kv::text
