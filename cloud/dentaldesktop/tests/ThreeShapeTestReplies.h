// The scripted service's answers in the Dental Desktop tests: XML bodies and a request status.
#pragma once

#include <string>
#include <utility>

#include "cloud/tests/support/ScriptedHttpsService.h"

namespace orbenta::dental_desktop_test {

inline cloud_test::TScriptedReply XmlReply(int Status, std::string Body = {})
{
    cloud_test::TScriptedReply reply;
    reply.Status = Status;
    reply.Body = std::move(Body);
    reply.ContentType = "application/xml";
    return reply;
}

inline std::string StatusXml(int Code, const std::string& Description = "")
{
    return "<RequestStatus><RequestId>r</RequestId><StatusCode>" + std::to_string(Code) + "</StatusCode><StatusDescription>" +
           Description + "</StatusDescription></RequestStatus>";
}

}  // namespace orbenta::dental_desktop_test
