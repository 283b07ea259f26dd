/*
 * Loads base files into memory and writes them back, giving each failure a Russian message that
 * names the file in native separators. Reading takes the whole file through readRegularFile before
 * BaseTextReader parses it: BaseFileReader keeps the parsed data, and BaseFileText only checks the
 * lines and keeps the raw bytes. Writing builds the full text with writeBaseText and hands it to
 * replaceFile, which refuses folders and write-protected files before replacing the file
 * atomically. Each reader and writer clears its own error string at the start of every call.
 */
#include "BaseFile.h"

#include "BaseText.h"
#include "platform/dbf/DbfTypes.h"
#include "platform/text/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::basefile {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString reason(int error)
{
    return QString::fromStdString(dbf::systemErrorText(error));
}

// A null pointer means the caller wants no message, so the text is dropped.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString readError(const QString &path, const QString &why)
{
    return QStringLiteral("Не удалось прочитать файл базы вопросов %1: %2").arg(shown(path), why);
}

QString writeError(const QString &path, const QString &why)
{
    return QStringLiteral("Не удалось записать файл базы вопросов %1: %2").arg(shown(path), why);
}

} // namespace

namespace {

// Both readWholeFile overloads share this; on failure the reason from readRegularFile is wrapped
// in the read message that names the file.
template <typename Bytes> bool readWhole(const QString &path, Bytes &bytes, QString *error)
{
    QString why;
    if (kv::text::readRegularFile(path, bytes, &why))
        return true;
    setError(error, readError(path, why));
    return false;
}

} // namespace

bool readWholeFile(const QString &path, std::string &bytes, QString *error)
{
    return readWhole(path, bytes, error);
}

bool readWholeFile(const QString &path, text::FileBytes &bytes, QString *error)
{
    return readWhole(path, bytes, error);
}

bool replaceFile(const QString &path, std::string_view bytes, QString *error)
{
    QFileInfo info(path);
    // Only a link whose target exists is followed, so the new file replaces the target and the
    // link itself stays.
    if (info.isSymLink() && info.exists())
        info = QFileInfo(info.canonicalFilePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    struct stat old
    {
    };
    // A failed lstat means there is no file yet, so the folder and protection checks are skipped
    // and a new file is created.
    const bool exists = ::lstat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) {
        setError(error, writeError(path, QStringLiteral("это папка")));
        return false;
    }
    // A file without any write permission bit counts as protected even for
    // a user whom the system would let write it.
    if (exists && ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                   ::access(target.constData(), W_OK) != 0)) {
        setError(error, writeError(path, QStringLiteral("файл защищён от записи")));
        return false;
    }

    // Once renamed the file is written; its folder's entry is flushed where
    // the system allows it.
    const kv::text::FileReplacement done =
        kv::text::replaceFileAtomically(target.toStdString(), bytes);
    if (done.renamed)
        return true;
    setError(error, writeError(path, reason(done.error)));
    return false;
}

QString baseFileLineError(const QString &path, const BaseTextReader &reader)
{
    return QStringLiteral("Ошибка в файле базы вопросов %1, %2")
        .arg(shown(path), reader.errorString());
}

bool BaseFileReader::read(const QString &path)
{
    // Resetting first keeps data() empty after any failure, including a failed read.
    m_data = BaseData();
    m_errorString.clear();
    text::FileBytes bytes;
    if (!readWholeFile(path, bytes, &m_errorString))
        return false;
    BaseTextReader reader;
    if (!reader.read(bytes)) {
        m_errorString = baseFileLineError(path, reader);
        return false;
    }
    m_data = reader.takeData();
    return true;
}

bool BaseFileText::read(const QString &path)
{
    m_errorString.clear();
    if (!readWholeFile(path, m_bytes, &m_errorString))
        return false;
    BaseTextReader reader;
    if (!reader.check(m_bytes)) {
        // The bytes are dropped on a failed check, so bytes() never returns text that did not
        // pass.
        m_bytes.clear();
        m_errorString = baseFileLineError(path, reader);
        return false;
    }
    return true;
}

bool BaseFileWriter::write(const QString &path, const BaseData &base)
{
    m_errorString.clear();
    return replaceFile(path, writeBaseText(base), &m_errorString);
}

} // namespace kv::basefile
