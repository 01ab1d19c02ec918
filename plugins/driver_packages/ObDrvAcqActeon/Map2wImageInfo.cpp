/*
 * Turns an information file into a TImageInfo: ReadImageInfoAt opens and reads it under a size
 * limit, then ParseImageInfo picks the fields from the text in memory. File errors make the read
 * fail, while absent keys take defaults and bad pixel sizes only add a line to Problems.
 */
#include "plugins/driver_packages/ObDrvAcqActeon/Map2wImageInfo.h"

#include <unistd.h>

#include <cstring>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::ObDrvAcqActeon {
namespace {

// MAP2W writes the pixel size with "." whatever the locale; an empty text means no size.
double ReadPixelSize(const TMemIniFile& Ini, const char* Key, std::vector<std::string>& Problems)
{
    // An absent key reads as "0" and a blank one returns on the next line, so neither is reported;
    // "abc" gives 0 and adds its text to Problems.
    const std::string text = Ini.ReadString("acquisition", Key, "0");
    if (Trim(text).empty()) return 0;
    double value = 0;
    if (TryStrToFloat(text, value)) return value;
    Problems.push_back("Invalid number:\r\n" + text);
    return 0;
}

}  // namespace

void ParseImageInfo(std::string_view Content, TImageInfo& Info, std::vector<std::string>& Problems)
{
    const TMemIniFile ini("", Content);
    Info.PatientName = ini.ReadString("Patient", "Name", "");
    Info.DoctorName = ini.ReadString("doctor", "name", "");
    Info.SensorType = ini.ReadString("sensor", "type", "");
    Info.SensorSerial = ini.ReadString("sensor", "serial", "");
    Info.SensorSize = ini.ReadInteger("sensor", "size", 0);
    Info.SensorInside = ini.ReadString("sensor", "inside", "");
    Info.Resolution = ini.ReadString("acquisition", "resolution", "");
    Info.Width = ini.ReadInteger("acquisition", "width", 0);
    Info.Height = ini.ReadInteger("acquisition", "height", 0);
    Info.PixelWidth = ReadPixelSize(ini, "PixelWidth", Problems);
    Info.PixelHeight = ReadPixelSize(ini, "PixelHeight", Problems);
    // Only the number 1 means true; 0, 2 or an absent key give false.
    Info.Mire = ini.ReadInteger("acquisition", "mire", 0) == 1;
    Info.File8 = ini.ReadString("acquisition", "File8", "");
    Info.File16 = ini.ReadString("acquisition", "File16", "");
}

bool ReadImageInfoAt(int Folder, const std::string& Name, TImageInfo& Info, std::vector<std::string>& Problems)
{
    int error = 0;
    const int fd = OpenRegularFileForReadingAt(Folder, Name, Map2wInfoFileMaxBytes, error);
    if (fd < 0) {
        Problems.push_back("Cannot open image information " + Name + ": " + std::strerror(error));
        return false;
    }
    std::string content;
    // The limit is given again because the file can still grow after it was opened.
    error = ReadAllBytes(fd, Map2wInfoFileMaxBytes, content);
    ::close(fd);
    if (error != 0) {
        Problems.push_back("Cannot read image information " + Name + ": " + std::strerror(error));
        return false;
    }
    // True means that the file was read, not that its keys were there: Width may still be 0 and
    // File8 or File16 empty.
    ParseImageInfo(content, Info, Problems);
    return true;
}

bool IsBareImageFileName(std::string_view Name)
{
    // A NUL would cut the name short in the C file calls: "a.tif", NUL, "x" would pass as one name
    // and open another, "a.tif".
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string_view::npos &&
           Name.find('\0') == std::string_view::npos;
}

TImageInfo* TImageDetectedList::Find(std::string_view Name) const
{
    // The items are held by pointer, so a result stays valid when Add grows the vector, but not
    // after Clear.
    for (const auto& item : items_)
        if (SameText(item->FileName, Name)) return item.get();
    return nullptr;
}

}  // namespace orbenta::ObDrvAcqActeon
