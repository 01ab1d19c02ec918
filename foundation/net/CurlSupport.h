// What every libcurl client of the program shares: the one global initialisation, owners of
// libcurl's handles and lists, and TLS that always verifies the peer.
#pragma once

#include <memory>
#include <string>

typedef void CURL;
struct curl_slist;

namespace orbenta {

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
