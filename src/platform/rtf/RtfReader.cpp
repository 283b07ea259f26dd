#include "RtfReader.h"

#include "CodePages.h"
#include "ParagraphKeeps.h"
#include "RtfControlWords.h"
#include "RtfTables.h"
#include "RtfTokenizer.h"
#include "TableRows.h"
#include "TextSink.h"
#include "platform/text/SafeFile.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kv::rtf {
namespace {

constexpr int kDefaultHalfPoints = 24;
constexpr int kMaxUnicodeSkip = 64;
constexpr char16_t kReplacement = 0xFFFD;
// Lengths of tables beyond a page of 22 inches are cut to it.
constexpr int kMaxTableTwips = 31680;
// The cells of all tables of a document; past them, cells are paragraphs.
// Each row holds as many cells as the widest row before it, so a short input
// could otherwise ask for millions.
constexpr std::size_t kMaxTableCells = 100000;
// A border word without a width: half a point, as word processors draw it.
constexpr int kDefaultBorderTwips = 10;

// What the text of a group is: the document's body, one of the tables the
// body refers to, the information group or its title, or a destination whose
// content is no text (the stylesheet among them), which is skipped whole.
enum class Destination { Body, FontTable, ColorTable, Info, Title, Skip };

struct CharState
{
    int font = -1; // -1: the document's default font
    int halfPoints = kDefaultHalfPoints;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int foreColor = 0;
    int backColor = 0;
    int vertical = 0; // -1 subscript, 1 superscript
    bool operator==(const CharState &) const = default;
};

struct ParaState
{
    Qt::Alignment alignment = Qt::AlignLeft;
    int leftTwips = 0;
    int firstTwips = 0;
    int rightTwips = 0;
    int beforeTwips = 0;
    int afterTwips = 0;
    bool inTable = false;
    bool pageBreakBefore = false;
    bool keepWithNext = false;
    bool keepLinesTogether = false;
    bool operator==(const ParaState &) const = default;
};

// A cell's edge as its row's definition gives it.
struct CellBorder
{
    QTextFrameFormat::BorderStyle style = QTextFrameFormat::BorderStyle_None;
    int widthTwips = -1; // -1: not given
};

// A cell of a row's definition: its edges and paddings (top, left, bottom,
// right; a padding of -1 not given) and its right end, from the left margin.
struct CellDefinition
{
    std::array<CellBorder, 4> borders;
    std::array<int, 4> padding = {-1, -1, -1, -1};
    int rightTwips = 0;
};

// A row's definition, from \trowd to the row's \cellx words; rows after it
// keep it until the next \trowd.
struct RowDefinition
{
    std::vector<CellDefinition> cells;
    int leftTwips = 0;
    int gapTwips = -1;   // half the space between cells; -1: not given
    int heightTwips = 0; // negative: exact, positive: at least
};

struct GroupState
{
    Destination destination = Destination::Body;
    CharState chr;
    ParaState para;
    int unicodeSkip = 1;
};

// A character format word of the body applied to `chr`; false for any other
// word.
bool applyCharacterWord(Word word, const Token &token, CharState &chr)
{
    const int param = token.parameter;
    const bool on = !token.hasParameter || param != 0;
    switch (word) {
    case Word::Plain:
        chr = CharState();
        return true;
    case Word::Bold:
        chr.bold = on;
        return true;
    case Word::Italic:
        chr.italic = on;
        return true;
    case Word::Underline:
        chr.underline = on;
        return true;
    case Word::UnderlineNone:
        chr.underline = false;
        return true;
    case Word::Strike:
        chr.strike = on;
        return true;
    case Word::Hidden:
        chr.hidden = on;
        return true;
    case Word::FontSize:
        chr.halfPoints =
            token.hasParameter && param > 0 ? std::min(param, 3276) : kDefaultHalfPoints;
        return true;
    case Word::Font:
        chr.font = param;
        return true;
    case Word::ForeColor:
        chr.foreColor = param;
        return true;
    case Word::BackColor:
    case Word::Highlight:
        chr.backColor = param;
        return true;
    case Word::Subscript:
        chr.vertical = on ? -1 : 0;
        return true;
    case Word::Superscript:
        chr.vertical = on ? 1 : 0;
        return true;
    case Word::NoSuperSub:
        chr.vertical = 0;
        return true;
    default:
        return false;
    }
}

// A paragraph format word of the body applied to `para`; false for any other
// word.
bool applyParagraphWord(Word word, const Token &token, ParaState &para)
{
    const int param = token.parameter;
    switch (word) {
    case Word::ParagraphDefault:
        para = ParaState();
        return true;
    case Word::AlignLeft:
        para.alignment = Qt::AlignLeft;
        return true;
    case Word::AlignCenter:
        para.alignment = Qt::AlignHCenter;
        return true;
    case Word::AlignRight:
        para.alignment = Qt::AlignRight;
        return true;
    case Word::AlignJustify:
        para.alignment = Qt::AlignJustify;
        return true;
    case Word::LeftIndent:
        para.leftTwips = param;
        return true;
    case Word::RightIndent:
        para.rightTwips = param;
        return true;
    case Word::FirstIndent:
        para.firstTwips = param;
        return true;
    case Word::SpaceBefore:
        para.beforeTwips = param;
        return true;
    case Word::SpaceAfter:
        para.afterTwips = param;
        return true;
    case Word::InTable:
        para.inTable = true;
        return true;
    case Word::PageBreakBefore:
        para.pageBreakBefore = !token.hasParameter || param != 0;
        return true;
    case Word::TableDepth:
        para.inTable = param > 0;
        return true;
    case Word::KeepWithNext:
        para.keepWithNext = !token.hasParameter || param != 0;
        return true;
    case Word::KeepLinesTogether:
        para.keepLinesTogether = !token.hasParameter || param != 0;
        return true;
    default:
        return false;
    }
}

// The character a word of the body stands for; 0 when it stands for none.
char16_t specialCharacter(Word word)
{
    switch (word) {
    case Word::Line:
        return QChar::LineSeparator;
    case Word::Tab:
        return u'\t';
    case Word::EmDash:
        return 0x2014;
    case Word::EnDash:
        return 0x2013;
    case Word::EmSpace:
        return 0x2003;
    case Word::EnSpace:
        return 0x2002;
    case Word::QmSpace:
        return 0x2005;
    case Word::Bullet:
        return 0x2022;
    case Word::LeftQuote:
        return 0x2018;
    case Word::RightQuote:
        return 0x2019;
    case Word::LeftDoubleQuote:
        return 0x201C;
    case Word::RightDoubleQuote:
        return 0x201D;
    case Word::ZeroWidthJoiner:
        return 0x200D;
    case Word::ZeroWidthNonJoiner:
        return 0x200C;
    case Word::LtrMark:
        return 0x200E;
    case Word::RtlMark:
        return 0x200F;
    default:
        return 0;
    }
}

// Builds the text through a sink: text runs with their character format,
// paragraph ends with the format of the paragraph they close.
class ParagraphOutput
{
public:
    explicit ParagraphOutput(TextSink &sink) : m_sink(sink) {}

