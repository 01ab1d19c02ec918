#include "foundation/util/ZipSupport.h"

#include "platform/win/DynamicLibrary.h"

namespace orbenta {

const TZipEntries& LibZip()
{
    return SystemLibraryEntries<TZipEntries>(OB_LIBZIP_PATH, [](const TSystemLibrary& library, TZipEntries& entries) {
        library.Bind(entries.Open, "zip_open");
        library.Bind(entries.OpenFromSource, "zip_open_from_source");
        library.Bind(entries.Close, "zip_close");
        library.Bind(entries.Discard, "zip_discard");
        library.Bind(entries.GetNumEntries, "zip_get_num_entries");
        library.Bind(entries.NameLocate, "zip_name_locate");
        library.Bind(entries.StatInit, "zip_stat_init");
        library.Bind(entries.StatIndex, "zip_stat_index");
        library.Bind(entries.FileGetExternalAttributes, "zip_file_get_external_attributes");
        library.Bind(entries.FileReplace, "zip_file_replace");
        library.Bind(entries.FopenIndex, "zip_fopen_index");
        library.Bind(entries.FopenIndexEncrypted, "zip_fopen_index_encrypted");
        library.Bind(entries.Fread, "zip_fread");
        library.Bind(entries.Fclose, "zip_fclose");
        library.Bind(entries.FileGetError, "zip_file_get_error");
        library.Bind(entries.GetError, "zip_get_error");
        library.Bind(entries.ErrorInit, "zip_error_init");
        library.Bind(entries.ErrorFini, "zip_error_fini");
        library.Bind(entries.ErrorClear, "zip_error_clear");
        library.Bind(entries.ErrorCodeZip, "zip_error_code_zip");
        library.Bind(entries.ErrorStrerror, "zip_error_strerror");
        library.Bind(entries.SourceBuffer, "zip_source_buffer");
        library.Bind(entries.SourceBufferCreate, "zip_source_buffer_create");
        library.Bind(entries.SourceKeep, "zip_source_keep");
        library.Bind(entries.SourceFree, "zip_source_free");
        library.Bind(entries.SourceStat, "zip_source_stat");
        library.Bind(entries.SourceOpen, "zip_source_open");
        library.Bind(entries.SourceRead, "zip_source_read");
        library.Bind(entries.SourceClose, "zip_source_close");
    });
}

}  // namespace orbenta
