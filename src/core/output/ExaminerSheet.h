#pragma once
// The examiner's sheet: which question stands at each place of each ticket,
// and which tickets hold each question of the base. Saved as RTF, PDF (A4,
// 2 cm margins) or CSV for spreadsheets, with the full texts of the questions.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class QPdfWriter;
class QTextDocument;

namespace kv::basefile {
struct BaseData;
}

namespace kv::output {

// One question place of one ticket.
struct SheetPlace
{
    std::int64_t ticket = 0;   // NBILETA
    std::int64_t position = 0; // NVOPROSA, the place inside the ticket
    std::int64_t number = 0;   // NPOR, the number in the base
    QString group;             // the group's name, its number when it has none
    QString text;              // the whole text, lines separated by '\n'
};

// One question of the base and the tickets that hold it.
struct SheetQuestion
{
    std::int64_t number = 0; // NPOR
    std::int64_t group = 0;  // NGRUPPY, for the order of the list
    QString groupName;       // as SheetPlace::group
    QString text;
    std::vector<std::int64_t> tickets; // ascending, each once; empty when none
};

struct ExaminerSheet
{
    std::size_t ticketCount = 0;          // runs of records with one ticket number
    std::vector<SheetPlace> places;       // in stored order
    std::vector<SheetQuestion> questions; // every question, by group, then number
};

// The sheet of the stored tickets over the questions and groups of the base.
// A ticket runs over consecutive records with the same ticket number; a
// question is held by a ticket when one of the ticket's records has its
// running number. A place shows the text stored with the ticket.
ExaminerSheet makeExaminerSheet(const kv::basefile::BaseData &base);

// The ticket numbers of a question as the sheet shows them: "3, 7, 12".
QString ticketList(const SheetQuestion &question);

// The two tables with their headings in `document` (replacing its content),
// one table row per place and per question; the header rows repeat on every
// page and no row is broken across pages (see kUnbrokenRowsProperty).
void layOutExaminerSheet(const ExaminerSheet &sheet, QTextDocument &document);

// UTF-8 with a byte-order mark, fields separated by ";" and quoted where
// needed: the places table (a header row, then a row per place), an empty
// row, and the questions table (a header row, then a row per question), with
// the columns of the other formats.
QByteArray examinerSheetCsv(const ExaminerSheet &sheet);

// Draws the sheet on the pages of `writer`: both tables page by page, the
// header row repeated on every page, a row that fits on a page never broken
// across two, each line drawn once, the text selectable.
void paintExaminerSheet(const ExaminerSheet &sheet, QPdfWriter &writer);

enum class SheetFormat { Rtf, Pdf, Csv };

// Writes the sheet in `format` to `path` through a temporary file, so a
// failure leaves any previous file whole; false with the reason in `error`.
bool saveExaminerSheet(const ExaminerSheet &sheet, SheetFormat format, const QString &path,
                       QString *error = nullptr);

} // namespace kv::output
