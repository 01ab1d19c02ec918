#include "foundation/net/CurlSupport.h"

#include <mutex>

#include "platform/rtl/Exceptions.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

OB_SYSTEM_LIBRARY_LOADER(TCurlEntries, Curl, OB_LIBCURL_PATH, OB_CURL_ENTRIES)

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
