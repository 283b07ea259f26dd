#include "TextList.h"

#include "platform/text/Cp1251.h"
#include "platform/text/SafeFile.h"

#include <QByteArrayView>
#include <QFile>
#include <QStringDecoder>

#include <stdexcept>

namespace kv::import {

QString decodeTextList(const QByteArray &bytes)
{
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        text = decoder(bytes.mid(2));
    } else if (QByteArrayView(bytes).isValidUtf8()) {
        // What editors on Linux write. Windows-1251 text in Russian is
        // practically never valid UTF-8 (a letter byte is followed by another
        // letter, never by a continuation byte), and ASCII reads the same
        // either way.
        text = QString::fromUtf8(bytes);
    } else {
        text = kv::text::fromCp1251(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

std::vector<std::string> linesOf(const QString &text, QString *unconvertible)
{
    // CR LF, LF or CR end a line, and a final line end makes no extra empty
    // line. Walked in place: a list of many short lines is not held a second
    // time as a list of strings on the way.
    std::vector<std::string> lines;
    const qsizetype size = text.size();
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        lines.push_back(kv::text::toCp1251(text.mid(start, end - start), unconvertible));
        if (end == size)
            break;
        start = end + (text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n' ? 2 : 1);
    }
    return lines;
}

QByteArray encodeTextList(const QString &text, QString *unconvertible)
{
    QByteArray out;
    for (const std::string &line : linesOf(text, unconvertible)) {
        out.append(line.data(), qsizetype(line.size()));
        out.append("\r\n");
    }
    return out;
}

QString readTextListFile(const QString &path)
{
    return decodeTextList(readWholeFile(path));
}

QByteArray readWholeFile(const QString &path)
{
    // Only a regular file within the size limit is read (never a pipe, a
    // device or a folder).
    std::string bytes;
    QString why;
    if (!kv::text::readRegularFile(path, bytes, &why))
        throw std::runtime_error(
            QStringLiteral("Не удаётся прочитать файл %1: %2").arg(path, why).toStdString());
    return QByteArray::fromStdString(bytes);
}

void writeTextListFile(const QString &path, const QString &text)
{
    QString error;
    if (!kv::text::saveFileSafely(path, encodeTextList(text), &error))
        throw std::runtime_error(
            QStringLiteral("Не удаётся записать файл %1: %2").arg(path, error).toStdString());
}

} // namespace kv::import
