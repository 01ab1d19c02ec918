// The fake of the vendor's acquisition library: an interpreter of the five XML commands, scripted
// as FakeTrophy.h tells.
#include <dcmtk/dcmdata/dctk.h>

#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophySdk.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/tests/FakeTrophy.h"

OB_PLUGIN_NOTE("acquisition", "Fake Trophy acquisition library of the tests", "6.2.1")

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One file directive of the script. Which fields count depends on Kind: for an "entry", Name is a
// whole path listed as it stands, otherwise it is a name inside the output folder of the request.
struct TFakeFile {
    std::string Kind;  // image, video, dose, taskinfo, processing, entry
    std::string Name;
    std::string InfoSpacing;
    // Tells "info=" with nothing after it, which answers an empty spacing, from no "info=" at all,
    // which answers none.
    bool HasInfoSpacing = false;
    std::string DicomSpacing;
    std::string Associated;
    std::string SubType;
    std::string EntryType;
};

// The parsed script. A device row is its id followed by its sensor types; a line row is the device
// id, the line id and then the sensor types.
struct TScript {
    std::string Path;
    bool InitOk = true;
    bool Answers = true;
    std::map<std::string, std::string> Info;
    std::map<std::string, std::pair<std::string, std::string>> Status;  // command -> code, message
    std::vector<std::vector<std::string>> Devices;
    std::vector<std::vector<std::string>> Lines;
    std::vector<TFakeFile> Files;
};

TScript Script;
// Numbers the record files across all commands and starts again with each script loaded.
int Requests = 0;
// Owns the text that AcquisitionInfo hands out; the pointer is good until the next key that is
// found.
std::string InfoValue;

// Takes the rest of the line with its inner spaces, less the one space that parted it from the
// word before, so messages and values can hold several words.
std::string Rest(std::istringstream& Words)
{
    std::string rest;
    std::getline(Words, rest);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    return rest;
}

void LoadScript()
{
    const char* path = std::getenv(FakeTrophyScriptVariable);
    const std::string name = path == nullptr ? "" : path;
    // The script is parsed once per name, so the request numbers run on between calls. With no
    // name set, everything is reset each time.
    if (name == Script.Path && !name.empty()) return;
    Script = TScript();
    Script.Path = name;
    Requests = 0;
    std::ifstream in(name);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) continue;
        if (kind == "init") {
            int value = 1;
            words >> value;
            Script.InitOk = value != 0;
        } else if (kind == "info") {
            std::string key;
            words >> key;
            Script.Info[key] = Rest(words);
        } else if (kind == "noanswer") {
            Script.Answers = false;
        } else if (kind == "status") {
            std::string command;
            std::string code;
            words >> command >> code;
            // A later directive for the same command replaces the earlier one.
            Script.Status[command] = {code, Rest(words)};
        } else if (kind == "device" || kind == "line") {
            std::vector<std::string> fields;
            for (std::string word; words >> word;) fields.push_back(word);
            (kind == "device" ? Script.Devices : Script.Lines).push_back(fields);
        } else {
            // Any other word is taken as a kind of file. One that is not known is still written
            // and is listed as "TaskInfo", the last choice in AnswerAcquire.
            TFakeFile file;
            file.Kind = kind;
            // An entry carries its type before its path, so the type has to be read first.
            if (kind == "entry") words >> file.EntryType;
            words >> file.Name;
            for (std::string word; words >> word;) {
                // The search is held to position 0, which makes it a prefix test; 5 is the length
                // of "info=". Options may come in any order but hold no spaces, and a word without
                // a known prefix, such as MAR, becomes the subtype.
                if (word.rfind("info=", 0) == 0) {
                    file.InfoSpacing = word.substr(5);
                    file.HasInfoSpacing = true;
                } else if (word.rfind("dicom=", 0) == 0) {
                    file.DicomSpacing = word.substr(6);
                } else if (word.rfind("associated=", 0) == 0) {
                    file.Associated = word.substr(11);
                } else {
                    file.SubType = word;
                }
            }
            Script.Files.push_back(file);
        }
    }
}

