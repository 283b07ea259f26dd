#pragma once
// Reading members of ZIP archives, the container of .docx and .odt documents.
// Every reason given is Russian: libzip's own (English) texts never reach the
// user.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kv::zip {

class ZipArchive
{
public:
    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // Opens the archive held in `bytes` (kept, not copied) read-only; false
    // with a Russian reason in `error`.
    bool open(const QByteArray &bytes, QString *error);
    bool contains(const QString &member) const;
    // Unpacks `member` piece by piece, handing each piece to `consume`, so
    // that a large member never has to be held whole. False with a Russian
    // reason when it is missing, encrypted, damaged or larger than `maxSize`
    // bytes unpacked (checked against what the archive says and what is
    // really unpacked), or stored as a symbolic link. What `consume` throws
    // is thrown on.
    bool read(const QString &member, const std::function<void(QByteArrayView)> &consume,
              QString *error, qint64 maxSize = kDefaultMaxSize) const;

    // Far more than any document's text part; a guard against archives that
    // unpack to gigabytes.
    static constexpr qint64 kDefaultMaxSize = qint64(512) * 1024 * 1024;

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};

// One member of an archive made by makeArchive; a non-empty password
// encrypts it with AES-256; `symbolicLink` marks it as a Unix symbolic
// link to the path `bytes`.
struct ZipMember
{
    QString name;
    QByteArray bytes;
    QByteArray password;
    bool symbolicLink = false;
};

// A ZIP archive of the members, in order, made in memory by ZipWriter;
// empty when libzip cannot make it. For documents the tests and the fuzz
// target build.
QByteArray makeArchive(const std::vector<ZipMember> &members);

} // namespace kv::zip
