// What the tests of the osteoporosis-analysis link share: jq as the judge of our JSON, scripted
// replies and the bytes of a stream.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cloud/tests/support/ScriptedHttpsService.h"
#include "platform/rtl/Streams.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta::rovuduze_test {

inline constexpr const char* AnalysesPath = "/ikb$rest/opAnalyses";

// The compact output of jq's Filter over Document.
inline std::string Jq(const std::string& Filter, const std::string& Document)
{
    const auto result = testing_support::RunToolCapture({OB_JQ, "-c", Filter}, Document);
    EXPECT_EQ(0, result.ExitCode) << result.Output << " for " << Document;
    return result.Output;
}

inline cloud_test::TScriptedReply Reply(int Status, std::string Body = {},
                                        std::string ContentType = "application/hal+json")
{
    cloud_test::TScriptedReply reply;
    reply.Status = Status;
    reply.Body = std::move(Body);
    reply.ContentType = std::move(ContentType);
    return reply;
}

inline std::string Bytes(TStream& Stream)
{
    std::string bytes(static_cast<size_t>(Stream.Size()), '\0');
    Stream.Seek(0, TSeekOrigin::soBeginning);
    if (!bytes.empty()) Stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
}

}  // namespace orbenta::rovuduze_test
