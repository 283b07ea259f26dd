#pragma once
// Writing ZIP archives, the container of .docx documents, through libzip.
// The archive is made in memory; saving it goes through the program's safe
// file replacement, so a failure never destroys an older file.

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace kv::zip {

class ZipWriter
{
public:
    // A new, empty archive in memory.
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Adds the member `name` (UTF-8 in the archive) holding `bytes`, packed
    // with deflate and dated 1 January 1980, so that the same members give
    // the same bytes whenever they are written. A non-empty `password`
    // encrypts it with AES-256. False with a Russian reason in `error`; the
    // archive can then only be discarded.
    bool add(const QString &name, const QByteArray &bytes, QString *error = nullptr,
             const QByteArray &password = {});

    // Adds `name` as a Unix symbolic link to `target`, as archives made on
    // Unix may hold (readers must refuse to follow it).
    bool addSymbolicLink(const QString &name, const QByteArray &target, QString *error = nullptr);

    // Ends the archive and gives its bytes; empty with a reason in `error`
    // when it cannot be made. Nothing can be added afterwards.
    QByteArray finish(QString *error = nullptr);
    // Ends the archive and writes it to `path` through a temporary file
    // that replaces the old one only when all went well.
    bool finishTo(const QString &path, QString *error = nullptr);

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};

} // namespace kv::zip