void Record(const std::string& Command, const std::string& Text)
{
    const char* folder = std::getenv(FakeTrophyRecordVariable);
    // Without a record folder the request is not counted either.
    if (folder == nullptr || *folder == '\0') return;
    char number[16];
    // Padded to three digits so that the files sort in the order of the calls: a first
    // "querydevices" becomes 001-querydevices.xml.
    std::snprintf(number, sizeof number, "%03d", ++Requests);
    std::ofstream(std::string(folder) + "/" + number + "-" + Command + ".xml") << Text;
}

// Writes a tiny greyscale image of 2 rows and 3 columns. The class and instance UIDs are needed
// because saveFile fills the file's meta header from them; each image gets the same instance UID.
void WriteDicom(const std::string& Path, const std::string& Spacing)
{
    DcmFileFormat format;
    DcmDataset* data = format.getDataset();
    data->putAndInsertString(DCM_SOPClassUID, UID_DigitalIntraOralXRayImageStorageForPresentation);
    data->putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.2.1143.199.1");
    data->putAndInsertString(DCM_Modality, "IO");
    data->putAndInsertUint16(DCM_Rows, 2);
    data->putAndInsertUint16(DCM_Columns, 3);
    data->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    data->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    data->putAndInsertUint16(DCM_BitsAllocated, 16);
    data->putAndInsertUint16(DCM_BitsStored, 12);
    // The top bit of 12 stored bits, counted from 0, so it has to change together with BitsStored.
    data->putAndInsertUint16(DCM_HighBit, 11);
    data->putAndInsertUint16(DCM_PixelRepresentation, 0);
    // The backslash parts the values in DICOM: "0.1\0.2" is 0.1 between rows and 0.2 between
    // columns. Without a spacing the element is left out, not written empty.
    if (!Spacing.empty()) data->putAndInsertString(DCM_ImagerPixelSpacing, Spacing.c_str());
    // Six values for 2 x 3 pixels; the count passed below must match the rows and columns.
    const Uint16 pixels[6] = {1, 2, 3, 4, 5, 6};
    data->putAndInsertUint16Array(DCM_PixelData, pixels, 6);
    format.saveFile(Path.c_str(), EXS_LittleEndianExplicit);
}

std::string FolderOf(const pugi::xml_node& Acquisition)
{
    return Acquisition.child("parameters").child("outputdirectory").attribute("path").as_string();
}

// Writes the scripted files into the request's output folder and lists them under Answer. The
// caller decides whether the list is seen, by passing the real answer node or one of a document it
// throws away.
void AnswerAcquire(const pugi::xml_node& Request, pugi::xml_node Answer)
{
    const std::string folder = FolderOf(Request);
    pugi::xml_node list = Answer.append_child("imagefiles");
    for (const TFakeFile& file : Script.Files) {
        const std::string path = folder + "/" + file.Name;
        // Written but not listed, so a reader has to find it in the folder.
        if (file.Kind == "processing") {
            std::ofstream(path) << "<processing/>";
            continue;
        }
        pugi::xml_node entry = list.append_child("imagefile");
        // Listed but not written, so the path may lie outside the folder or name nothing at all.
        if (file.Kind == "entry") {
            entry.append_attribute("type") = file.EntryType.c_str();
            entry.append_attribute("path") = file.Name.c_str();
            continue;
        }
        if (file.Kind == "image") WriteDicom(path, file.DicomSpacing);
        else std::ofstream(path) << file.Kind << " " << file.Name;
        const char* type = file.Kind == "image" ? "Image" : file.Kind == "video" ? "Video" : file.Kind == "dose" ? "DoseReport" : "TaskInfo";
        entry.append_attribute("type") = type;
        // Pugixml copies the text, so the local strings may go at the end of the round.
        entry.append_attribute("path") = path.c_str();
        if (!file.SubType.empty()) entry.append_attribute("subtype") = file.SubType.c_str();
        if (!file.Associated.empty()) {
            // The associated file is written as well, but appears only inside the entry it belongs
            // to.
            const std::string associated = folder + "/" + file.Associated;
            std::ofstream(associated) << "associated";
            entry.append_child("associated_data_lst").append_child("associated_data").append_attribute("path") =
                associated.c_str();
        }
    }
}

