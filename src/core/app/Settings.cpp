/*
 * Reads and writes ProgramSettings in an ini file. readSettings maps each key of section MAIN to a
 * field, keeping the default of a fresh ProgramSettings for a missing key, and takes
 * TicketsPerSheet from section PRINT. writeSettings stores the fields back in a fixed order and
 * stops at the first key that cannot be written. loadSettingsFile and saveSettingsFile wrap the
 * two with loading from and saving to a path; the save loads the existing file first, so its other
 * content is kept.
 */
#include "Settings.h"

#include "core/base/BaseTables.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace kv::app {

namespace {
constexpr const char *kPerSheetKey = "TicketsPerSheet";

bool writePrintSettings(ini::IniFile &file, const ProgramSettings &s)
{
    // "fit" (0) is not added to a file that has no TicketsPerSheet, so such a file stays
    // unchanged; returning true counts this as success.
    if (s.ticketsPerSheet == 0 && !file.value(kPrintSection, kPerSheetKey))
        return true;
    return file.writeString(kPrintSection, kPerSheetKey,
                            s.ticketsPerSheet == 0 ? std::string("fit")
                                                   : std::to_string(s.ticketsPerSheet));
}
} // namespace

ProgramSettings readSettings(const ini::IniFile &file)
{
    // Each read falls back to the value a default-constructed ProgramSettings holds for that
    // field.
    const ProgramSettings d;
    const char *m = kSettingsSection;
    ProgramSettings s;
    s.ticketCount = file.readString(m, "EditKB", d.ticketCount);
    s.questionsPerTicket = file.readString(m, "EditKVB", d.questionsPerTicket);
    s.groupCounts = file.readString(m, "EditKV", d.groupCounts);
    s.templateName = file.readString(m, "ComboBoxSh", d.templateName);
    s.allowRepeats = file.readBool(m, "CheckBox1", d.allowRepeats);
    s.orderQuestions = file.readBool(m, "CheckBox2", d.orderQuestions);
    s.allowGroupRepeats = file.readBool(m, "CheckBox3", d.allowGroupRepeats);
    s.questionNumbers = file.readBool(m, "CheckBox4", d.questionNumbers);
    s.groupNumbers = file.readBool(m, "CheckBox5", d.groupNumbers);
    s.useGroupCounts = file.readBool(m, "CheckBox6", d.useGroupCounts);
    s.useTemplate = file.readBool(m, "CheckBoxSh", d.useTemplate);
    // Out-of-range indexes are pulled into -1..1: a stored 5 gives 1, and -3 gives -1.
    s.order = std::clamp(file.readInteger(m, "RadioGroup1", d.order), -1, 1);
    const std::string perSheet = file.readString(kPrintSection, kPerSheetKey, "fit");
    // Only 1, 2 or 4 are taken; "fit", "3" or any other text leaves ticketsPerSheet at 0.
    if (const auto n = ini::parseInteger(perSheet); n && (*n == 1 || *n == 2 || *n == 4))
        s.ticketsPerSheet = *n;
    return s;
}

bool writeSettings(ini::IniFile &file, const ProgramSettings &s, std::string *badKey)
{
    const char *m = kSettingsSection;
    // Only text keys go through this helper, so only they name themselves in badKey; a failed
    // boolean or integer write returns false with badKey untouched.
    auto text = [&](const char *key, const std::string &value) {
        if (file.writeString(m, key, value))
            return true;
        if (badKey)
            *badKey = key;
        return false;
    };
    // The && chain stops at the first failed write, and the keys written before it stay in the
    // file.
    return text("EditKB", s.ticketCount) && text("EditKVB", s.questionsPerTicket) &&
           text("EditKV", s.groupCounts) && file.writeBool(m, "CheckBox1", s.allowRepeats) &&
           file.writeBool(m, "CheckBox2", s.orderQuestions) &&
           file.writeBool(m, "CheckBox3", s.allowGroupRepeats) &&
           file.writeBool(m, "CheckBox4", s.questionNumbers) &&
           file.writeBool(m, "CheckBox5", s.groupNumbers) &&
           file.writeBool(m, "CheckBox6", s.useGroupCounts) &&
           file.writeBool(m, "CheckBoxSh", s.useTemplate) && text("ComboBoxSh", s.templateName) &&
           file.writeInteger(m, "RadioGroup1", s.order) && writePrintSettings(file, s);
}

QString settingsFilePath(const QString &folder)
{
    // existingPath finds the file in whatever letter case it has on disk, and decodeName turns
    // that byte path into a QString.
    return QFile::decodeName(QByteArray::fromStdString(base::existingPath(folder, kSettingsFile)));
}

ProgramSettings loadSettingsFile(const QString &path)
{
    ini::IniFile file;
    // A missing or unreadable file gives the defaults with no message.
    if (!file.load(path))
        return ProgramSettings{};
    return readSettings(file);
}

bool saveSettingsFile(const QString &path, const ProgramSettings &settings, QString *error)
{
    ini::IniFile file;
    QString why;
    // An existing file that cannot be read is not overwritten, so its content is not lost.
    if (!file.load(path, &why)) {
        if (error)
            *error = QStringLiteral("Настройки не сохранены. %1").arg(why);
        return false;
    }
    std::string badKey;
    if (!writeSettings(file, settings, &badKey)) {
        if (error)
            *error = QStringLiteral("Не удаётся записать в файл %1: значение %2 содержит "
                                    "перевод строки")
                         .arg(QDir::toNativeSeparators(path), QString::fromLatin1(badKey));
        return false;
    }
    return file.save(path, error);
}

} // namespace kv::app