    void text(const QString &text, const QTextCharFormat &format)
    {
        m_sink.insertText(text, format);
        m_blockHasText = true;
    }
    void paragraphEnd(const QTextBlockFormat &format, const QTextCharFormat &nextChar)
    {
        m_sink.setBlockFormat(format);
        m_sink.insertBlock(QTextBlockFormat(), nextChar);
        m_blockHasText = false;
    }
    void finish(const QTextBlockFormat &format) { m_sink.setBlockFormat(format); }
    bool blockHasText() const { return m_blockHasText; }

    void beginTable(const QTextTableFormat &format) { m_sink.beginTable(format); }
    void beginRow() { m_sink.beginTableRow(); }
    void beginCell(const QTextTableCellFormat &format)
    {
        m_sink.beginTableCell(format);
        m_blockHasText = false;
    }
    // The cell's last paragraph ends in `format`: the next cell, row or the
    // table's end follows.
    void cellEnd(const QTextBlockFormat &format)
    {
        m_sink.setBlockFormat(format);
        m_blockHasText = false;
    }
    // A paragraph more in a cell whose last paragraph has ended.
    void cellParagraph(const QTextCharFormat &nextChar)
    {
        m_sink.insertBlock(QTextBlockFormat(), nextChar);
        m_blockHasText = false;
    }
    void endTable()
    {
        m_sink.endTable();
        m_blockHasText = false;
    }

private:
    TextSink &m_sink;
    bool m_blockHasText = false;
};

// Reads the tokens group by group. Each group has a destination, inherited
// from the group around it until a word changes it, and each destination has
// its own handler for control words and text.
class Parser
{
public:
    Parser(std::string_view input, TextSink &sink, const RtfReadOptions &options)
        : m_tokens(input), m_out(sink), m_options(options)
    {
    }

    ReadError run();
    std::size_t errorPosition() const { return m_errorPosition; }
    bool repaired() const { return m_repaired; }
    // The document's title (trimmed), when the document had one.
    std::optional<QString> title() const
    {
        return m_title.isEmpty() ? std::nullopt : std::optional<QString>(m_title.trimmed());
    }

private:
    GroupState &state() { return m_stack.back(); }

    // Structure.
    bool readHeader();
    void noteAfterEnd(const Token &token);
    bool skipFallback(const Token &token);
    bool openGroup();
    void closeGroup();
    void handleSymbol(const Token &token);
    void handleWord(const Token &token);
    void handleText(std::string_view bytes);

    // Words that count in every destination but a skipped one.
    bool destinationWord(Word word, bool ignorable);
    bool settingWord(Word word, const Token &token);
    void enter(Destination destination);

    // The control words of each destination: the font table's, the
    // information group's, its title's and the body's (the colour table takes
    // its own; a skipped destination takes none).
    void fontTableWord(Word word, const Token &token);
    void infoWord(Word word);
    void titleWord(Word word, const Token &token);
    void bodyWord(Word word, const Token &token);
    void unicodeWord(const Token &token);
    void rowEnd();
    void pageBreak();
    void cellEnd();
    // Tables, when the options want them.
    bool tableWord(Word word, const Token &token);
    bool tablesOn() const { return m_options.tables && !m_tablesExhausted; }
    void placeParagraph(bool inTable);
    void beginRow();
    void nextCell();
    bool countCells(std::size_t cells);
    void closeTable();
    QTextTableFormat tableFormat() const;
    QTextTableCellFormat cellFormat(int index) const;

