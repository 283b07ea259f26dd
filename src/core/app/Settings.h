#pragma once
// The program's settings: the generation and output controls of the main
// window, kept in section MAIN of Sys/sys.ini under the keys EditKB, EditKVB,
// EditKV, ComboBoxSh, CheckBox1..6, CheckBoxSh and RadioGroup1 (the file's own
// names). Read once when the main window has been created, written once when
// it is destroyed; nothing else is stored there. Choices newer than those keys
// (how many tickets go on a sheet) have a section of their own, PRINT, so
// that MAIN reads the same to every version of the program.
//
// What the main window does with them at start-up: s = loadSettingsFile(path),
// then every value goes into its control, each assignment running the
// control's own change or click step exactly as a change by the user does
// (and only when the value differs from what the control shows). The
// generation tab takes, in this order:
//   1. ticketCount        (count step: an empty text becomes "0"; the product
//                          of the counts may tick and disable the repeats box)
//   2. questionsPerTicket (count step)
//   3. groupCounts
//   4. allowRepeats       (after the count steps: sets the tick; the enabled
//                          state stays as the count step left it)
//   5. orderQuestions     (click step: false disables the order choice)
//   6. allowGroupRepeats
//   7. useGroupCounts     (click step: true enables the counts field, ticks
//                          allowGroupRepeats and selects "По группе", so
//                          allowGroupRepeats ends ticked whatever was stored)
//   8. order              (last, so that the stored index wins over step 7;
//                          -1 selects none)
// and the print tab its template name (whether or not the file exists), the
// two number boxes and the template box, which have no steps between them.
// kSettingsReadOrder lists the keys in the order they were read when one
// window held every control.
//
// At exit the tabs copy their controls into a ProgramSettings (field texts as
// shown, tick states, the template box's text, the selected order or -1) and
// saveSettingsFile writes it; when that fails, its message is shown (the
// remaining exit steps are still taken).

#include "platform/ini/IniFile.h"

#include <QString>

#include <array>
#include <string>
#include <string_view>

namespace kv::app {

// The settings file, relative to the program's folder.
inline constexpr const char *kSettingsFile = "Sys/sys.ini";
inline constexpr const char *kSettingsSection = "MAIN";
inline constexpr const char *kPrintSection = "PRINT";

// The values, Windows-1251 text where the control holds text. The defaults
// are those of a first start.
struct ProgramSettings
{
    std::string ticketCount = "16";       // number of tickets, a string of digits (may be empty)
    std::string questionsPerTicket = "9"; // questions per ticket, likewise
    std::string groupCounts;              // per-group counts, numbers separated by spaces
    std::string templateName;             // template file name
    bool allowRepeats = false;            // repeated questions allowed
    bool orderQuestions = true;           // questions ordered inside a ticket
    bool allowGroupRepeats = false;       // several questions of one group allowed
    bool questionNumbers = false;         // question number in brackets
    bool groupNumbers = false;            // group number in brackets
    bool useGroupCounts = false;          // per-group counts in force
    bool useTemplate = false;             // template in use
    int order = 0; // order: 0 "По № п/п", 1 "По группе", -1 none
    // [PRINT] TicketsPerSheet: "fit" (as many whole tickets as fit on a
    // page), "1", "2" or "4"; kept here as 0 for "fit" or the number.
    int ticketsPerSheet = 0;

    bool operator==(const ProgramSettings &) const = default;
};

// The order in which the window puts the values into the controls.
inline constexpr std::array<std::string_view, 12> kSettingsReadOrder = {
    "EditKB",    "EditKVB",   "EditKV",    "ComboBoxSh", "CheckBox1",  "CheckBox2",
    "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6",  "CheckBoxSh", "RadioGroup1"};

// The order in which the keys are written (a fresh file lists them so).
inline constexpr std::array<std::string_view, 12> kSettingsWriteOrder = {
    "EditKB",    "EditKVB",   "EditKV",    "CheckBox1",  "CheckBox2",  "CheckBox3",
    "CheckBox4", "CheckBox5", "CheckBox6", "CheckBoxSh", "ComboBoxSh", "RadioGroup1"};

// The values of section MAIN (and PRINT). A missing key keeps its default; a key stored
// with an empty value gives an empty text. A check box or RadioGroup1 whose
// value is not a whole number ("yes", "1.0") counts as missing; a check box
// is ticked for any number but 0. RadioGroup1 is limited to -1..1, as the
// radio group limits its index (5 selects the last item, -3 none).
// TicketsPerSheet other than "fit", "1", "2" or "4" counts as missing.
ProgramSettings readSettings(const ini::IniFile &file);

// Writes the twelve keys into section MAIN in kSettingsWriteOrder: booleans as
// "1"/"0", RadioGroup1 in decimal, texts unchanged. A key already in the file
// keeps its line; the rest of the file is untouched. False (with the key in
// `badKey`) when a text cannot be stored on one line; the keys before it are
// written. TicketsPerSheet goes into section PRINT when it is not "fit" or
// the file has it already, so that a file never given the choice stays as
// it was.
bool writeSettings(ini::IniFile &file, const ProgramSettings &settings,
                   std::string *badKey = nullptr);

// The settings file of the working folder `folder`, in the letter case it
// has on disk.
QString settingsFilePath(const QString &folder);

// The settings stored at `path`; the defaults when the file is missing or
// cannot be read (no message: a first start has no file). Never creates it.
ProgramSettings loadSettingsFile(const QString &path);

// Writes the settings into the file at `path`, keeping whatever else it
// holds. False, with a Russian message naming the file in `error`, when the
// file cannot be written (folder missing, read-only) or the existing file
// cannot be read (it is then left as it is rather than overwritten).
bool saveSettingsFile(const QString &path, const ProgramSettings &settings,
                      QString *error = nullptr);

} // namespace kv::app
