#pragma once
// Saving the laid-out tickets as an RTF file for word processors, and
// printing them.

#include "TicketPages.h"

#include <QByteArray>
#include <QString>

#include <string>

class QPagedPaintDevice;
class QTextDocument;

namespace kv::rtf {
class RtfStreamWriter;
}

namespace kv::output {

// The saved form of the document: its RTF with `pageSettings` (the page size
// and margins of the template last used) right after "{\rtf1". The
// document's lengths are `unitsPerPoint` layout units to a point (see
// LayoutOptions).
QByteArray ticketsRtf(const QTextDocument &document, const std::string &pageSettings,
                      double unitsPerPoint = 1.0);

// The document's characters as they are (a non-breaking space stays one),
// one line per paragraph and per line break inside a paragraph.
QString ticketsText(const QTextDocument &document);

// Whether the document holds a character a reader sees: anything but blanks,
// paragraph and line ends and other invisible characters. A document without
// one is not saved or printed: an empty sheet is no ticket.
bool hasVisibleText(const QTextDocument &document);

// Writes ticketsRtf to `path` through a temporary file beside it that then
// replaces the old file, so a failure leaves any previous file whole. On
// failure returns false and sets `error` (the system's reason).
bool saveTicketsRtf(const QTextDocument &document, const std::string &pageSettings,
                    const QString &path, QString *error = nullptr, double unitsPerPoint = 1.0);

// The same with the tickets put on sheets as `perSheet` says: with Two or
// Four in tables whose cells are the sheet's halves or quarters (see
// ticketsOnSheets), on the page of `pageSettings` (A4 and 2 cm margins when
// it gives none), which the file then names so that a word processor uses
// the page the cells were measured against. Nothing is written when a ticket
// does not fit its part (the reason in `error`). Fit and One are the
// overload above: the layout's keeps and page breaks do them.
bool saveTicketsRtf(const QTextDocument &document, const std::string &pageSettings,
                    const QString &path, TicketsPerSheet perSheet, QString *error = nullptr,
                    double unitsPerPoint = 1.0);

// The same for tickets laid out into `writer` (see layOutTickets): the bytes
// are those of saving the document the same layout gives. Ends the writer.
bool saveTicketsRtf(kv::rtf::RtfStreamWriter &writer, const std::string &pageSettings,
                    const QString &path, QString *error = nullptr);

// Prints the whole document as it is laid out on the screen, filling the
// printable area of each page of `device`: no margins, header, footer or page
// numbers of its own. The tickets go on the sheets as `perSheet` says; false
// with the reason in `error` when they cannot (nothing is printed then).
bool printTickets(const QTextDocument &document, QPagedPaintDevice &device,
                  TicketsPerSheet perSheet = TicketsPerSheet::Fit, QString *error = nullptr);

} // namespace kv::output
