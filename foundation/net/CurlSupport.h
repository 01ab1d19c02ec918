// What every libcurl client of the program shares: libcurl's entries, the one global
// initialisation, owners of libcurl's handles and lists, and TLS that always verifies the peer.
#pragma once

#include <curl/curl.h>

#include "platform/win/DynamicLibrary.h"

#include <memory>
#include <string>

namespace orbenta {

// The libcurl entries the program calls. libcurl is loaded where it is first used: it brings some
// twenty libraries (TLS, LDAP, SSH, HTTP/2) that the program's start does not need.
#define OB_CURL_ENTRIES(X)               \
    X(GlobalInit, curl_global_init)      \
    X(EasyInit, curl_easy_init)          \
    X(EasyCleanup, curl_easy_cleanup)    \
    X(EasyReset, curl_easy_reset)        \
    X(EasySetopt, curl_easy_setopt)      \
    X(EasyGetinfo, curl_easy_getinfo)    \
    X(EasyPerform, curl_easy_perform)    \
    X(EasyStrerror, curl_easy_strerror)  \
    X(EasyEscape, curl_easy_escape)      \
    X(Free, curl_free)                   \
    X(SlistAppend, curl_slist_append)    \
    X(SlistFreeAll, curl_slist_free_all) \
    X(MimeInit, curl_mime_init)          \
    X(MimeFree, curl_mime_free)          \
    X(MimeAddpart, curl_mime_addpart)    \
    X(MimeData, curl_mime_data)          \
    X(MimeFiledata, curl_mime_filedata)  \
    X(MimeFilename, curl_mime_filename)  \
    X(MimeType, curl_mime_type)          \
    X(MimeEncoder, curl_mime_encoder)    \
    X(Url, curl_url)                     \
    X(UrlCleanup, curl_url_cleanup)      \
    X(UrlGet, curl_url_get)              \
    X(UrlSet, curl_url_set)
OB_SYSTEM_LIBRARY_ENTRIES(TCurlEntries, OB_CURL_ENTRIES)

// libcurl's entries, loaded on the first call; raises Exception when libcurl cannot be loaded.
const TCurlEntries& Curl();

// curl_global_init, once per process, before the first handle (it is not thread-safe itself).
void InitCurlOnce();

struct TCurlEasyDeleter {
    void operator()(CURL* Handle) const;
};
struct TCurlSlistDeleter {
    void operator()(curl_slist* List) const;
};
using TCurlEasy = std::unique_ptr<CURL, TCurlEasyDeleter>;
using TCurlSlist = std::unique_ptr<curl_slist, TCurlSlistDeleter>;

// A new easy handle (after InitCurlOnce); raises Exception "Out of memory" when libcurl has none.
TCurlEasy NewCurlEasy();
// Appends Item to List; false when libcurl has no memory for it (List stays as it was).
bool TryAppendCurlSlist(TCurlSlist& List, const std::string& Item);

// TLS 1.2 or later, the server's certificate and host name always verified, against the system's
// trusted roots or, when CaFile is not empty, the CA certificates of that PEM file. For a new or
// reset handle (an empty CaFile leaves the handle's CA file as it is).
void ApplyVerifiedTls(CURL* Handle, const std::string& CaFile);

}  // namespace orbenta
