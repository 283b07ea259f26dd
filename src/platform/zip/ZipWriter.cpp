/*
 * Builds a ZIP archive in a libzip memory buffer. The constructor opens an empty archive over that
 * buffer, add and addSymbolicLink queue members, and finish closes the archive and copies the
 * buffer's bytes out. Any failure sets Handle::failed, after which add and finish only refuse.
 * finishTo hands the bytes to saveFileSafely.
 */
#include "ZipWriter.h"

#include "ZipErrors.h"

#include "platform/text/SafeFile.h"

#include <sys/stat.h>
#include <zip.h>

namespace kv::zip {
namespace {

// 1 January 1980 00:00, the earliest date a ZIP entry holds.
constexpr zip_uint16_t kDosTime = 0;
// DOS date: years since 1980 in bits 9..15, month in bits 5..8, day in bits 0..4. Here 0, 1 and 1
// give 33.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

struct ZipWriter::Handle
{
    ::zip_source_t *buffer = nullptr; // where the archive is written
    ::zip_t *archive = nullptr;
    // libzip reads the members' bytes only when the archive is closed.
    std::vector<QByteArray> members;
    // Set after any failed step and after finish; add and finish then refuse with the memory
    // reason.
    bool failed = false;
    ~Handle()
    {
        // The archive is discarded first, which drops its reference to the buffer; then the
        // reference taken by zip_source_keep is freed.
        if (archive)
            zip_discard(archive);
        if (buffer)
            zip_source_free(buffer);
    }
};

ZipWriter::ZipWriter() : m_handle(std::make_unique<Handle>())
{
    zip_error_t reason;
    zip_error_init(&reason);
    m_handle->buffer = zip_source_buffer_create(nullptr, 0, 0, &reason);
    if (m_handle->buffer) {
        m_handle->archive = zip_open_from_source(m_handle->buffer, ZIP_TRUNCATE, &reason);
        if (m_handle->archive)
            zip_source_keep(m_handle->buffer); // read after the archive is closed
        else {
            zip_source_free(m_handle->buffer);
            m_handle->buffer = nullptr;
        }
    }
    zip_error_fini(&reason);
    m_handle->failed = !m_handle->archive;
}

ZipWriter::~ZipWriter() = default;

bool ZipWriter::add(const QString &name, const QByteArray &bytes, QString *error,
                    const QByteArray &password)
{
    Handle &h = *m_handle;
    if (h.failed || !h.archive)
        return fail(error, reasonOf(ZIP_ER_MEMORY));
    // libzip is pointed at the kept copy, because it reads the bytes only at zip_close.
    h.members.push_back(bytes);
    const QByteArray &kept = h.members.back();
    ::zip_source_t *source =
        zip_source_buffer(h.archive, kept.constData(), zip_uint64_t(kept.size()), 0);
    const zip_int64_t index =
        source ? zip_file_add(h.archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
        // zip_file_add does not take over a source it refused, so it is freed here.
        if (source)
            zip_source_free(source);
        h.failed = true;
        return fail(error, reasonOf(zip_error_code_zip(zip_get_error(h.archive))));
    }
    const auto at = zip_uint64_t(index);
    // Fixed compression and date make the same members give the same archive bytes.
    if (zip_set_file_compression(h.archive, at, ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_dostime(h.archive, at, kDosTime, kDosDate, 0) != 0 ||
        (!password.isEmpty() &&
         zip_file_set_encryption(h.archive, at, ZIP_EM_AES_256, password.constData()) != 0)) {
        h.failed = true;
        return fail(error, reasonOf(zip_error_code_zip(zip_get_error(h.archive))));
    }
    return true;
}

bool ZipWriter::addSymbolicLink(const QString &name, const QByteArray &target, QString *error)
{
    if (!add(name, target, error))
        return false;
    Handle &h = *m_handle;
    // The entry that add just made is the last one.
    const auto last = zip_uint64_t(zip_get_num_entries(h.archive, 0) - 1);
    if (zip_file_set_external_attributes(h.archive, last, 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(S_IFLNK | 0777) << 16) != 0) {
        h.failed = true;
        return fail(error, reasonOf(zip_error_code_zip(zip_get_error(h.archive))));
    }
    return true;
}

QByteArray ZipWriter::finish(QString *error)
{
    Handle &h = *m_handle;
    if (h.failed || !h.archive) {
        fail(error, reasonOf(ZIP_ER_MEMORY));
        return {};
    }
    if (zip_close(h.archive) != 0) {
        fail(error, reasonOf(zip_error_code_zip(zip_get_error(h.archive))));
        h.failed = true;
        return {};
    }
    // After a successful zip_close the archive is gone. Clearing the pointer keeps the destructor
    // from discarding it again.
    h.archive = nullptr;
    h.failed = true; // nothing more can be added
    // The members' bytes are no longer needed once zip_close has written them.
    h.members.clear();
    QByteArray out;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The buffer is opened for reading only now that the archive is closed; its size is the whole
    // archive.
    if (zip_source_stat(h.buffer, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        zip_source_open(h.buffer) != 0) {
        fail(error, reasonOf(ZIP_ER_READ));
        return {};
    }
    out.resize(qsizetype(stat.size));
    const bool whole = zip_source_read(h.buffer, out.data(), stat.size) == zip_int64_t(stat.size);
    zip_source_close(h.buffer);
    if (!whole) {
        fail(error, reasonOf(ZIP_ER_READ));
        return {};
    }
    return out;
}

bool ZipWriter::finishTo(const QString &path, QString *error)
{
    QString why;
    const QByteArray bytes = finish(&why);
    if (bytes.isEmpty())
        return fail(error, why);
    return kv::text::saveFileSafely(path, bytes, error);
}

} // namespace kv::zip
