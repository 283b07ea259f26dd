#pragma once
// The tables at the head of an RTF document that its text refers to by number:
// fonts (\fonttbl) and colours (\colortbl). The reader feeds each table the
// control words and text of its group.

#include "RtfControlWords.h"

#include <QColor>
#include <QString>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kv::rtf {

struct FontEntry
{
    QString name;
    int codePage = 0; // 0: the document's code page
    int charset = -1;
};

// Entries "\fN\fcharsetM name;", each name in the code page of its own
// charset. An entry ends at its semicolon, at the next \fN or at the end of
// its group. The document's code page (\ansicpg) comes with each call, as it
// stands when the call comes.
class FontTable
{
public:
    // \fN begins an entry, \fcharsetN and \cpgN give its code page, \uN adds a
    // character to its name; other words do nothing.
    void word(Word word, int parameter, int ansiCodePage);
    // Bytes of the name; a semicolon ends the entry.
    void text(std::string_view bytes, int ansiCodePage);
    void endEntry(int ansiCodePage);

    // Null for a number the table has no entry for.
    const FontEntry *find(int number) const;

private:
    int entryCodePage(int ansiCodePage) const;
    void decodeName(int codePage, int ansiCodePage);

    std::map<int, FontEntry> m_fonts;
    int m_number = -1;
    FontEntry m_entry; // the entry being read
    std::string m_nameBytes;
    bool m_entryOpen = false;
};

// Entries "\redR\greenG\blueB;", an empty one for the automatic colour.
class ColorTable
{
public:
    // A table begins anew.
    void clear();
    // \redN, \greenN, \blueN; other words do nothing.
    void word(Word word, int parameter);
    // A semicolon ends an entry.
    void text(std::string_view bytes);

    // Invalid for index 0 (automatic) and for indexes past the table.
    QColor color(int index) const;

private:
    std::vector<QColor> m_colors;
    int m_red = -1, m_green = -1, m_blue = -1;
};

} // namespace kv::rtf
