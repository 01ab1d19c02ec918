// What every libcurl client of the program shares: libcurl's entries, the one global
// initialisation, owners of libcurl's handles and lists, and TLS that always verifies the peer.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace orbenta {

// The libcurl entries the program calls. libcurl is loaded where it is first used: it brings some
// twenty libraries (TLS, LDAP, SSH, HTTP/2) that the program's start does not need.
struct TCurlEntries {
    decltype(&curl_global_init) GlobalInit;
    decltype(&curl_easy_init) EasyInit;
    decltype(&curl_easy_cleanup) EasyCleanup;
    decltype(&curl_easy_reset) EasyReset;
    decltype(&curl_easy_setopt) EasySetopt;
    decltype(&curl_easy_getinfo) EasyGetinfo;
    decltype(&curl_easy_perform) EasyPerform;
    decltype(&curl_easy_strerror) EasyStrerror;
    decltype(&curl_easy_escape) EasyEscape;
    decltype(&curl_free) Free;
    decltype(&curl_slist_append) SlistAppend;
    decltype(&curl_slist_free_all) SlistFreeAll;
    decltype(&curl_mime_init) MimeInit;
    decltype(&curl_mime_free) MimeFree;
    decltype(&curl_mime_addpart) MimeAddpart;
    decltype(&curl_mime_data) MimeData;
    decltype(&curl_mime_filedata) MimeFiledata;
    decltype(&curl_mime_filename) MimeFilename;
    decltype(&curl_mime_type) MimeType;
    decltype(&curl_mime_encoder) MimeEncoder;
    decltype(&curl_url) Url;
    decltype(&curl_url_cleanup) UrlCleanup;
    decltype(&curl_url_get) UrlGet;
    decltype(&curl_url_set) UrlSet;
};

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
