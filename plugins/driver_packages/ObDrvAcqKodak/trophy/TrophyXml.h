// The XML exchange with the Trophy acquisition library: every command is a document
// <trophy type="acquisition"><acquisition command="..." version="1.0">...</acquisition></trophy>,
// and every answer carries <status code="0"/> (or a code and a message) in its "acquisition" node.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace orbenta::ObDrvAcqKodak {

class TTrophyRequest {
public:
    explicit TTrophyRequest(const std::string& Command);
    // The "acquisition" node the command's parameters go in.
    pugi::xml_node Acquisition() const { return acquisition_; }
    // The serialised document, UTF-8.
    std::string Text() const;

private:
    pugi::xml_document document_;
    pugi::xml_node acquisition_;
};

// Whether Text holds a control character (below U+0020, or DEL), which an XML attribute cannot
// carry as it stands.
bool HasControlCharacters(std::string_view Text);

// Parses Response into Document and finds its "acquisition" node (only under a root named
// "trophy", any letter case). True when its "status" has code "0"; another code with a message
// other than "nothing could be done" shows "Error in Acquisition: <message>".
bool CheckResponseStatus(const std::string& Response, pugi::xml_document& Document, pugi::xml_node& Acquisition);

// One entry of an answer's "imagefiles" list.
struct TTrophyOutputFile {
    std::string Type;     // "Image", "Video", "DoseReport", "TaskInfo", ...
    std::string SubType;  // "MAR" for the task file of a metal artefact reduction
    std::string Path;
    std::string AssociatedData;  // the first associated data file, empty when none
    bool HasTypeAndPath = false;
};
std::vector<TTrophyOutputFile> ReadOutputFiles(const pugi::xml_node& Acquisition);

// Whether the list is a 3D result: SensorType "3D" (any case); another non-empty sensor type
// never; an empty one when an entry with type and path is a "TaskInfo".
bool IsVolumeOutput(const std::vector<TTrophyOutputFile>& Files, const std::string& SensorType);

}  // namespace orbenta::ObDrvAcqKodak