    // The text of the body and the title.
    const FontEntry *fontOf(const CharState &chr) const;
    int currentCodePage();
    void addBytes(std::string_view bytes);
    void addUnicode(int value);
    void addText(const QString &text);
    void addChar(char16_t ch) { addText(QString(QChar(ch))); }
    void flushBytes();
    void flushText();
    void flushSurrogate();
    void endParagraph();
    void finish();
    // The formats of states, made once for the states last used: the
    // formats of a document are few.
    const QTextCharFormat &charFormat(const CharState &chr);
    const QTextBlockFormat &blockFormat(const ParaState &para);
    QTextCharFormat makeCharFormat(const CharState &chr) const;
    QTextBlockFormat makeBlockFormat(const ParaState &para) const;
    // The font and colour tables or the default font change: the character
    // formats made so far may be stale.
    void tablesChanged() { m_charFormats.clear(); }
    // Layout units of the document per twip.
    double unitsPerTwip() const
    {
        return (m_options.unitsPerPoint > 0 ? m_options.unitsPerPoint : 1.0) / 20.0;
    }

    RtfTokenizer m_tokens;
    ParagraphOutput m_out;
    RtfReadOptions m_options;
    std::vector<GroupState> m_stack;
    std::size_t m_errorPosition = 0;
    bool m_repaired = false;
    bool m_rootClosed = false;
    QString m_title;

    // Document settings.
    int m_ansiCodePage = kCodePageAnsi;
    int m_defaultFont = 0; // font 0 unless \deff says otherwise
    FontTable m_fontTable;
    ColorTable m_colorTable;

    // Text waiting for output.
    int m_skip = 0;               // fallback characters still to skip after \uN
    bool m_ignorableNext = false; // \* was seen: the group is skipped unless known
    std::string m_bytes;          // 8-bit text not yet decoded
    int m_bytesCodePage = 0;
    char16_t m_highSurrogate = 0; // waiting for its low half
    QString m_text;               // decoded text not yet written
    CharState m_textState;        // the format of m_text
    static constexpr std::size_t kFormatCache = 8;
    std::vector<std::pair<CharState, QTextCharFormat>> m_charFormats;
    std::vector<std::pair<ParaState, QTextBlockFormat>> m_blockFormats;
    int m_pendingCells = 0;       // cell separators to write before the next text
    bool m_cellJustEnded = false; // a cell ended its paragraph, and nothing came since
    bool m_pageBreakNext = false;

    // The row definition being read and the cell in it whose \cellx is to
    // come; the edge the next border words give, -1 for none.
    RowDefinition m_rowDefinition;
    CellDefinition m_cellDefinition;
    int m_borderEdge = -1;
    // The table being written: whether one is open, a row of it, and whether
    // the row's current cell has ended (the next one begins with its text).
    bool m_tableOpen = false;
    bool m_rowOpen = false;
    bool m_cellPending = false;
    int m_cellIndex = 0;
    std::size_t m_columns = 0;
    std::size_t m_rows = 0;
    std::size_t m_tableCells = 0;
    bool m_tablesExhausted = false;
    // Where the current paragraph went once its first output came: into a
    // cell or outside any table.
    bool m_placed = false;
    bool m_placedInCell = false;
};

ReadError Parser::run()
{
    m_stack.emplace_back();
    if (!readHeader())
        return ReadError::NotRtf;
    for (;;) {
        const Token token = m_tokens.next();
        if (token.kind == TokenKind::End)
            break;
        noteAfterEnd(token);
        if (skipFallback(token))
            continue;
        switch (token.kind) {
        case TokenKind::GroupOpen:
            if (!openGroup()) {
                m_errorPosition = token.position;
                finish();
                return ReadError::TooDeep;
            }
            break;
        case TokenKind::GroupClose:
            closeGroup();
            break;
        case TokenKind::ControlWord:
            handleWord(token);
            break;
        case TokenKind::ControlSymbol:
            handleSymbol(token);
            break;
        case TokenKind::HexByte: {
            const char byte = char(token.parameter);
            handleText(std::string_view(&byte, 1));
            break;
        }
        case TokenKind::Text:
            handleText(token.text);
            break;
        case TokenKind::Binary:
        case TokenKind::End:
            break;
        }
    }
    if (!m_rootClosed)
        m_repaired = true; // cut off inside groups
    finish();
    return ReadError::None;
}

// The header must open the document: "{" and then "\rtf".
bool Parser::readHeader()
{
    const Token open = m_tokens.next();
    if (open.kind == TokenKind::End) {
        m_errorPosition = 0;
        return false;
    }
    if (open.kind != TokenKind::GroupOpen) {
        m_errorPosition = open.position;
        return false;
    }
    const Token word = m_tokens.next();
    if (word.kind != TokenKind::ControlWord || word.word != "rtf") {
        m_errorPosition = word.position;
        return false;
    }
    m_stack.push_back(m_stack.back());
    return true;
}

void Parser::noteAfterEnd(const Token &token)
{
    if (m_rootClosed &&
        (token.kind != TokenKind::Text ||
         token.text.find_first_not_of(std::string_view(" \0", 2)) != std::string_view::npos))
        m_repaired = true; // more than blanks after the end of the document
}

// The fallback characters of \uN: a text run counts byte by byte, every other
// token but a brace as one character. True when the token was one of them.
bool Parser::skipFallback(const Token &token)
{
    if (m_skip <= 0 || token.kind == TokenKind::GroupOpen || token.kind == TokenKind::GroupClose)
        return false;
    if (token.kind == TokenKind::Text) {
        const auto n = std::min<std::size_t>(std::size_t(m_skip), token.text.size());
        m_skip -= int(n);
        if (n < token.text.size())
            handleText(token.text.substr(n));
    } else {
        --m_skip;
    }
    return true;
}

// False when the group would be nested too deep.
bool Parser::openGroup()
{
    m_skip = 0;
    if (int(m_stack.size()) > RtfReader::kMaxGroupDepth)
        return false;
    flushBytes();
    m_stack.push_back(m_stack.back());
    return true;
}

void Parser::closeGroup()
{
    m_skip = 0;
    m_ignorableNext = false;
    flushBytes();
    if (state().destination == Destination::FontTable) {
        tablesChanged();
        m_fontTable.endEntry(m_ansiCodePage);
    }
    if (m_stack.size() <= 2) {
        // The document's own group closes here; a second time is a brace
        // without its group, and what follows is read as if it were still
        // inside the document.
        if (m_rootClosed)
            m_repaired = true;
        m_rootClosed = true;
        return;
    }
    m_stack.pop_back();
}

void Parser::handleSymbol(const Token &token)
{
    const char symbol = token.word.empty() ? 0 : token.word[0];
    if (symbol == '*') {
        m_ignorableNext = true;
        return;
    }
    if (state().destination == Destination::Skip)
        return;
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        handleText(token.word);
        break;
    case '~':
        addChar(0x00A0);
        break;
    case '-':
        addChar(0x00AD);
        break;
    case '_':
        addChar(0x2011);
        break;
    case '\t':
        addChar(u'\t');
        break;
    default:
        break;
    }
}

