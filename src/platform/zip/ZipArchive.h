#pragma once
// Reading members of ZIP archives, the container of .docx and .odt documents.

#include <QByteArray>
#include <QString>

#include <memory>

namespace kv::zip {

class ZipArchive
{
public:
    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // Opens the archive read-only; false with a Russian reason in `error`.
    bool open(const QString &path, QString *error);
    bool contains(const QString &member) const;
    // The unpacked bytes of `member`. False with a Russian reason when it is
    // missing, damaged or larger than `maxSize` bytes unpacked.
    bool read(const QString &member, QByteArray &bytes, QString *error,
              qint64 maxSize = kDefaultMaxSize) const;

    // Far more than any document's text part; a guard against archives that
    // unpack to gigabytes.
    static constexpr qint64 kDefaultMaxSize = qint64(512) * 1024 * 1024;

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};

} // namespace kv::zip
