// Feeds arbitrary bytes to the second-opinion client's judging of replies, as the service would
// answer: the first byte picks the HTTP status, the rest is the reply text. Every judging must
// give an outcome and a message or raise one of ours, never crash, leak or hang; a token reply
// must leave either a Bearer token or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "cloud/secondopinion/SecondOpinionApi.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int statuses[] = {200, 200, 200, 202, 204, 401, 403, 404, 409, 500, 502, 0};
    if (size == 0) return 0;
    const int status = statuses[data[0] % (sizeof statuses / sizeof statuses[0])];
    const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);

    static TSecondOpinionApi api;
    TStringList fields;
    std::string url, id, message;
    try {
        if (!api.EvaluateImageResponse(status, reply, fields, url, id, message) && message.empty()) std::abort();
    } catch (const Exception&) {
    }
    std::unique_ptr<TSoImageResponseGetEndpoints> result;
    try {
        const TSoImageResultOutcome outcome = api.EvaluateImageResult(status, reply, result, message);
        if ((status == 200) != (result != nullptr)) std::abort();
        if (outcome == TSoImageResultOutcome::Error && message.empty()) std::abort();
    } catch (const Exception&) {
    }
    try {
        api.ParseToken(reply, 0);
        if (!SameText(api.TokenType(), "Bearer")) std::abort();
    } catch (const Exception&) {
        if (!api.AccessToken().empty()) std::abort();
    }
    return 0;
}