// Adds a node such as <int key="rows" value="2"/>, where the element name gives the type of the
// value.
void AddKeyed(pugi::xml_node Parent, const char* Element, const char* Key, const std::string& Value)
{
    pugi::xml_node child = Parent.append_child(Element);
    child.append_attribute("key") = Key;
    child.append_attribute("value") = Value.c_str();
}

void AnswerInformation(const pugi::xml_node& Request, pugi::xml_node Answer)
{
    const std::string path = Request.child("imagefiles").child("imagefile").attribute("path").as_string();
    // The part after the last slash: in "/tmp/a/i.dcm" it is at 6, so the name starts at 7.
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    pugi::xml_node information = Answer.append_child("imagefiles").append_child("imagefile").append_child("information");
    pugi::xml_node series = information.append_child("series");
    AddKeyed(series, "string", "MODALITY", "IO");
    pugi::xml_node image = information.append_child("instance").append_child("image");
    // The same size as WriteDicom gives its images; the two must be changed together.
    AddKeyed(image, "int", "rows", "2");
    AddKeyed(image, "int", "columns", "3");
    // The spacing comes from "info=" and never from "dicom=", so a test can let the answer and the
    // file disagree.
    for (const TFakeFile& file : Script.Files)
        if (file.Name == name && file.HasInfoSpacing) AddKeyed(image, "string", "ImagerPixelSpacing", file.InfoSpacing);
}

// From skips the ids at the front of a row: 1 for a device, 2 for a line. A row with nothing after
// them gives an empty list.
void AddSensorTypes(pugi::xml_node Parent, const std::vector<std::string>& Fields, size_t From)
{
    pugi::xml_node types = Parent.append_child("sensortypes");
    for (size_t i = From; i < Fields.size(); ++i) types.append_child("sensortype").append_attribute("id") = Fields[i].c_str();
}

void AnswerDevices(const pugi::xml_node& Request, pugi::xml_node Answer)
{
    const std::string wanted = Request.child("sensortypes").child("sensortype").attribute("id").as_string();
    pugi::xml_node devices = Answer.append_child("devices");
    for (const std::vector<std::string>& device : Script.Devices) {
        bool serves = false;
        // Starts at 1 because field 0 is the id. A row without fields serves nothing and is
        // skipped before its id is read; a request without a sensor type matches no device.
        for (size_t i = 1; i < device.size(); ++i) serves = serves || device[i] == wanted;
        if (!serves) continue;
        pugi::xml_node node = devices.append_child("device");
        node.append_attribute("id") = device[0].c_str();
        // The device is listed with all its sensor types, not just the one asked for.
        AddSensorTypes(node, device, 1);
    }
}

void AnswerLines(const pugi::xml_node& Request, pugi::xml_node Answer)
{
    const std::string wanted = Request.child("devices").child("device").attribute("id").as_string();
    // The device asked for is answered even if the script has no line for it; its list is then
    // empty.
    pugi::xml_node device = Answer.append_child("devices").append_child("device");
    device.append_attribute("id") = wanted.c_str();
    pugi::xml_node lines = device.append_child("lines");
    for (const std::vector<std::string>& line : Script.Lines) {
        // The size is tested first because both ids are read by position.
        if (line.size() < 2 || line[0] != wanted) continue;
        pugi::xml_node node = lines.append_child("line");
        node.append_attribute("id") = line[1].c_str();
        // For the row "D1 L2 2D" the id is "L2" and the name "Line L2"; the values below are the
        // same for every line.
        node.append_attribute("name") = ("Line " + line[1]).c_str();
        node.append_attribute("serialnumber") = "SN-1";
        node.append_child("displayMode").append_attribute("name") = "Standard";
        node.append_child("synchronizationmode").append_attribute("name") = "Automatic";
        node.append_child("asyncsupport").append_attribute("value") = "1";
        AddSensorTypes(node, line, 2);
    }
}

