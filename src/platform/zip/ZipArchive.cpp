/*
 * Opens an in-memory ZIP through libzip and unpacks single members in 64 KB pieces, turning every
 * libzip error code into a Russian reason through reasonOf. contains and read find nothing until
 * open has succeeded, and a failed open leaves no archive. read checks the stated size, refuses
 * symbolic links and encrypted parts, and then counts the bytes really unpacked against both the
 * limit and the stated size. makeArchive builds archives through ZipWriter.
 */
#include "ZipArchive.h"

#include "ZipErrors.h"
#include "ZipWriter.h"

#include <sys/stat.h>
#include <zip.h>

namespace kv::zip {

QString reasonOf(int code)
{
    switch (code) {
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP:
        // The three encryption codes share one reason, which read also gives without the part's
        // name.
        return QStringLiteral("документ зашифрован (защищён паролем); сохраните его без пароля");
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
        return QStringLiteral("файл не является архивом ZIP или повреждён");
    case ZIP_ER_EOF:
        return QStringLiteral("архив ZIP обрезан");
    case ZIP_ER_CRC:
        return QStringLiteral("архив ZIP повреждён: контрольная сумма не сходится");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return QStringLiteral("архив ZIP повреждён: сжатые данные не распаковываются");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("данные сжаты неизвестным способом; сохраните документ заново");
    case ZIP_ER_MULTIDISK:
        return QStringLiteral("многотомные архивы ZIP не читаются");
    case ZIP_ER_MEMORY:
        return QStringLiteral("не хватает памяти");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
    case ZIP_ER_OPEN:
        return QStringLiteral("ошибка чтения архива ZIP");
    case ZIP_ER_WRITE:
        return QStringLiteral("ошибка записи архива ZIP");
    case ZIP_ER_EXISTS:
        return QStringLiteral("в архиве уже есть часть с таким именем");
    default:
        // Any other code keeps its number in the text.
        return QStringLiteral("ошибка архива ZIP (код %1)").arg(code);
    }
}

namespace {

bool isEncryption(int code)
{
    return code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP;
}

} // namespace

struct ZipArchive::Handle
{
    // libzip is given this buffer without owning it, so the buffer must live as long as archive;
    // Handle keeps the two together.
    QByteArray bytes; // the buffer libzip reads from
    ::zip_t *archive = nullptr;
    ~Handle()
    {
        // zip_discard also frees the source that the archive was opened from.
        if (archive)
            zip_discard(archive);
    }
};

ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

bool ZipArchive::open(const QByteArray &bytes, QString *error)
{
    // Drops any archive opened before. After a failed open, contains is false and read says that
    // the archive is not open.
    m_handle.reset();
    auto handle = std::make_unique<Handle>();
    handle->bytes = bytes;
    zip_error_t reason;
    zip_error_init(&reason);
    ::zip_source_t *source = zip_source_buffer_create(
        handle->bytes.constData(), zip_uint64_t(handle->bytes.size()), 0, &reason);
    ::zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &reason) : nullptr;
    if (!archive) {
        // A source that zip_open_from_source refused is still the caller's to free.
        if (source)
            zip_source_free(source);
        if (error)
            *error = reasonOf(zip_error_code_zip(&reason));
        zip_error_fini(&reason);
        return false;
    }
    zip_error_fini(&reason);
    handle->archive = archive;
    m_handle = std::move(handle);
    return true;
}

bool ZipArchive::contains(const QString &member) const
{
    return m_handle && zip_name_locate(m_handle->archive, member.toUtf8().constData(), 0) >= 0;
}

bool ZipArchive::read(const QString &member, const std::function<void(QByteArrayView)> &consume,
                      QString *error, qint64 maxSize) const
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const auto tooLarge = [&] {
        return fail(QStringLiteral("часть %1 распаковывается больше чем в %2 МБ")
                        .arg(member)
                        .arg(maxSize / (1024 * 1024)));
    };
    if (!m_handle)
        return fail(QStringLiteral("архив не открыт"));
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(m_handle->archive, member.toUtf8().constData(), 0, &stat) != 0)
        return fail(QStringLiteral("в архиве нет части %1").arg(member));
    // A size the archive does not state is refused like one over the limit.
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > zip_uint64_t(maxSize))
        return tooLarge();
    // A member stored as a symbolic link holds the path it points to, not
    // a part of the document; unpacking tools would follow it.
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // The upper 16 bits of Unix external attributes hold the file mode. S_IFLNK there marks a
    // link, in the form ZipWriter::addSymbolicLink writes.
    if (zip_file_get_external_attributes(m_handle->archive, stat.index, 0, &system, &attributes) ==
            0 &&
        system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK)
        return fail(QStringLiteral("часть %1 — символическая ссылка, а ссылки в архиве не "
                                   "читаются")
                        .arg(member));
    ::zip_file_t *opened = zip_fopen_index(m_handle->archive, stat.index, 0);
    if (!opened) {
        const int code = zip_error_code_zip(zip_get_error(m_handle->archive));
        if (isEncryption(code))
            return fail(reasonOf(code)); // the whole document is, not one part
        return fail(QStringLiteral("часть %1 не читается: %2").arg(member, reasonOf(code)));
    }
    // zip_fclose runs on every return and on whatever consume throws.
    const std::unique_ptr<::zip_file_t, int (*)(::zip_file_t *)> file(opened, zip_fclose);
    // One buffer is reused for every piece, so a view handed to consume is valid only until the
    // next zip_fread.
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), piece.data(), zip_uint64_t(piece.size()));
        if (got < 0)
            return fail(
                QStringLiteral("часть %1 не читается: %2")
                    .arg(member, reasonOf(zip_error_code_zip(zip_file_get_error(file.get())))));
        if (got == 0)
            break;
        total += got;
        // Counts what is really unpacked, so an archive that states a small size still cannot
        // unpack past maxSize.
        if (total > maxSize)
            return tooLarge();
        consume(QByteArrayView(piece.constData(), qsizetype(got)));
    }
    // Fewer bytes than the archive states means the data stopped early, and this is reported as a
    // cut-short archive.
    if (zip_uint64_t(total) != stat.size)
        return fail(QStringLiteral("часть %1 не читается: %2").arg(member, reasonOf(ZIP_ER_EOF)));
    return true;
}

QByteArray makeArchive(const std::vector<ZipMember> &members)
{
    ZipWriter writer;
    for (const ZipMember &member : members)
        if (!(member.symbolicLink
                  ? writer.addSymbolicLink(member.name, member.bytes)
                  : writer.add(member.name, member.bytes, nullptr, member.password)))
            return {};
    return writer.finish();
}

} // namespace kv::zip
