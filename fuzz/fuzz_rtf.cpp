// Feeds arbitrary bytes to the RTF reader, with and without tables, then
// writes what it read and reads that again: neither direction may crash, hang
// or grow without bound, and the writer's output must always be readable.
// Written as it is read, without a document, the RTF must be the same bytes.
// What was read also serves as a ticket template: every marker's lines are
// filled and emitted, into a document and as RTF, to the same bytes.
#include "core/output/TicketTemplate.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

// Reads `input` with `options`, writes it, reads that again and writes it
// as it reads: the text must survive, and both writers give the same bytes.
void readWriteRead(QByteArrayView input, const kv::rtf::RtfReadOptions &options)
{
    QTextDocument document;
    kv::rtf::RtfReader reader(options);
    reader.read(input, &document);
    const QByteArray rtf = kv::rtf::writeRtf(document);
    QTextDocument again;
    if (!reader.read(rtf, &again) || again.toRawText() != document.toRawText())
        std::abort();
    kv::rtf::RtfStreamWriter streamed(document.defaultFont());
    reader.read(input, streamed);
    const kv::rtf::RtfStreamWriter::Parts parts = streamed.finish();
    if (parts.head + parts.body + parts.tail != rtf)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    kv::rtf::RtfReadOptions withTables;
    withTables.tables = true;
    readWriteRead(input, {});
    readWriteRead(input, withTables);

    // As a template, read with its tables: every marker's lines are filled
    // and emitted, one ticket after another, rows held open between markers.
    using namespace kv::output;
    TicketTemplate::Builder lines;
    kv::rtf::RtfReader(withTables).read(input, lines);
    const TicketTemplate ticketTemplate = lines.take();
    TicketRow row;
    row.ticketText = "12";
    row.groupText = "%NPOR%";
    row.questionText = "%NVOPROSA%";
    row.runningNumberText = "%NVOPROSAGRUPPY%";
    row.questionBody = "line 1\r\n%NAMEGRUPPA%\rline 3\n";
    row.groupName = "%VOPRMEMO%";
    row.groupPositionText = "";
    QTextDocument output;
    QTextCursor end(&output);
    kv::rtf::CursorSink sink(end);
    kv::rtf::RtfStreamWriter streamed(output.defaultFont());
    {
        TicketTemplate::Output intoDocument(sink);
        TicketTemplate::Output intoRtf(streamed);
        for (int ticket = 0; ticket < 2; ++ticket)
            for (std::string_view marker :
                 {kTicketBegins, kGroupBegins, kQuestionBegins, kQuestionEnds, kQuestionBegins,
                  kQuestionEnds, kGroupEnds, kTicketEnds}) {
                ticketTemplate.emitLines(marker, row, intoDocument);
                ticketTemplate.emitLines(marker, row, intoRtf);
            }
        ticketTemplate.close(intoDocument);
        ticketTemplate.close(intoRtf);
    }
    const kv::rtf::RtfStreamWriter::Parts parts = streamed.finish();
    if (parts.head + parts.body + parts.tail != kv::rtf::writeRtf(output))
        std::abort();
    return 0;
}