void Parser::handleWord(const Token &token)
{
    const Word word = lookupWord(token.word);
    const bool ignorable = std::exchange(m_ignorableNext, false);
    if (state().destination == Destination::Skip)
        return;
    if (state().destination != Destination::Body || word == Word::DefaultFont ||
        word == Word::FontTable || word == Word::ColorTable)
        tablesChanged();
    if (destinationWord(word, ignorable) || settingWord(word, token))
        return;
    switch (state().destination) {
    case Destination::Body:
        bodyWord(word, token);
        break;
    case Destination::FontTable:
        fontTableWord(word, token);
        break;
    case Destination::ColorTable:
        m_colorTable.word(word, token.parameter);
        break;
    case Destination::Info:
        infoWord(word);
        break;
    case Destination::Title:
        titleWord(word, token);
        break;
    case Destination::Skip:
        break;
    }
}

void Parser::handleText(std::string_view bytes)
{
    switch (state().destination) {
    case Destination::Skip:
    case Destination::Info:
        return;
    case Destination::FontTable:
        tablesChanged();
        m_fontTable.text(bytes, m_ansiCodePage);
        return;
    case Destination::ColorTable:
        tablesChanged();
        m_colorTable.text(bytes);
        return;
    case Destination::Body:
    case Destination::Title:
        addBytes(bytes);
        return;
    }
}

// A word that gives its group a destination. After \* the group of a word we
// do not read as a destination is skipped. True when the word was handled.
bool Parser::destinationWord(Word word, bool ignorable)
{
    if (ignorable && word != Word::FontTable && word != Word::ColorTable) {
        enter(Destination::Skip);
        return true;
    }
    switch (word) {
    case Word::SkipDestination:
        enter(Destination::Skip);
        return true;
    case Word::FontTable:
        enter(Destination::FontTable);
        return true;
    case Word::Info:
        enter(Destination::Info);
        return true;
    case Word::ListNumberText:
        if (!m_options.listNumbers)
            enter(Destination::Skip);
        return true;
    case Word::ColorTable:
        enter(Destination::ColorTable);
        m_colorTable.clear();
        return true;
    default:
        return false;
    }
}

// A setting of the document or of the group. True when the word was one.
bool Parser::settingWord(Word word, const Token &token)
{
    const int param = token.parameter;
    switch (word) {
    case Word::Ansi:
        m_ansiCodePage = kCodePageAnsi;
        return true;
    case Word::Mac:
        m_ansiCodePage = 10000;
        return true;
    case Word::Pc:
        m_ansiCodePage = 437;
        return true;
    case Word::Pca:
        m_ansiCodePage = 850;
        return true;
    case Word::AnsiCodePage:
        if (token.hasParameter && param > 0)
            m_ansiCodePage = param;
        return true;
    case Word::DefaultFont:
        m_defaultFont = param;
        return true;
    case Word::UnicodeSkip:
        state().unicodeSkip = std::clamp(param, 0, kMaxUnicodeSkip);
        return true;
    default:
        return false;
    }
}

void Parser::enter(Destination destination)
{
    flushBytes();
    state().destination = destination;
}

void Parser::fontTableWord(Word word, const Token &token)
{
    m_fontTable.word(word, token.parameter, m_ansiCodePage);
    if (word == Word::Unicode)
        m_skip = state().unicodeSkip;
}

void Parser::infoWord(Word word)
{
    if (word == Word::Title)
        enter(Destination::Title);
}

void Parser::titleWord(Word word, const Token &token)
{
    if (word == Word::Unicode)
        unicodeWord(token);
}

void Parser::bodyWord(Word word, const Token &token)
{
    if (const char16_t ch = specialCharacter(word)) {
        addChar(ch);
        return;
    }
    if (applyParagraphWord(word, token, state().para) || tableWord(word, token))
        return;
    CharState chr = state().chr;
    if (applyCharacterWord(word, token, chr)) {
        flushBytes(); // in the format it came in
        state().chr = chr;
        return;
    }
    switch (word) {
    case Word::Unicode:
        unicodeWord(token);
        break;
    case Word::Par:
    case Word::Sect:
        endParagraph();
        break;
    case Word::Row:
        rowEnd();
        break;
    case Word::NestRow:
        // A nested table's row: its cells were paragraphs of the cell
        // around it.
        if (tablesOn()) {
            if (!m_text.isEmpty() || !m_bytes.empty() || m_out.blockHasText())
                endParagraph();
        } else {
            rowEnd();
        }
        break;
    case Word::Page:
        pageBreak();
        break;
    case Word::Cell:
        cellEnd();
        break;
    case Word::NestCell:
        if (tablesOn())
            endParagraph();
        else
            cellEnd();
        break;
    default:
        break;
    }
}

