#include "ZipArchive.h"

#include <QFile>

#include <zip.h>

namespace kv::zip {

struct ZipArchive::Handle
{
    ::zip_t *archive = nullptr;
    ~Handle()
    {
        if (archive)
            zip_discard(archive);
    }
};

ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

bool ZipArchive::open(const QString &path, QString *error)
{
    m_handle.reset();
    int code = 0;
    ::zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive) {
        if (error) {
            zip_error_t reason;
            zip_error_init_with_code(&reason, code);
            *error = code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS
                         ? QStringLiteral("файл не является архивом ZIP или повреждён")
                         : QString::fromLocal8Bit(zip_error_strerror(&reason));
            zip_error_fini(&reason);
        }
        return false;
    }
    m_handle = std::make_unique<Handle>();
    m_handle->archive = archive;
    return true;
}

bool ZipArchive::contains(const QString &member) const
{
    return m_handle && zip_name_locate(m_handle->archive, member.toUtf8().constData(), 0) >= 0;
}

bool ZipArchive::read(const QString &member, QByteArray &bytes, QString *error,
                      qint64 maxSize) const
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!m_handle)
        return fail(QStringLiteral("архив не открыт"));
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(m_handle->archive, member.toUtf8().constData(), 0, &stat) != 0)
        return fail(QStringLiteral("в архиве нет части %1").arg(member));
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > zip_uint64_t(maxSize))
        return fail(QStringLiteral("часть %1 слишком велика").arg(member));
    ::zip_file_t *file = zip_fopen_index(m_handle->archive, stat.index, 0);
    if (!file)
        return fail(QStringLiteral("часть %1 не читается: %2")
                        .arg(member, QString::fromLocal8Bit(zip_strerror(m_handle->archive))));
    QByteArray out(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(file, out.data(), stat.size);
    QString reason;
    if (got < 0)
        reason = QString::fromLocal8Bit(zip_file_strerror(file));
    zip_fclose(file);
    if (got < 0 || zip_uint64_t(got) != stat.size)
        return fail(QStringLiteral("часть %1 повреждена%2")
                        .arg(member, reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
    bytes = std::move(out);
    return true;
}

} // namespace kv::zip
