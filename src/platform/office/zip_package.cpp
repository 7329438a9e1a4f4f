#include "platform/office/zip_package.h"

#include <zip.h>

namespace ne::office {

namespace {

[[noreturn]] void PackageFails(const char* what, zip_error_t* error) {
    const QString message = QStringLiteral("Não foi possível montar o pacote zip (%1): %2")
                                .arg(QString::fromLatin1(what), QString::fromUtf8(zip_error_strerror(error)));
    zip_error_fini(error);
    throw EOfficeError(message);
}

// The archive writes into the buffer source at close; the source outlives it.
QByteArray WriteEntries(zip_source_t* buffer, const ZipEntries& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive)
        PackageFails("abertura", &error);
    for (const auto& [name, data] : entries) {
        // The entries' bytes live until zip_close, which reads them.
        zip_source_t* source =
            zip_source_buffer(archive, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), zip_error_code_system(zip_get_error(archive)));
            zip_discard(archive);
            PackageFails("entrada", &error);
        }
        if (name == QLatin1String("mimetype"))
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0) {
        zip_error_set(&error, zip_error_code_zip(zip_get_error(archive)), zip_error_code_system(zip_get_error(archive)));
        zip_discard(archive);
        PackageFails("gravação", &error);
    }
    QByteArray bytes;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(buffer, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || zip_source_open(buffer) != 0) {
        zip_error_set(&error, zip_error_code_zip(zip_source_error(buffer)), zip_error_code_system(zip_source_error(buffer)));
        PackageFails("leitura", &error);
    }
    bytes.resize(static_cast<qsizetype>(stat.size));
    const zip_int64_t read = zip_source_read(buffer, bytes.data(), stat.size);
    zip_source_close(buffer);
    if (read != static_cast<zip_int64_t>(stat.size)) {
        zip_error_set(&error, zip_error_code_zip(zip_source_error(buffer)), zip_error_code_system(zip_source_error(buffer)));
        PackageFails("leitura", &error);
    }
    zip_error_fini(&error);
    return bytes;
}

} // namespace

QByteArray ZipPackage(const ZipEntries& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        PackageFails("memória", &error);
    zip_error_fini(&error);
    // Kept past the archive's close, which would otherwise free it.
    zip_source_keep(buffer);
    try {
        QByteArray bytes = WriteEntries(buffer, entries);
        zip_source_free(buffer);
        return bytes;
    } catch (...) {
        zip_source_free(buffer);
        throw;
    }
}

} // namespace ne::office