void Parser::unicodeWord(const Token &token)
{
    addUnicode(token.parameter);
    m_skip = state().unicodeSkip;
}

void Parser::rowEnd()
{
    if (tablesOn()) {
        flushBytes();
        flushSurrogate();
        const bool text = !m_text.isEmpty();
        if (m_rowOpen ? !m_cellPending || text : text && !m_placed)
            cellEnd(); // text before \row without its \cell: the row's last cell
        else if (m_placed && !m_placedInCell)
            endParagraph();
        m_rowOpen = false;
        m_cellPending = false;
        return;
    }
    // With cells as paragraphs the last cell has ended the row's text.
    if (!(m_options.cellsAsParagraphs && m_cellJustEnded && !m_out.blockHasText() &&
          m_text.isEmpty() && m_bytes.empty()))
        endParagraph();
}

void Parser::pageBreak()
{
    flushBytes();
    flushText();
    if (m_out.blockHasText())
        endParagraph();
    m_pageBreakNext = true;
}

void Parser::cellEnd()
{
    if (tablesOn()) {
        flushBytes();
        flushSurrogate();
        placeParagraph(true);
        if (m_placedInCell) {
            flushText();
            ParaState para = state().para;
            para.pageBreakBefore = para.pageBreakBefore || m_pageBreakNext;
            m_pageBreakNext = false;
            m_out.cellEnd(blockFormat(para));
            m_placed = false;
            m_cellPending = true;
            return;
        }
        // The document's cells ran out: this one is a paragraph.
    }
    if (m_options.cellsAsParagraphs || m_options.tables) {
        endParagraph();
        m_cellJustEnded = true;
        return;
    }
    flushBytes();
    ++m_pendingCells;
}

const FontEntry *Parser::fontOf(const CharState &chr) const
{
    return m_fontTable.find(chr.font < 0 ? m_defaultFont : chr.font);
}

int Parser::currentCodePage()
{
    const FontEntry *font = fontOf(state().chr);
    if (font && font->codePage != 0)
        return font->codePage;
    return m_ansiCodePage;
}

void Parser::addBytes(std::string_view bytes)
{
    if (bytes.empty())
        return;
    const int codePage = currentCodePage();
    if (!m_bytes.empty() && codePage != m_bytesCodePage)
        flushBytes();
    m_bytesCodePage = codePage;
    m_bytes.append(bytes);
    // Single-byte code pages need no run to decode; keep runs short.
    if (!isMultiByteCodePage(codePage) || m_bytes.size() > 4096)
        flushBytes();
}

void Parser::flushBytes()
{
    if (m_bytes.empty())
        return;
    const QString text = decodeBytes(m_bytesCodePage, m_bytes);
    m_bytes.clear();
    addText(text);
}

void Parser::flushSurrogate()
{
    if (m_highSurrogate) {
        m_highSurrogate = 0;
        m_text.append(QChar(kReplacement));
    }
}

void Parser::addUnicode(int value)
{
    flushBytes();
    if (value < 0)
        value += 65536;
    if (value < 0 || value > 0xFFFF) {
        addChar(kReplacement);
        return;
    }
    const auto ch = char16_t(value);
    if (QChar::isHighSurrogate(ch)) {
        if (state().chr.hidden)
            return;
        if (m_textState != state().chr)
            flushText();
        flushSurrogate();
        m_highSurrogate = ch;
        return;
    }
    if (QChar::isLowSurrogate(ch)) {
        if (m_highSurrogate) {
            if (m_textState != state().chr)
                flushText();
            const QChar pair[2] = {QChar(m_highSurrogate), QChar(ch)};
            m_highSurrogate = 0;
            addText(QString(pair, 2));
            return;
        }
        addChar(kReplacement);
        return;
    }
    addChar(ch);
}

void Parser::addText(const QString &text)
{
    const Destination destination = state().destination;
    if (state().chr.hidden ||
        (destination != Destination::Body && destination != Destination::Title))
        return;
    // Control characters are not content; line and paragraph breaks come
    // only from control words. The object mark (\u-4) is no text: in the
    // document it would stand for an embedded object that is not there, and
    // be lost on writing.
    const auto dropped = [](char16_t u) {
        return (u < 0x20 && u != u'\t') || u == 0x7F || u == 0x2029;
    };
    const auto changed = [&](QChar c) { return dropped(c.unicode()) || c.unicode() == 0xFFFC; };
    QString clean = text; // mostly there is nothing to take out
    if (std::any_of(text.begin(), text.end(), changed)) {
        clean = QString();
        clean.reserve(text.size());
        for (QChar c : text) {
            if (dropped(c.unicode()))
                continue;
            clean.append(c.unicode() == 0xFFFC ? QChar(kReplacement) : c);
        }
    }
    if (clean.isEmpty())
        return;
    if (destination == Destination::Title) {
        if (m_title.size() < 1024)
            m_title.append(clean);
        return;
    }
    if (m_textState != state().chr) {
        flushSurrogate();
        flushText();
        m_textState = state().chr;
    }
    flushSurrogate();
    if (m_pendingCells > 0) {
        m_text.append(QString(m_pendingCells, QChar(u'\t')));
        m_pendingCells = 0;
    }
    m_text.append(clean);
    m_cellJustEnded = false;
}

