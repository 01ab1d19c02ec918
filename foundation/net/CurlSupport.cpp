#include "foundation/net/CurlSupport.h"

#include <mutex>

#include "platform/rtl/Exceptions.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

const TCurlEntries& Curl()
{
    return SystemLibraryEntries<TCurlEntries>(
        OB_LIBCURL_PATH, [](const TSystemLibrary& library, TCurlEntries& entries) {
            library.Bind(entries.GlobalInit, "curl_global_init");
            library.Bind(entries.EasyInit, "curl_easy_init");
            library.Bind(entries.EasyCleanup, "curl_easy_cleanup");
            library.Bind(entries.EasyReset, "curl_easy_reset");
            library.Bind(entries.EasySetopt, "curl_easy_setopt");
            library.Bind(entries.EasyGetinfo, "curl_easy_getinfo");
            library.Bind(entries.EasyPerform, "curl_easy_perform");
            library.Bind(entries.EasyStrerror, "curl_easy_strerror");
            library.Bind(entries.EasyEscape, "curl_easy_escape");
            library.Bind(entries.Free, "curl_free");
            library.Bind(entries.SlistAppend, "curl_slist_append");
            library.Bind(entries.SlistFreeAll, "curl_slist_free_all");
            library.Bind(entries.MimeInit, "curl_mime_init");
            library.Bind(entries.MimeFree, "curl_mime_free");
            library.Bind(entries.MimeAddpart, "curl_mime_addpart");
            library.Bind(entries.MimeData, "curl_mime_data");
            library.Bind(entries.MimeFiledata, "curl_mime_filedata");
            library.Bind(entries.MimeFilename, "curl_mime_filename");
            library.Bind(entries.MimeType, "curl_mime_type");
            library.Bind(entries.MimeEncoder, "curl_mime_encoder");
            library.Bind(entries.Url, "curl_url");
            library.Bind(entries.UrlCleanup, "curl_url_cleanup");
            library.Bind(entries.UrlGet, "curl_url_get");
            library.Bind(entries.UrlSet, "curl_url_set");
        });
}

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { Curl().GlobalInit(CURL_GLOBAL_DEFAULT); });
}

void TCurlEasyDeleter::operator()(CURL* Handle) const
{
    Curl().EasyCleanup(Handle);
}

void TCurlSlistDeleter::operator()(curl_slist* List) const
{
    Curl().SlistFreeAll(List);
}

TCurlEasy NewCurlEasy()
{
    InitCurlOnce();
    TCurlEasy easy(Curl().EasyInit());
    if (!easy) throw Exception("Out of memory");
    return easy;
}

bool TryAppendCurlSlist(TCurlSlist& List, const std::string& Item)
{
    curl_slist* grown = Curl().SlistAppend(List.get(), Item.c_str());
    if (grown == nullptr) return false;
    (void)List.release();
    List.reset(grown);
    return true;
}

void ApplyVerifiedTls(CURL* Handle, const std::string& CaFile)
{
    Curl().EasySetopt(Handle, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().EasySetopt(Handle, CURLOPT_SSL_VERIFYHOST, 2L);
    Curl().EasySetopt(Handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // Setting no file at all would take away the system's roots too.
    if (!CaFile.empty()) Curl().EasySetopt(Handle, CURLOPT_CAINFO, CaFile.c_str());
}

}  // namespace orbenta
