#include "app/core/SaveLastImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <limits>
#include <regex>
#include <set>

#include "foundation/base/HvxApp.h"
#include "foundation/system/GlobalData.h"
#include "foundation/system/LockFiles.h"
#include "foundation/util/TextUtils.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

constexpr int32_t LockTimeoutMs = 2000;
constexpr int32_t LockPauseMs = 300;

// The number of an image file name after its prefix, up to the first "."; 0 when not a number.
int64_t ImageNumber(std::string_view Rest)
{
    Rest = Rest.substr(0, Rest.find('.'));
    int64_t number = 0;
    const auto [end, ec] = std::from_chars(Rest.data(), Rest.data() + Rest.size(), number);
    return ec == std::errc() && end == Rest.data() + Rest.size() && number > 0 ? number : 0;
}

// The numbers in use after Prefix, whatever the extension.
std::set<int64_t> UsedImageNumbers(const std::string& Folder, const std::string& Prefix)
{
    std::set<int64_t> used;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(Prefix)) continue;
        if (const int64_t number = ImageNumber(std::string_view(name).substr(Prefix.size())); number > 0)
            used.insert(number);
    }
    return used;
}

}  // namespace

bool IsKeptImageFileName(const std::string& FileName)
{
    static const std::regex pattern(R"(-?[0-9]+-.*-Img[1-9][0-9]*(\.[A-Za-z0-9]{1,8})?)");
    return std::regex_match(FileName, pattern);
}

TObSaveLastImage::TObSaveLastImage(const std::string& Folder, int32_t Days, std::string LockOwner,
                                   std::function<TLastImagePatient()> Current)
    : TSaveLastImage(Folder, Days, IsKeptImageFileName), lockOwner_(std::move(LockOwner)), current_(std::move(Current))
{
}

std::string TObSaveLastImage::GetNewFileName(const std::string& Extension)
{
    const TLastImagePatient patient = current_ ? current_() : TLastImagePatient{};
    return NextImageFileName(patient.ClinicId, patient.PatientId, Extension);
}

int TObSaveLastImage::CreateNewFile(const std::string& Extension, std::string& Name)
{
    const TLastImagePatient patient = current_ ? current_() : TLastImagePatient{};
    return CreateNextImageFile(patient.ClinicId, patient.PatientId, Extension, Name);
}

std::string TObSaveLastImage::NextImageFileName(int32_t ClinicId, const std::string& PatientId,
                                                const std::string& Extension)
{
    std::string name;
    const int fd = CreateNextImageFile(ClinicId, PatientId, Extension, name);
    if (fd >= 0) ::close(fd);
    return name;
}

int TObSaveLastImage::CreateNextImageFile(int32_t ClinicId, const std::string& PatientId,
                                          const std::string& Extension, std::string& Name)
{
    Name.clear();
    const std::string& folder = Folder();
    if (folder.empty()) {
        ShowWarningMsg("Unable to save last image.");
        return -1;
    }
    // A shared folder may have been removed since the start; the images still have a place then.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    TFileLockHandle lock;
    InitLockFileRec(lock);
    std::string owner;
    std::string lockOwner = lockOwner_;
    if (lockOwner.empty()) lockOwner = Gd && !Gd->LockOwnerText.empty() ? Gd->LockOwnerText : DefaultLockOwner();
    if (!OpenLockFileWait(folder + "SaveLastImage.lck", lockOwner, lock, LockTimeoutMs, LockPauseMs, false, true,
                          owner)) {
        ShowWarningMsg(Format("Could not get lock for image history in folder '%s', because it is already locked by "
                              "user \"%s\"",
                              folder, owner));
        return -1;
    }
    const std::string prefix = MakeFileNameSafe(Format("%d-%s-Img", ClinicId, PatientId));
    int fd = -1;
    // The file is made here, under the lock: a name merely handed out could be taken by another
    // process before its image is written. A file made without the lock moves the number on.
    // The number after the highest in use; a file numbered at the highest number (anyone who can
    // write the folder can make one) sends the count back to the lowest free one instead of past
    // the end.
    const std::set<int64_t> used = UsedImageNumbers(folder, prefix);
    const auto next = [&used](int64_t Number) {
        do {
            Number = Number < std::numeric_limits<int64_t>::max() ? Number + 1 : 1;
        } while (used.count(Number) != 0);
        return Number;
    };
    for (int64_t number = next(used.empty() ? 0 : *used.rbegin());; number = next(number)) {
        const std::string name = folder + prefix + std::to_string(number) + Extension;
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
        if (fd >= 0) {
            // Kept images are patients' images: readable by the folder's group, by nobody else.
            if (::fchmod(fd, 0640) != 0) {
                ::close(fd);
                ::unlink(name.c_str());
                fd = -1;
                ShowWarningMsg(Format("Unable to save last image: %s", name));
                break;
            }
            Name = name;
            break;
        }
        if (errno != EEXIST) {
            ShowWarningMsg(Format("Unable to save last image: %s", name));
            break;
        }
    }
    ReleaseLockFile(lock);
    return fd;
}

}  // namespace orbenta
