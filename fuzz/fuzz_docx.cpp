// Feeds arbitrary bytes to the reader of Word documents. The first byte
// picks how the rest is given: as the bytes of a .docx file, as its main
// part packed into a ZIP archive here, or as its main part and its styles
// (split at the first zero byte), so that the XML parsers behind the
// container are reached too. Reading may fail but never crash, hang or grow
// without bound; the sink's calls always keep its contract (tables begin in
// an empty paragraph, cells inside rows, no paragraph ends inside text), and
// what was read serves as a ticket template and as a document.
#include "core/output/TicketTemplate.h"
#include "platform/docx/DocxReader.h"
#include "platform/rtf/RtfPageSettings.h"
#include "platform/rtf/TextSink.h"
#include "platform/zip/ZipArchive.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

namespace {

// Aborts on a call the sink's contract does not allow.
class ContractSink : public kv::rtf::TextSink
{
public:
    void setBlockFormat(const QTextBlockFormat &) override { inText(); }
    void insertText(const QString &text, const QTextCharFormat &) override
    {
        inText();
        for (const QChar c : text)
            if (kv::rtf::endsParagraphInText(c.unicode()))
                std::abort();
        m_paragraphHasText = m_paragraphHasText || !text.isEmpty();
    }
    void insertBlock(const QTextBlockFormat &, const QTextCharFormat &) override
    {
        inText();
        m_paragraphHasText = false;
    }
    void beginTable(const QTextTableFormat &format) override
    {
        if (m_table || m_paragraphHasText || format.columnWidthConstraints().size() > 63)
            std::abort();
        m_table = true;
        m_row = m_cell = false;
    }
    void beginTableRow() override
    {
        if (!m_table)
            std::abort();
        m_row = true;
        m_cell = false;
    }
    void beginTableCell(const QTextTableCellFormat &) override
    {
        if (!m_row)
            std::abort();
        m_cell = true;
        m_paragraphHasText = false;
    }
    void endTable() override
    {
        if (!m_table)
            std::abort();
        m_table = m_row = m_cell = false;
        m_paragraphHasText = false;
    }
    bool inTable() const { return m_table; }

private:
    void inText() const
    {
        if (m_table && !m_cell)
            std::abort();
    }
    bool m_table = false, m_row = false, m_cell = false;
    bool m_paragraphHasText = false;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv); // fonts of the documents' formats
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString main = QStringLiteral("word/document.xml");
    QByteArray file;
    switch (data[0] % 3) {
    case 0:
        file = rest;
        break;
    case 1:
        file = kv::zip::makeArchive({{main, rest, {}}});
        break;
    default: {
        const qsizetype zero = rest.indexOf('\0');
        const QByteArray part = zero < 0 ? rest : rest.left(zero);
        const QByteArray styles = zero < 0 ? QByteArray() : rest.mid(zero + 1);
        file = kv::zip::makeArchive(
            {{main, part, {}}, {QStringLiteral("word/styles.xml"), styles, {}}});
        break;
    }
    }

    kv::docx::DocxReader reader;
    ContractSink contract;
    const bool ok = reader.read(file, contract);
    if (ok && contract.inTable())
        std::abort(); // every table read whole is ended
    if (!ok && reader.errorString().isEmpty())
        std::abort();
    // The page settings are keywords a saved RTF can take.
    const std::string settings = reader.pageSettings();
    if (settings.find_first_of("{}") != std::string::npos)
        std::abort();
    kv::rtf::pageGeometry(settings);

    using namespace kv::output;
    TicketTemplate::Builder lines;
    reader.read(file, lines);
    const TicketTemplate ticketTemplate = lines.take();
    TicketRow row;
    row.ticketText = "12";
    row.questionBody = "line 1\r\nline 2";
    QTextDocument output;
    QTextCursor end(&output);
    kv::rtf::CursorSink sink(end);
    for (std::string_view marker :
         {kTicketBegins, kGroupBegins, kQuestionBegins, kQuestionEnds, kGroupEnds, kTicketEnds})
        ticketTemplate.emitLines(marker, row, sink);

    QTextDocument document;
    QTextCursor cursor(&document);
    kv::rtf::CursorSink into(cursor);
    reader.read(file, into);
    return 0;
}
