// The input form's imports of images other programs leave: the automatic 2D import's settings in
// a configuration's section, a CT driver's 2D list (identifiers, modalities, notes, the image
// file, and the illumination and filter values the driver gives each image), and the NNT bridge's
// folder with a request naming a file in it. Every input must end in images taken or skipped,
// never in a crash, a leak or a hang; the folder import deletes exactly the files it took and
// nothing outside its folder.
//
// Input: the first byte chooses. 0: the rest is the configuration ini. 1: a byte of switches
// (bit 0 the automatic import runs, bit 1 it takes all modalities), 96 bytes of the driver's
// values, lines of tab-separated entries (identifier, modality, notes, preview: "same", "none"
// or none) up to a NUL, then the image file's bytes. 2: lines of file names in the NNT folder (a
// name starting with "@" is a link to a file outside it), a NUL, then the request.
#include <strings.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/interfaces/CtIntf.h"
#include "acquisition/interfaces/MxIntf.h"
#include "acquisition/ui/InputFormSources.h"
#include "acquisition/ui/SideDialogs.h"
#include "fuzz/FuzzInputFile.h"
#include "fuzz/FuzzValues.h"
#include "model/storage_api/ImageList.h"
#include "platform/rtl/IniFiles.h"
#include "platform/win/GlobalMemory.h"

using namespace orbenta;
namespace fs = std::filesystem;

namespace {

std::vector<std::string_view> Ct2DSplit(std::string_view Text, char Separator, size_t Most)
{
    std::vector<std::string_view> parts;
    while (parts.size() < Most) {
        const size_t end = Text.find(Separator);
        parts.push_back(Text.substr(0, end));
        if (end == std::string_view::npos) break;
        Text.remove_prefix(end + 1);
    }
    return parts;
}

// The values a driver gives an image, taken from the input as they come.
class TCt2DValues {
public:
    TCt2DValues(const uint8_t* Data, size_t Size) : data_(Data), size_(Size) {}
    double Real(size_t Index) const { return Read<double>(Index * 8); }
    int32_t Integer(size_t Index) const { return Read<int32_t>(Index * 8); }
    bool Flag(size_t Index) const { return (Read<uint8_t>(88 + Index / 8) >> (Index % 8) & 1) != 0; }

private:
    template <class T>
    T Read(size_t At) const
    {
        T value{};
        if (At + sizeof value <= size_) std::memcpy(&value, data_ + At, sizeof value);
        return value;
    }
    const uint8_t* data_;
    size_t size_;
};

class TCt2DEntry final : public THvxInterfacedObject,
                         public I2DImage,
                         public ICt2DImageIllumination,
                         public ICt2DImageFilters {
public:
    TCt2DEntry(const std::vector<std::string_view>& Fields, const std::string& File, const TCt2DValues& Values)
        : values_(Values), file_(File)
    {
        auto field = [&](size_t i) { return i < Fields.size() ? std::string(Fields[i]) : std::string(); };
        id_ = field(0);
        modality_ = field(1);
        notes_ = field(2);
        const std::string preview = field(3);
        preview_ = preview == "same" ? File : preview == "none" ? File + ".missing" : std::string();
    }
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<I2DImage, ICt2DImageIllumination, ICt2DImageFilters>(this, iid, obj);
    }
    std::string GetIdentifier() override { return id_; }
    std::string GetModality() override { return modality_; }
    std::string GetPreviewFileName() override { return preview_; }
    std::string GetImageFileName() override { return file_; }
    TDateTime GetDate() override { return values_.Real(0); }
    std::string GetNotes() override { return notes_; }

    double GetGamma() override { return values_.Real(1); }
    double GetBlackClip() override { return values_.Real(2); }
    double GetWhiteClip() override { return values_.Real(3); }
    bool GetEqualizeEnabled() override { return values_.Flag(0); }
    double GetEqualizeStrength() override { return values_.Real(4); }

    bool GetMaskEnabled() override { return values_.Flag(1); }
    int32_t GetMaskInset() override { return values_.Integer(5); }
    int32_t GetMaskRadius() override { return values_.Integer(6); }
    bool GetNoiseFilterEnabled() override { return values_.Flag(2); }
    double GetNoiseRadius() override { return values_.Real(7); }
    bool GetSuperFilterEnabled() override { return values_.Flag(3); }
    double GetSuperFilterSd() override { return values_.Real(8); }
    double GetSuperFilterAm() override { return values_.Real(9); }
    int32_t GetSuperFilterThreshold() override { return values_.Integer(10); }
    bool GetNegative() override { return values_.Flag(4); }
    bool GetUnsharpEnabled() override { return values_.Flag(5); }
    double GetUnsharpRadius() override { return values_.Real(1) * 3; }
    double GetUnsharpAmount() override { return values_.Real(2) * 3; }
    int32_t GetUnsharpThreshold() override { return values_.Integer(11); }
    bool GetMedianEnabled() override { return values_.Flag(6); }

private:
    TCt2DValues values_;
    std::string file_, id_, modality_, notes_, preview_;
};