void Parser::flushText()
{
    if (m_text.isEmpty())
        return;
    placeParagraph(state().para.inTable);
    m_out.text(m_text, charFormat(m_textState));
    m_text.clear();
}

void Parser::endParagraph()
{
    flushBytes();
    flushSurrogate();
    placeParagraph(state().para.inTable);
    flushText();
    m_pendingCells = 0;
    ParaState para = state().para;
    para.pageBreakBefore = para.pageBreakBefore || m_pageBreakNext;
    m_pageBreakNext = false;
    m_out.paragraphEnd(blockFormat(para), charFormat(state().chr));
    m_placed = false;
}

void Parser::finish()
{
    flushBytes();
    flushSurrogate();
    flushText();
    if (m_tableOpen) {
        if (m_placed && m_placedInCell)
            m_out.cellEnd(blockFormat(m_stack.back().para));
        closeTable();
    }
    ParaState para = m_stack.back().para;
    para.pageBreakBefore = para.pageBreakBefore || m_pageBreakNext;
    m_out.finish(blockFormat(para));
}

// The words of a row's definition. True when the word was one.
bool Parser::tableWord(Word word, const Token &token)
{
    const int param = std::clamp(token.parameter, -kMaxTableTwips, kMaxTableTwips);
    const auto style = [this](QTextFrameFormat::BorderStyle s) {
        if (m_borderEdge >= 0)
            m_cellDefinition.borders[std::size_t(m_borderEdge)].style = s;
    };
    switch (word) {
    case Word::RowDefaults:
        m_rowDefinition = RowDefinition();
        m_cellDefinition = CellDefinition();
        m_borderEdge = -1;
        return true;
    case Word::RowHeight:
        m_rowDefinition.heightTwips = param;
        return true;
    case Word::RowGap:
        m_rowDefinition.gapTwips = std::max(param, 0);
        return true;
    case Word::RowLeft:
        m_rowDefinition.leftTwips = param;
        return true;
    case Word::RowHeader:
        return true;
    case Word::CellRight:
        m_cellDefinition.rightTwips = param;
        if (m_rowDefinition.cells.size() < std::size_t(kMaxTableColumns))
            m_rowDefinition.cells.push_back(m_cellDefinition);
        m_cellDefinition = CellDefinition();
        m_borderEdge = -1;
        return true;
    case Word::CellBorderTop:
    case Word::CellBorderLeft:
    case Word::CellBorderBottom:
    case Word::CellBorderRight:
        m_borderEdge = int(word) - int(Word::CellBorderTop);
        m_cellDefinition.borders[std::size_t(m_borderEdge)] = CellBorder();
        return true;
    case Word::OtherBorder:
        m_borderEdge = -1;
        return true;
    case Word::CellPadTop:
    case Word::CellPadLeft:
    case Word::CellPadBottom:
    case Word::CellPadRight:
        m_cellDefinition.padding[std::size_t(int(word) - int(Word::CellPadTop))] =
            std::clamp(param, 0, kMaxTableTwips);
        return true;
    case Word::BorderSingle:
        style(QTextFrameFormat::BorderStyle_Solid);
        return true;
    case Word::BorderDash:
        style(QTextFrameFormat::BorderStyle_Dashed);
        return true;
    case Word::BorderDot:
        style(QTextFrameFormat::BorderStyle_Dotted);
        return true;
    case Word::BorderDouble:
        style(QTextFrameFormat::BorderStyle_Double);
        return true;
    case Word::BorderNone:
        style(QTextFrameFormat::BorderStyle_None);
        return true;
    case Word::BorderWidth:
        if (m_borderEdge >= 0)
            m_cellDefinition.borders[std::size_t(m_borderEdge)].widthTwips =
                std::clamp(param, 0, 255);
        return true;
    default:
        return false;
    }
}

// Before the first output of the current paragraph: puts the sink into a cell
// of a table (beginning the table, its row or the cell as needed) or outside
// any table (ending the one that was open). A paragraph stays where it began,
// unless text outside a table is ended by a cell: it is then a paragraph of
// its own before the table.
void Parser::placeParagraph(bool inTable)
{
    if (!tablesOn())
        return;
    if (m_placed) {
        if (!inTable || m_placedInCell)
            return;
        m_out.paragraphEnd(blockFormat(state().para), charFormat(state().chr));
    }
    m_placed = true;
    m_placedInCell = false;
    if (!inTable) {
        closeTable();
        return;
    }
    if (!m_rowOpen)
        beginRow();
    else if (m_cellPending)
        nextCell();
    m_placedInCell = m_rowOpen;
}

void Parser::beginRow()
{
    if (!m_tableOpen) {
        m_out.beginTable(tableFormat());
        m_tableOpen = true;
        m_columns = 1;
        m_rows = 0;
    }
    // A row has a cell for each of the table's columns.
    if (!countCells(m_columns))
        return;
    m_out.beginRow();
    ++m_rows;
    m_rowOpen = true;
    m_cellPending = false;
    m_cellIndex = 0;
    m_out.beginCell(cellFormat(0));
}

