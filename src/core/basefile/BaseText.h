#pragma once
// The text of a base file (*.txb): the group names, the questions and the
// last ticket set of a base, one record per line, in three sections closed
// by empty lines.
//
//   group line     the name; "   " (three spaces) for an empty name
//   question line  NGRUPPY ¤ full text
//   ticket line    NBILETA ¤ NVOPROSA ¤ NPOR ¤ NGRUPPY ¤ full text
//
// ¤ is the byte 0xA4; only the first one of a question line and the first
// four of a ticket line separate, the text may hold more. Inside a full text
// ¶ (0xB6) stands for one line break (CR LF). Written files are Windows-1251
// without a byte-order mark, CR LF after every line; read files may also be
// UTF-8 or UTF-16 with a byte-order mark, with CR LF, LF or CR line ends.
//
// Every record stays on one line. What the layout above cannot carry is
// written with the escape byte DLE (0x10), which the program itself never
// puts into a text:
//   DLE ¶    a ¶ that is part of a full text, not a line break
//   DLE r    a CR that is not followed by LF (in a group name: every CR)
//   DLE n    an LF that does not follow a CR (in a group name: every LF)
//   DLE DLE  the byte DLE itself
// A DLE followed by any other byte is an ordinary byte, so a file without
// these pairs reads exactly as it always did.

#include "BaseData.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::basefile {

inline constexpr char kFieldSeparator = '\xA4';
inline constexpr char kEscapeByte = '\x10';
// The whole line of a group whose name is empty.
inline constexpr std::string_view kEmptyGroupLine = "   ";

// The bytes of the base file for `base`. The running numbers of groups and
// questions are not written: the file order gives them.
std::string writeBaseText(const BaseData &base);

// The same made one record at a time: all groups first, then all questions,
// then all tickets. `expectedSize` is room taken at the start.
class BaseTextWriter
{
public:
    explicit BaseTextWriter(std::size_t expectedSize = 0) { m_out.reserve(expectedSize); }
    void addGroup(std::string_view name);
    void addQuestion(std::int64_t group, std::string_view fullText);
    void addTicket(std::int64_t ticket, std::int64_t position, std::int64_t question,
                   std::int64_t group, std::string_view fullText);
    // The whole text; the writer is empty afterwards.
    std::string finish();

private:
    void enterSection(int section);

    std::string m_out;
    int m_section = 0; // 0 groups, 1 questions, 2 tickets
};

// One field of a line and back (see the escapes above).
std::string encodeFullText(std::string_view fullText);
std::string decodeFullText(std::string_view field);
std::string encodeGroupName(std::string_view name);
std::string decodeGroupName(std::string_view line);
// The same into `out`, whose room is used again.
void decodeFullText(std::string_view field, std::string &out);
void decodeGroupName(std::string_view line, std::string &out);

// The bytes of a file as Windows-1251 text: a UTF-8 or UTF-16 (LE, BE) file
// with its byte-order mark is converted (a character that Windows-1251 has
// not becomes '?'), any other file is taken as it is.
std::string decodeBaseFileBytes(std::string_view bytes);

// Reads the text of a whole base file. Either every line is taken apart and
// data() holds the base, or read() returns false, data() is empty and
// errorString() tells which line could not be read and why. Groups are
// numbered 1, 2, 3 ... and questions 1, 2, 3 ... in file order; the numbers
// of question and ticket lines are kept as written.
class BaseTextReader
{
public:
    // What a reading hands the records to, in file order, each field as
    // the line holds it (decodeGroupName and decodeFullText give the text).
    class Sink
    {
    public:
        virtual ~Sink() = default;
        virtual void group(std::string_view line) = 0;
        virtual void question(std::int64_t group, std::string_view field) = 0;
        virtual void ticket(const std::array<std::int64_t, 4> &numbers, std::string_view field) = 0;
    };

    bool read(std::string_view fileBytes);
    // The same handing the records to `sink` instead of data(); a failed
    // reading may have handed it the lines before the one that failed.
    // `checked`: the bytes passed check() already, so the search of the
    // whole file for bytes that no text holds is not done again.
    bool read(std::string_view fileBytes, Sink &sink, bool checked = false);
    // Only checks that every line can be read.
    bool check(std::string_view fileBytes);

    const BaseData &data() const { return m_data; }
    BaseData takeData() { return std::move(m_data); }
    // 1-based number of the line that stopped the reading; 0 after success.
    int errorLine() const { return m_errorLine; }
    // "строка 12: нет разделителя"
    const QString &errorString() const { return m_errorString; }

private:
    bool fail(int line, const QString &why);

    BaseData m_data;
    int m_errorLine = 0;
    QString m_errorString;
};

} // namespace kv::basefile
