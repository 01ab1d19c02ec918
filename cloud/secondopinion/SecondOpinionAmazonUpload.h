// The upload of an image file to the pre-signed storage address that an image post's reply
// names: a multipart form with the issued fields, in their order, and then the file.
#pragma once

#include <string>

#include "foundation/net/HttpsClient.h"

namespace orbenta {

class TStream;
class TStringList;

class TSecondOpinionAmazonUpload {
public:
    // Posts the form to Address: one field per "name=value" line of Fields (blanks and control
    // characters trimmed off both ends of each value), then FileName as the part "file" with the
    // content type of its extension. Returns the reply's status, also when the exchange failed
    // (0 when no reply came; the failure is not raised, its message becomes StatusText);
    // StatusText receives the reply's status line, and the reply's body is not kept. Copy, when given, receives the whole request
    // body (its size set first). A file that cannot be opened raises EFOpenError.
    int Upload(const std::string& FileName, const std::string& Address, TStream* Copy, const TStringList& Fields,
               std::string& StatusText);

    // Its own connection: the program's proxy and a CA file are set here by the link.
    THttpsClient& Http() { return http_; }

private:
    THttpsClient http_;
};

}  // namespace orbenta