class TCt2DTarget final : public ICt2DImportTarget {
public:
    bool IsStoredForPatient(const std::string& ImageId) override { return ImageId.starts_with("S"); }
    bool IsHeldByForm(const std::string& ImageId) override { return ImageId.starts_with("H"); }
    void SaveWaitingImage() override {}
    void Accept(HGLOBAL Dib, HGLOBAL Preview, TDateTime, const std::string&, const std::string&,
                const std::string&) override
    {
        GlobalFree(Dib);
        if (Preview != nullptr) GlobalFree(Preview);
        ++Taken;
    }
    int Taken = 0;
};

void Ct2DSettings(std::string_view Text)
{
    const TMemIniFile ini("", Text);
    const TAuto2DImportSettings settings = ReadAuto2DImportSettings(ini, "inform;0");
    for (const std::string_view modality : Ct2DSplit(settings.Modalities, ';', 16)) ImageKindCodeFromName(modality);
    for (const char* modality : {"Intra", "Pan", "Ceph", "Scout", ""})
        Ct2DModalityWanted({true, settings.AllModalities, settings.Modalities}, modality);
}

void Ct2DList(const uint8_t* Data, size_t Size)
{
    if (Size < 97) return;
    const TCt2DValues values(Data + 1, 96);
    const std::string_view rest(reinterpret_cast<const char*>(Data) + 97, Size - 97);
    const size_t end = std::min(rest.find('\0'), rest.size());
    const std::string_view file = rest.substr(std::min(end + 1, rest.size()));
    const std::string& path = fuzzing::WriteNamedInputFile("ct2d.img", reinterpret_cast<const uint8_t*>(file.data()),
                                                           file.size());
    const IntfPtr<T2DImages> images = MakeIntf<T2DImages>();
    for (const std::string_view line : Ct2DSplit(rest.substr(0, end), '\n', 8))
        images->Add(MakeIntf<TCt2DEntry>(Ct2DSplit(line, '\t', 4), path, values));
    TCt2DTarget target;
    const int taken = Import2DImages(*images, {(Data[0] & 1) != 0, (Data[0] & 2) != 0, "Pan;Ceph"}, target);
    if (taken != target.Taken || taken > images->GetCount()) std::abort();
}

// A folder of the run's own, emptied for each input, and a file outside it that must stay.
struct TNntFolders {
    fuzzing::TScratchFolder Scratch{"ob-fuzz-nnt"};
    const fs::path& Root = Scratch.Path;
    std::string Outside = (Root / "outside.dcm").string();
};

void NntFolder(std::string_view Text)
{
    static const TNntFolders folders;
    const fs::path folder = folders.Root / "export";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folders.Outside) << "outside";
    const size_t end = std::min(Text.find('\0'), Text.size());
    std::vector<std::string> names;
    for (const std::string_view line : Ct2DSplit(Text.substr(0, end), '\n', 16)) {
        const bool link = line.starts_with("@");
        const std::string name(link ? line.substr(1) : line);
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || name.size() > 200)
            continue;
        std::error_code ec;
        if (link)
            fs::create_symlink(folders.Outside, folder / name, ec);
        else
            std::ofstream(folder / name) << name;
        if (!ec) names.push_back(name);
    }
    const std::string request = std::string(Text.substr(std::min(end + 1, Text.size())));
    const std::string chosen = NntImportFolder(request.empty() ? request : (folder / request).string(), folder.string());
    if (!chosen.empty() && fs::path(chosen) != fs::canonical(folder)) std::abort();
    // A file is taken when its name has an even length and no "k".
    ImportNntFolder(
        folder.string(),
        [](const std::string& FileName, int32_t& Format, TDateTime& Date) -> HGLOBAL {
            Format = 2;
            Date = 0;
            return fs::path(FileName).filename().string().size() % 2 == 0 ? GlobalAlloc(GMEM_MOVEABLE, 1) : nullptr;
        },
        [](HGLOBAL Block, int32_t, TDateTime) {
            GlobalFree(Block);
            return true;
        });
    if (!fs::exists(folders.Outside)) std::abort();
    for (const std::string& name : names) {
        std::error_code ec;
        const bool regular = fs::is_regular_file(fs::symlink_status(folder / name, ec));
        const std::string extension = fs::path(name).extension().string();
        const bool taken = name.size() % 2 == 0 && extension.size() == 4 && strcasecmp(extension.c_str(), ".dcm") == 0;
        if (!fs::is_symlink(fs::symlink_status(folder / name, ec)) && regular == taken) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietRecordReaders();
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: Ct2DSettings(text); break;
    case 1: Ct2DList(data + 1, size - 1); break;
    default: NntFolder(text); break;
    }
    return 0;
}
