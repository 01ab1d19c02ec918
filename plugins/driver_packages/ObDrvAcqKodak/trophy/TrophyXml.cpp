/*
 * Builds the command documents for the acquisition library and takes its answers apart, both with
 * pugixml. A TTrophyRequest starts with its command, is filled through its acquisition node and is
 * turned into text last. CheckResponseStatus parses an answer and hands out its acquisition node,
 * from which ReadOutputFiles makes the list that IsVolumeOutput judges. The nodes are handles into
 * their document, so the document must outlive them.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyXml.h"

#include <algorithm>
#include <sstream>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyLog.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::ObDrvAcqKodak {
TTrophyRequest::TTrophyRequest(const std::string& Command)
{
    pugi::xml_node declaration = document_.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document_.append_child("trophy");
    root.append_attribute("type") = "acquisition";
    acquisition_ = root.append_child("acquisition");
    acquisition_.append_attribute("command") = Command.c_str();
    acquisition_.append_attribute("version") = "1.0";
}

std::string TTrophyRequest::Text() const
{
    std::ostringstream text;
    // The document holds its own declaration, so save does not add another.
    document_.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
    return text.str();
}

bool HasControlCharacters(std::string_view Text)
{
    return std::any_of(Text.begin(), Text.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // letters such as the bytes C3 A9 would pass for control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

bool CheckResponseStatus(const std::string& Response, pugi::xml_document& Document, pugi::xml_node& Acquisition)
{
    TrophyLog("LoadXMLData");
    Document.reset();
    // The handle may still point into the document just reset, so it is cleared even if nothing is
    // found below.
    Acquisition = pugi::xml_node();
    Document.load_buffer(Response.data(), Response.size(), pugi::parse_default, pugi::encoding_utf8);
    const pugi::xml_node root = Document.document_element();
    if (root && SameText(root.name(), "trophy")) Acquisition = root.child("acquisition");
    TrophyLog(Acquisition ? "acquisition node found" : "acquisition node not found");
    // A child of an empty node is an empty node, so a missing "acquisition" ends in the same
    // branch as a missing "status".
    const pugi::xml_node status = Acquisition.child("status");
    if (!status) {
        TrophyLog("Status node not found");
        return false;
    }
    TrophyLog("Status node found");
    // Compared as text: "00" or a missing code is not a success.
    if (std::string_view(status.attribute("code").as_string()) == "0") {
        TrophyLog("Status code is OK");
        return true;
    }
    TrophyLog("Status code is not 0");
    const std::string message = status.attribute("message").as_string();
    if (!message.empty() && !SameText(message, "nothing could be done")) ShowErrorMsg("Error in Acquisition: " + message);
    return false;
}

std::vector<TTrophyOutputFile> ReadOutputFiles(const pugi::xml_node& Acquisition)
{
    std::vector<TTrophyOutputFile> files;
    for (const pugi::xml_node& child : Acquisition.child("imagefiles").children()) {
        if (child.type() != pugi::node_element) continue;
        TTrophyOutputFile file;
        file.Type = child.attribute("type").as_string();
        file.SubType = child.attribute("subtype").as_string();
        file.Path = child.attribute("path").as_string();
        // Presence counts, not content: path="" still sets this flag.
        file.HasTypeAndPath = child.attribute("type") && child.attribute("path");
        file.AssociatedData = child.child("associated_data_lst").child("associated_data").attribute("path").as_string();
        files.push_back(std::move(file));
    }
    return files;
}

bool IsVolumeOutput(const std::vector<TTrophyOutputFile>& Files, const std::string& SensorType)
{
    if (!SensorType.empty()) return SameText(SensorType, "3D");
    // Unlike the sensor type, "TaskInfo" must match in letter case.
    return std::any_of(Files.begin(), Files.end(),
                       [](const TTrophyOutputFile& file) { return file.HasTypeAndPath && file.Type == "TaskInfo"; });
}

}  // namespace orbenta::ObDrvAcqKodak
