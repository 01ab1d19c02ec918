#include "foundation/net/CurlSupport.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void TCurlEasyDeleter::operator()(CURL* Handle) const
{
    curl_easy_cleanup(Handle);
}

void TCurlSlistDeleter::operator()(curl_slist* List) const
{
    curl_slist_free_all(List);
}

TCurlEasy NewCurlEasy()
{
    InitCurlOnce();
    TCurlEasy easy(curl_easy_init());
    if (!easy) throw Exception("Out of memory");
    return easy;
}

bool TryAppendCurlSlist(TCurlSlist& List, const std::string& Item)
{
    curl_slist* grown = curl_slist_append(List.get(), Item.c_str());
    if (grown == nullptr) return false;
    (void)List.release();
    List.reset(grown);
    return true;
}

void ApplyVerifiedTls(CURL* Handle, const std::string& CaFile)
{
    curl_easy_setopt(Handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(Handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(Handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // Setting no file at all would take away the system's roots too.
    if (!CaFile.empty()) curl_easy_setopt(Handle, CURLOPT_CAINFO, CaFile.c_str());
}

}  // namespace orbenta
