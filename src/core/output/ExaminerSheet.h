#pragma once
// The examiner's sheet: which questions went into which ticket, and how many
// tickets use each question of the base. Saved as RTF, PDF (A4, 2 cm
// margins) or CSV for spreadsheets.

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

struct SheetQuestion
{
    std::int64_t number = 0; // NPOR, the number in the base
    std::int64_t group = 0;
    QString words; // the first words of its text
};

struct SheetTicket
{
    std::int64_t number = 0;
    std::vector<SheetQuestion> questions; // in stored order
};

struct SheetUsage
{
    SheetQuestion question;
    int tickets = 0; // tickets holding it (0 when none)
};

struct ExaminerSheet
{
    std::vector<SheetTicket> tickets;  // in stored order
    std::vector<SheetUsage> questions; // every question, by group, then number
};

// The sheet of the stored tickets over the questions of the base. A ticket
// runs over consecutive records with the same ticket number; a question is
// used by a ticket when one of the ticket's records has its running number.
ExaminerSheet makeExaminerSheet(const kv::basefile::BaseData &base);

// The two tables with their headings in `document` (replacing its content).
void layOutExaminerSheet(const ExaminerSheet &sheet, QTextDocument &document);

// UTF-8 with a byte-order mark, fields separated by ";" and quoted where
// needed: the tickets table (a header row, then per ticket its number and
// number, group and first words of each question), an empty row, and the
// usage table (a header row, then a row per question).
QByteArray examinerSheetCsv(const ExaminerSheet &sheet);

// Draws the sheet on the pages of `writer`: both tables page by page, the
// header row repeated on every page, the text selectable.
void paintExaminerSheet(const ExaminerSheet &sheet, QPdfWriter &writer);

enum class SheetFormat { Rtf, Pdf, Csv };

// Writes the sheet in `format` to `path` through a temporary file, so a
// failure leaves any previous file whole; false with the reason in `error`.
bool saveExaminerSheet(const ExaminerSheet &sheet, SheetFormat format, const QString &path,
                       QString *error = nullptr);

} // namespace kv::output