// Reads the command, records the request and builds the answer: first the status, then, if that is
// good, the part that belongs to the command. An unknown command gets a bare status 0.
std::string Answer(const std::string& RequestText)
{
    pugi::xml_document request;
    request.load_string(RequestText.c_str());
    const pugi::xml_node acquisition = request.child("trophy").child("acquisition");
    const std::string command = acquisition.attribute("command").as_string();
    // Recorded before the status is looked up, so requests that are answered with an error are
    // kept too.
    Record(command, RequestText);

    pugi::xml_document answer;
    pugi::xml_node root = answer.append_child("trophy");
    root.append_attribute("type") = "acquisition";
    pugi::xml_node node = root.append_child("acquisition");
    node.append_attribute("command") = command.c_str();
    // A status for the very command goes before the one for "*".
    auto status = Script.Status.find(command);
    if (status == Script.Status.end()) status = Script.Status.find("*");
    pugi::xml_node statusNode = node.append_child("status");
    // A scripted code of "0" counts as success and its message is dropped, which lets one command
    // succeed while "*" fails the rest.
    const bool ok = status == Script.Status.end() || status->second.first == "0";
    statusNode.append_attribute("code") = ok ? "0" : status->second.first.c_str();
    if (!ok) statusNode.append_attribute("message") = status->second.second.c_str();
    if (ok) {
        if (command == "acquire") {
            AnswerAcquire(acquisition, node);
        } else if (command == "setasyncinformation") {
            // The device delivers later: the files are written, but not listed in the answer.
            pugi::xml_document unlisted;
            AnswerAcquire(acquisition, unlisted.append_child("acquisition"));
        }
        else if (command == "queryimagefilesinformation") AnswerInformation(acquisition, node);
        else if (command == "querydevices") AnswerDevices(acquisition, node);
        else if (command == "querylines") AnswerLines(acquisition, node);
    }
    std::ostringstream text;
    answer.save(text);
    return text.str();
}

}  // namespace

// The argument is not used. The other scripted calls load the script too, so none of them depends
// on this one having run.
FAKE_EXPORT int32_t AcquisitionDllInit(int32_t)
{
    LoadScript();
    return Script.InitOk ? 1 : 0;
}

#ifndef FAKE_TROPHY_WITHOUT_RELEASE
FAKE_EXPORT void AcquisitionDllRelease(int32_t) {}
#endif

FAKE_EXPORT int32_t AcquisitionInfo(const char* Key, const char** Value)
{
    LoadScript();
    const auto found = Script.Info.find(Key);
    // An unknown key leaves Value as it was, so the caller must look at the result first.
    if (found == Script.Info.end()) return 0;
    // Copied out of the script, so the pointer survives the loading of another script.
    InfoValue = found->second;
    *Value = InfoValue.c_str();
    return 1;
}

// A handle is the address of a string on the heap. Requests and answers are both of this kind, and
// each must be given to AcquisitionXMLDestroy once.
FAKE_EXPORT intptr_t AcquisitionXMLCreate() { return reinterpret_cast<intptr_t>(new std::string()); }

FAKE_EXPORT void AcquisitionXMLSet(intptr_t Handle, const char* Xml) { *reinterpret_cast<std::string*>(Handle) = Xml; }

FAKE_EXPORT intptr_t Acquisition(intptr_t Request)
{
    LoadScript();
    if (!Script.Answers) return 0;
    // The answer is a new string with a handle of its own; the request stays with the caller, who
    // has both to destroy.
    return reinterpret_cast<intptr_t>(new std::string(Answer(*reinterpret_cast<std::string*>(Request))));
}

// The text belongs to the handle, so the pointer ends when the handle is set again or destroyed.
FAKE_EXPORT const char* AcquisitionXMLGet(intptr_t Handle) { return reinterpret_cast<std::string*>(Handle)->c_str(); }

// Handle 0, the result of a scripted "noanswer", may be passed too, since deleting a null pointer
// does nothing.
FAKE_EXPORT void AcquisitionXMLDestroy(intptr_t Handle) { delete reinterpret_cast<std::string*>(Handle); }
