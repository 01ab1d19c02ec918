// libzip's entries, shared by every reader and writer of zip archives in the program (the
// installers' unzip component, the letter templates, the packed CT recordings).
#pragma once

#include <zip.h>

#include "platform/win/DynamicLibrary.h"

namespace orbenta {

// The libzip entries the program calls. libzip is loaded where an archive is first opened: it and
// bzip2 beneath it are not needed by the program's start.
#define OB_ZIP_ENTRIES(X)                                          \
    X(Open, zip_open)                                              \
    X(OpenFromSource, zip_open_from_source)                        \
    X(Close, zip_close)                                            \
    X(Discard, zip_discard)                                        \
    X(GetNumEntries, zip_get_num_entries)                          \
    X(NameLocate, zip_name_locate)                                 \
    X(StatInit, zip_stat_init)                                     \
    X(StatIndex, zip_stat_index)                                   \
    X(FileGetExternalAttributes, zip_file_get_external_attributes) \
    X(FileAdd, zip_file_add)                                       \
    X(SetFileCompression, zip_set_file_compression)                \
    X(RegisterProgress, zip_register_progress_callback_with_state) \
    X(FileReplace, zip_file_replace)                               \
    X(FopenIndex, zip_fopen_index)                                 \
    X(FopenIndexEncrypted, zip_fopen_index_encrypted)              \
    X(EncryptionMethodSupported, zip_encryption_method_supported)  \
    X(Fread, zip_fread)                                            \
    X(Fclose, zip_fclose)                                          \
    X(FileGetError, zip_file_get_error)                            \
    X(GetError, zip_get_error)                                     \
    X(ErrorInit, zip_error_init)                                   \
    X(ErrorFini, zip_error_fini)                                   \
    X(ErrorClear, zip_error_clear)                                 \
    X(ErrorCodeZip, zip_error_code_zip)                            \
    X(ErrorStrerror, zip_error_strerror)                           \
    X(SourceBuffer, zip_source_buffer)                             \
    X(SourceFile, zip_source_file)                                 \
    X(SourceBufferCreate, zip_source_buffer_create)                \
    X(SourceKeep, zip_source_keep)                                 \
    X(SourceFree, zip_source_free)                                 \
    X(SourceStat, zip_source_stat)                                 \
    X(SourceOpen, zip_source_open)                                 \
    X(SourceRead, zip_source_read)                                 \
    X(SourceClose, zip_source_close)
OB_SYSTEM_LIBRARY_ENTRIES(TZipEntries, OB_ZIP_ENTRIES)

// libzip's entries, loaded on the first call; raises Exception when libzip cannot be loaded.
const TZipEntries& LibZip();

}  // namespace orbenta