void Parser::nextCell()
{
    m_cellPending = false;
    if (m_cellIndex + 1 >= kMaxTableColumns) {
        // Past the last column: a paragraph more in the last cell.
        m_out.cellParagraph(charFormat(state().chr));
        return;
    }
    ++m_cellIndex;
    if (std::size_t(m_cellIndex) >= m_columns) {
        // A new column: a cell in every row so far.
        if (!countCells(m_rows))
            return;
        m_columns = std::size_t(m_cellIndex) + 1;
    }
    m_out.beginCell(cellFormat(m_cellIndex));
}

// Counts `cells` more cells; when the document has had too many, its tables
// end here and the rest of their cells are paragraphs.
bool Parser::countCells(std::size_t cells)
{
    m_tableCells += cells;
    if (m_tableCells <= kMaxTableCells)
        return true;
    closeTable();
    m_tablesExhausted = true;
    return false;
}

void Parser::closeTable()
{
    if (!m_tableOpen)
        return;
    m_out.endTable();
    m_tableOpen = false;
    m_rowOpen = false;
    m_cellPending = false;
}

// The table as the definition of its first row gives it: a fixed width for
// each cell.
QTextTableFormat Parser::tableFormat() const
{
    QTextTableFormat format = wordProcessorTableFormat();
    QList<QTextLength> widths;
    int left = m_rowDefinition.leftTwips;
    for (const CellDefinition &cell : m_rowDefinition.cells) {
        const int width = std::clamp(cell.rightTwips - left, 1, kMaxTableTwips);
        widths.append(QTextLength(QTextLength::FixedLength, width * unitsPerTwip()));
        left = cell.rightTwips;
    }
    format.setColumnWidthConstraints(widths);
    return format;
}

// Cell `index` of the current row as the row's definition gives it: its
// borders, its padding and the row's exact height.
QTextTableCellFormat Parser::cellFormat(int index) const
{
    QTextTableCellFormat format;
    const CellDefinition none;
    const CellDefinition &cell = std::size_t(index) < m_rowDefinition.cells.size()
                                     ? m_rowDefinition.cells[std::size_t(index)]
                                     : none;
    for (std::size_t edge = 0; edge < 4; ++edge) {
        const CellBorder &border = cell.borders[edge];
        const bool drawn =
            border.style != QTextFrameFormat::BorderStyle_None && border.widthTwips != 0;
        const double width =
            drawn
                ? (border.widthTwips < 0 ? kDefaultBorderTwips : border.widthTwips) * unitsPerTwip()
                : 0.0;
        const auto style = drawn ? border.style : QTextFrameFormat::BorderStyle_None;
        const QBrush brush(Qt::black);
        switch (edge) {
        case 0:
            format.setTopBorder(width);
            format.setTopBorderStyle(style);
            format.setTopBorderBrush(brush);
            break;
        case 1:
            format.setLeftBorder(width);
            format.setLeftBorderStyle(style);
            format.setLeftBorderBrush(brush);
            break;
        case 2:
            format.setBottomBorder(width);
            format.setBottomBorderStyle(style);
            format.setBottomBorderBrush(brush);
            break;
        default:
            format.setRightBorder(width);
            format.setRightBorderStyle(style);
            format.setRightBorderBrush(brush);
            break;
        }
    }
    // The cell's own padding, or the row's space between cells.
    const int gap = m_rowDefinition.gapTwips;
    const auto padding = [&](std::size_t edge, int otherwise) {
        const int twips = cell.padding[edge] >= 0 ? cell.padding[edge] : otherwise;
        return twips >= 0 ? std::optional<double>(twips * unitsPerTwip()) : std::nullopt;
    };
    if (const auto top = padding(0, -1))
        format.setTopPadding(*top);
    if (const auto left = padding(1, gap))
        format.setLeftPadding(*left);
    if (const auto bottom = padding(2, -1))
        format.setBottomPadding(*bottom);
    if (const auto right = padding(3, gap))
        format.setRightPadding(*right);
    if (m_rowDefinition.heightTwips < 0)
        format.setProperty(kFixedRowHeightProperty, -m_rowDefinition.heightTwips * unitsPerTwip());
    return format;
}

// The format of `state` from `cache`, made by `make` when it is not there;
// the oldest entry gives way.
template <class State, class Format, class Make>
const Format &cachedFormat(std::vector<std::pair<State, Format>> &cache, std::size_t size,
                           const State &state, Make &&make)
{
    for (const auto &entry : cache)
        if (entry.first == state)
            return entry.second;
    if (cache.size() >= size)
        cache.erase(cache.begin());
    cache.emplace_back(state, make(state));
    return cache.back().second;
}

const QTextCharFormat &Parser::charFormat(const CharState &chr)
{
    return cachedFormat(m_charFormats, kFormatCache, chr,
                        [this](const CharState &c) { return makeCharFormat(c); });
}

const QTextBlockFormat &Parser::blockFormat(const ParaState &para)
{
    return cachedFormat(m_blockFormats, kFormatCache, para,
                        [this](const ParaState &p) { return makeBlockFormat(p); });
}

