// The information file MAP2W writes beside every image it puts into the image folder (an ini
// file with the extension ".nfo"), and the list of information files already handled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orbenta::ObDrvAcqActeon {

struct TImageInfo {
    std::string PatientName;
    std::string DoctorName;
    std::string SensorType;
    std::string SensorSerial;
    int32_t SensorSize = 0;
    std::string SensorInside;
    std::string Resolution;
    int32_t Width = 0;   // pixels
    int32_t Height = 0;  // pixels
    double PixelWidth = 0;
    double PixelHeight = 0;
    bool Mire = false;
    std::string File8;
    std::string File16;
    std::string FileName;  // the information file's name, without folder
    int64_t FileTime = 0;  // its modification time, nanoseconds since the epoch
};

// An information file is small; anything larger is not one of MAP2W's.
constexpr int64_t Map2wInfoFileMaxBytes = 64 * 1024;

// Fills Info's fields from the ini text Content (FileName and FileTime stay). A pixel size that is
// no number becomes 0 (no pixel size) and its text is added to Problems for the log.
void ParseImageInfo(std::string_view Content, TImageInfo& Info, std::vector<std::string>& Problems);

// Reads the information file Name of the open folder Folder: a link, a file that is not regular
// or one over Map2wInfoFileMaxBytes is refused. False with the reason in Problems when it cannot
// be read.
bool ReadImageInfoAt(int Folder, const std::string& Name, TImageInfo& Info, std::vector<std::string>& Problems);

// True for a bare file name an information file may name as its image: not empty, no "/", not
// "." or "..", so the image is always taken from inside the image folder.
bool IsBareImageFileName(std::string_view Name);

// The information files already reported, in the order found.
class TImageDetectedList {
public:
    void Add(std::unique_ptr<TImageInfo> Info) { items_.push_back(std::move(Info)); }
    void Clear() { items_.clear(); }
    // The first item whose FileName equals Name without regard to case, else null.
    TImageInfo* Find(std::string_view Name) const;
    size_t Count() const { return items_.size(); }

private:
    std::vector<std::unique_ptr<TImageInfo>> items_;
};

}  // namespace orbenta::ObDrvAcqActeon
