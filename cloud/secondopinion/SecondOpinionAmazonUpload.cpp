#include "cloud/secondopinion/SecondOpinionAmazonUpload.h"

#include "cloud/secondopinion/SoAmazonMultiPartFormDataStream.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

int TSecondOpinionAmazonUpload::Upload(const std::string& FileName, const std::string& Address, TStream* Copy,
                                       const TStringList& Fields, std::string& StatusText)
{
    StatusText.clear();
    TSoAmazonMultiPartFormDataStream body;
    for (int i = 0; i < Fields.Count(); ++i) body.AddFormField(Fields.Names(i), Trim(Fields.ValueFromIndex(i)));
    body.AddFile("file", Trim(FileName));

    // The storage service checks the form, not the client: no "Accept" header, and no waiting
    // for a "100 Continue" that such a service need not send.
    const std::vector<std::string> headers{"Content-Type: " + body.RequestContentType(), "Accept:", "Expect:"};
    int status = 0;
    try {
        const THttpReply reply = http_.Post(Address, headers, body);
        status = static_cast<int>(reply.Status);
        StatusText = reply.StatusText;
    } catch (const EHttpRequestError& e) {
        // A failed exchange is judged by its status (none came); its reason stays readable.
        StatusText = e.Message;
    }
    if (Copy != nullptr) {
        Copy->SetSize(body.Size());
        Copy->Seek(0, TSeekOrigin::soBeginning);
        body.Seek(0, TSeekOrigin::soBeginning);
        Copy->CopyFrom(body, body.Size());
    }
    return status;
}

}  // namespace orbenta