QTextCharFormat Parser::makeCharFormat(const CharState &chr) const
{
    QTextCharFormat f;
    if (const FontEntry *font = fontOf(chr); font && !font->name.isEmpty())
        f.setFontFamilies({font->name});
    f.setFontPointSize(chr.halfPoints / 2.0);
    if (chr.bold)
        f.setFontWeight(QFont::Bold);
    if (chr.italic)
        f.setFontItalic(true);
    if (chr.underline)
        f.setFontUnderline(true);
    if (chr.strike)
        f.setFontStrikeOut(true);
    if (chr.vertical != 0)
        f.setVerticalAlignment(chr.vertical > 0 ? QTextCharFormat::AlignSuperScript
                                                : QTextCharFormat::AlignSubScript);
    if (const QColor fg = m_colorTable.color(chr.foreColor); fg.isValid())
        f.setForeground(fg);
    if (const QColor bg = m_colorTable.color(chr.backColor); bg.isValid())
        f.setBackground(bg);
    return f;
}

QTextBlockFormat Parser::makeBlockFormat(const ParaState &para) const
{
    QTextBlockFormat f;
    if (para.alignment != Qt::AlignLeft)
        f.setAlignment(para.alignment);
    // Twips to layout units.
    if (para.leftTwips)
        f.setLeftMargin(para.leftTwips * unitsPerTwip());
    if (para.firstTwips)
        f.setTextIndent(para.firstTwips * unitsPerTwip());
    if (para.rightTwips)
        f.setRightMargin(para.rightTwips * unitsPerTwip());
    if (para.beforeTwips)
        f.setTopMargin(para.beforeTwips * unitsPerTwip());
    if (para.afterTwips)
        f.setBottomMargin(para.afterTwips * unitsPerTwip());
    if (para.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (para.keepWithNext)
        f.setProperty(kKeepWithNextProperty, true);
    if (para.keepLinesTogether)
        f.setProperty(kKeepLinesTogetherProperty, true);
    return f;
}

QString describe(ReadError error, std::size_t position, const QString &fileName)
{
    const QString where =
        fileName.isEmpty() ? QString() : QStringLiteral("Файл «%1»: ").arg(fileName);
    switch (error) {
    case ReadError::None:
        return {};
    case ReadError::FileError:
        return QStringLiteral("Не удалось прочитать файл «%1».").arg(fileName);
    case ReadError::NotRtf:
        return where + QStringLiteral("это не документ RTF (байт %1).").arg(position);
    case ReadError::TooDeep:
        return where +
               QStringLiteral("слишком глубокая вложенность групп RTF (байт %1).").arg(position);
    }
    return {};
}

} // namespace

bool RtfReader::run(QByteArrayView rtf, TextSink &sink, const QString &fileName,
                    QTextDocument *titled)
{
    m_error = ReadError::None;
    m_errorPosition = 0;
    m_errorString.clear();
    m_repaired = false;
    // A byte-order mark or blanks before the header are tolerated.
    std::string_view input(rtf.data(), std::size_t(rtf.size()));
    std::size_t offset = 0;
    if (input.substr(0, 3) == "\xEF\xBB\xBF")
        offset = 3;
    while (offset < input.size() && static_cast<unsigned char>(input[offset]) <= ' ')
        ++offset;
    Parser parser(input.substr(offset), sink, m_options);
    m_error = parser.run();
    m_repaired = parser.repaired();
    if (titled)
        if (const auto title = parser.title())
            titled->setMetaInformation(QTextDocument::DocumentTitle, *title);
    if (m_error != ReadError::None) {
        m_errorPosition = parser.errorPosition() + offset;
        m_errorString = describe(m_error, m_errorPosition, fileName);
        return false;
    }
    return true;
}

bool RtfReader::runInto(QByteArrayView rtf, QTextDocument *document, const QString &fileName)
{
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    QTextCursor cursor(document);
    // One edit: the blocks are not laid out one by one as they come.
    cursor.beginEditBlock();
    CursorSink sink(cursor);
    const bool ok = run(rtf, sink, fileName, document);
    cursor.endEditBlock();
    document->setUndoRedoEnabled(undo);
    return ok;
}

bool RtfReader::read(QByteArrayView rtf, QTextDocument *document)
{
    return runInto(rtf, document, {});
}

bool RtfReader::read(QByteArrayView rtf, TextSink &sink)
{
    return run(rtf, sink, {}, nullptr);
}

bool RtfReader::insert(QByteArrayView rtf, QTextCursor &cursor)
{
    // The inserted text does not rename the document it goes into.
    cursor.beginEditBlock();
    CursorSink sink(cursor);
    const bool ok = run(rtf, sink, {}, nullptr);
    cursor.endEditBlock();
    return ok;
}

bool RtfReader::readFileBytes(const QString &path, std::string &bytes)
{
    QString why;
    if (kv::text::readRegularFile(path, bytes, &why))
        return true;
    m_error = ReadError::FileError;
    m_errorPosition = 0;
    m_errorString = describe(m_error, 0, QFileInfo(path).fileName());
    m_errorString.chop(1); // the full stop; the reason follows
    m_errorString += QStringLiteral(": ") + why + QLatin1Char('.');
    m_repaired = false;
    return false;
}

bool RtfReader::readFile(const QString &path, QTextDocument *document)
{
    std::string data;
    if (!readFileBytes(path, data))
        return false;
    return runInto(QByteArrayView(data.data(), qsizetype(data.size())), document,
                   QFileInfo(path).fileName());
}

bool RtfReader::readFile(const QString &path, TextSink &sink, std::string *bytes)
{
    std::string data;
    if (!readFileBytes(path, data))
        return false;
    const bool ok = run(QByteArrayView(data.data(), qsizetype(data.size())), sink,
                        QFileInfo(path).fileName(), nullptr);
    if (bytes)
        *bytes = std::move(data);
    return ok;
}

} // namespace kv::rtf
