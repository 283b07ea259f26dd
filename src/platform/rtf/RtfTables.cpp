#include "RtfTables.h"

#include "CodePages.h"

#include <algorithm>

namespace kv::rtf {

// \f ends any entry still open, so an entry that lacks its semicolon is still kept.
void FontTable::word(Word word, int parameter, int ansiCodePage)
{
    switch (word) {
    case Word::Font:
        endEntry(ansiCodePage);
        m_number = parameter;
        m_entryOpen = true;
        break;
    case Word::FontCharset:
        m_entry.charset = parameter;
        break;
    case Word::FontCodePage:
        m_entry.codePage = parameter;
        break;
    case Word::Unicode:
        if (m_entryOpen) {
            decodeName(entryCodePage(ansiCodePage), ansiCodePage);
            m_entry.name.append(QChar(char16_t(parameter)));
        }
        break;
    default:
        break;
    }
}

void FontTable::text(std::string_view bytes, int ansiCodePage)
{
    if (!m_entryOpen)
        return;
    // A single text call can close an entry at its semicolon. Bytes after the semicolon are still
    // gathered but belong to no open entry until the next \f.
    for (char c : bytes) {
        if (c == ';') {
            endEntry(ansiCodePage);
            continue;
        }
        // Bounded: a font name never needs more.
        if (m_nameBytes.size() < 256)
            m_nameBytes.push_back(c);
    }
}

void FontTable::endEntry(int ansiCodePage)
{
    if (!m_entryOpen)
        return;
    const int codePage = entryCodePage(ansiCodePage);
    decodeName(codePage, ansiCodePage);
    m_entry.codePage = codePage;
    m_entry.name = m_entry.name.trimmed();
    // A later entry with the same number replaces the earlier one.
    m_fonts[m_number] = m_entry;
    m_entry = FontEntry();
    m_entryOpen = false;
}

const FontEntry *FontTable::find(int number) const
{
    const auto it = m_fonts.find(number);
    return it != m_fonts.end() ? &it->second : nullptr;
}

// An explicit \cpg wins; otherwise the charset decides. For example, \fcharset77 in a document
// with \ansicpg10007 gives 10007, while with \ansicpg1251 it keeps its charset's page.
int FontTable::entryCodePage(int ansiCodePage) const
{
    int codePage = m_entry.codePage;
    if (codePage == 0)
        codePage = codePageOfCharset(m_entry.charset);
    if (m_entry.charset == 77 && ansiCodePage >= 10000)
        codePage = ansiCodePage; // a Mac charset follows the document's Mac code page
    return codePage;
}

// The name's bytes read so far join its text.
void FontTable::decodeName(int codePage, int ansiCodePage)
{
    // Code page 0 falls back to the document's, so an entry with no usable code page still decodes
    // its name.
    m_entry.name += decodeBytes(codePage ? codePage : ansiCodePage, m_nameBytes);
    m_nameBytes.clear();
}

void ColorTable::clear()
{
    m_colors.clear();
    m_red = m_green = m_blue = -1;
}

void ColorTable::word(Word word, int parameter)
{
    // Out-of-range values clamp, e.g. \red300 gives 255 and \green-5 gives 0.
    const int value = std::clamp(parameter, 0, 255);
    if (word == Word::Red)
        m_red = value;
    else if (word == Word::Green)
        m_green = value;
    else if (word == Word::Blue)
        m_blue = value;
}

void ColorTable::text(std::string_view bytes)
{
    for (char c : bytes) {
        if (c != ';')
            continue;
        // -1 marks a channel not given. A colour with any channel given reads its missing ones as
        // 0, e.g. "\red255;" gives (255, 0, 0).
        if (m_red < 0 && m_green < 0 && m_blue < 0)
            m_colors.emplace_back(); // "auto"
        else
            m_colors.emplace_back(std::max(m_red, 0), std::max(m_green, 0), std::max(m_blue, 0));
        m_red = m_green = m_blue = -1;
        // The table never grows past 4096 entries; each entry past that is removed as soon as it
        // is added.
        if (m_colors.size() > 4096)
            m_colors.pop_back();
    }
}

QColor ColorTable::color(int index) const
{
    // Index 0, negative indexes and indexes at or past the size give an invalid QColor.
    return index > 0 && std::size_t(index) < m_colors.size() ? m_colors[std::size_t(index)]
                                                             : QColor();
}

} // namespace kv::rtf
