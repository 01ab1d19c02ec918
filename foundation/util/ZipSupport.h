// libzip's entries, shared by every reader and writer of zip archives in the program (the
// installers' unzip component, the letter templates).
#pragma once

#include <zip.h>

namespace orbenta {

// The libzip entries the program calls. libzip is loaded where an archive is first opened: it and
// bzip2 beneath it are not needed by the program's start.
struct TZipEntries {
    decltype(&zip_open) Open;
    decltype(&zip_open_from_source) OpenFromSource;
    decltype(&zip_close) Close;
    decltype(&zip_discard) Discard;
    decltype(&zip_get_num_entries) GetNumEntries;
    decltype(&zip_name_locate) NameLocate;
    decltype(&zip_stat_init) StatInit;
    decltype(&zip_stat_index) StatIndex;
    decltype(&zip_file_get_external_attributes) FileGetExternalAttributes;
    decltype(&zip_file_replace) FileReplace;
    decltype(&zip_fopen_index) FopenIndex;
    decltype(&zip_fopen_index_encrypted) FopenIndexEncrypted;
    decltype(&zip_fread) Fread;
    decltype(&zip_fclose) Fclose;
    decltype(&zip_file_get_error) FileGetError;
    decltype(&zip_get_error) GetError;
    decltype(&zip_error_init) ErrorInit;
    decltype(&zip_error_fini) ErrorFini;
    decltype(&zip_error_clear) ErrorClear;
    decltype(&zip_error_code_zip) ErrorCodeZip;
    decltype(&zip_error_strerror) ErrorStrerror;
    decltype(&zip_source_buffer) SourceBuffer;
    decltype(&zip_source_buffer_create) SourceBufferCreate;
    decltype(&zip_source_keep) SourceKeep;
    decltype(&zip_source_free) SourceFree;
    decltype(&zip_source_stat) SourceStat;
    decltype(&zip_source_open) SourceOpen;
    decltype(&zip_source_read) SourceRead;
    decltype(&zip_source_close) SourceClose;
};

// libzip's entries, loaded on the first call; raises Exception when libzip cannot be loaded.
const TZipEntries& LibZip();

}  // namespace orbenta
