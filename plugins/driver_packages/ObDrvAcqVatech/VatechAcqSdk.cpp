/*
 * Starts an external acquisition program for one patient and finds out what it produced by
 * comparing file times from before and after the run. Settings are loaded from and saved to a
 * values record; Run works on its own copies in TVatechAcqSdk, which have to be filled beforehand.
 * Run checks the configuration, notes the file times, writes the patient to an ini file or
 * registry file, waits for the program and then reports changed CT files and a changed image
 * through the two callbacks. The pixel-size readers stand apart: Run does not call them, they
 * serve whoever receives the files.
 */
#include "plugins/driver_packages/ObDrvAcqVatech/VatechAcqSdk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "foundation/system/Processes.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/CommandLine.h"
#include "foundation/util/LogCategories.h"
#include "imaging/codecs/MemoryPointerStream.h"
#include "imaging/dicom/DicomDataElements.h"
#include "imaging/dicom/DicomReader.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Registry.h"

namespace orbenta::ObDrvAcqVatech {
namespace {

namespace fs = std::filesystem;

// Indexed by TVatechModality, so the order has to follow the enumerators. Load and Save both use
// these names, and changing one would lose the stored settings of that modality.
const char* const kModalityKeys[vmCount] = {"intra", "pan", "ceph", "tomo"};

// Image and tag files of a unit are far below this.
constexpr int64_t kMaxReadBytes = int64_t(512) << 20;

// Returns the whole content or raises with the system's error text. Limit goes to both the open
// and the read.
std::string ReadWhole(const std::string& FileName, int64_t Limit)
{
    int error = 0;
    const int fd = OpenRegularFileForReading(FileName, Limit, error);
    if (fd < 0) throw Exception("Cannot read " + FileName + ": " + SysErrorMessage(error));
    std::string content;
    error = ReadAllBytes(fd, Limit, content);
    ::close(fd);
    // Tested only after the descriptor is closed, so that raising does not leak it.
    if (error != 0) throw Exception("Cannot read " + FileName + ": " + SysErrorMessage(error));
    return content;
}

// The current value of each key is passed as the default, so a name absent from the record keeps
// what Keys held before. The seven names are all plain strings: a swapped pair compiles without a
// warning, and Name comes last here although it is fourth in the struct.
void LoadKeys(IPersistentValues* Values, TVatechSdkPatientKeys& Keys, const char* ChartNo, const char* First,
              const char* Last, const char* Gender, const char* Birthday, const char* Age, const char* Name)
{
    Keys.ChartNo = Values->GetString(ChartNo, Keys.ChartNo);
    Keys.FirstName = Values->GetString(First, Keys.FirstName);
    Keys.LastName = Values->GetString(Last, Keys.LastName);
    Keys.Gender = Values->GetString(Gender, Keys.Gender);
    Keys.Birthday = Values->GetString(Birthday, Keys.Birthday);
    Keys.Age = Values->GetString(Age, Keys.Age);
    Keys.Name = Values->GetString(Name, Keys.Name);
}

// Counterpart of LoadKeys with the same parameter order. Both calls for a storage have to pass the
// same names, or saved keys are not found again.
void SaveKeys(IPersistentValues* Values, const TVatechSdkPatientKeys& Keys, const char* ChartNo, const char* First,
              const char* Last, const char* Gender, const char* Birthday, const char* Age, const char* Name)
{
    Values->SetString(ChartNo, Keys.ChartNo);
    Values->SetString(First, Keys.FirstName);
    Values->SetString(Last, Keys.LastName);
    Values->SetString(Gender, Keys.Gender);
    Values->SetString(Birthday, Keys.Birthday);
    Values->SetString(Age, Keys.Age);
    Values->SetString(Name, Keys.Name);
}

// Tells a missing entry from one that holds an empty text or 0, which the getters with defaults
// cannot do.
bool HasValue(IPersistentValues* Values, const std::string& Name)
{
    IntfPtr<IPersistentValue> value;
    return Values->FindValue(Name, value);
}

// The text stored for a mode. Load compares with the same words, and both sides fall back to the
// ini file for anything else.
const char* ModeName(TPatInfoSaveMode Mode)
{
    switch (Mode) {
    case TPatInfoSaveMode::psmNone: return "psmNone";
    case TPatInfoSaveMode::psmRegistry: return "psmRegistry";
    default: return "psmIniFile";
    }
}

// The lines the patient is handed over in: name and value, in the vendor program's order.
std::vector<std::pair<std::string, std::string>> PatientLines(const TVatechSdkPatientKeys& Keys,
                                                              const TVatechSdkAcqParameters& Patient, TDateTime Today)
{
    // A birth date of 0 means unknown: the birthday is then written empty and the age as 0,
    // instead of being worked out from day zero.
    const bool born = Patient.BirthDate != 0;
    // For Jo Doe, born on 1 February 1960, the name line is "Jo^Doe" and the birthday "19600201".
    // The texts pass through VatechPatientText, so none of them can break the line structure of
    // the file.
    return {
        {Keys.ChartNo, VatechPatientText(Patient.ChartNo)},
        {Keys.FirstName, VatechPatientText(Patient.FirstName)},
        {Keys.LastName, VatechPatientText(Patient.LastName)},
        {Keys.Name, VatechPatientText(Format("%s^%s", Patient.FirstName, Patient.LastName))},
        {Keys.Gender, VatechGenderText(Patient.Gender)},
        {Keys.Birthday, born ? FormatDateTime("yyyymmdd", Patient.BirthDate) : std::string()},
        {Keys.Age, std::to_string(born ? VatechAge(Patient.BirthDate, Today) : 0)},
    };
}

// Every key becomes the name of a written line, so an empty one stops the hand-over before a file
// is touched. The first empty key is the one reported, with Suffix appended to the message.
void CheckKeys(const TVatechSdkPatientKeys& Keys, const std::string& Suffix)
{
    const std::pair<const std::string*, const char*> checks[] = {
        {&Keys.ChartNo, "ChartNo"}, {&Keys.FirstName, "FirstName"}, {&Keys.LastName, "LastName"}, {&Keys.Name, "Name"},
        {&Keys.Gender, "Gender"},   {&Keys.Birthday, "Birthday"},   {&Keys.Age, "Age"}};
    for (const auto& [key, name] : checks)
        if (key->empty()) throw Exception(Format("Vatech patient info %s key is not configured", name) + Suffix);
}

}  // namespace

// ---- settings ----

void TVatechAcqSettings::Load(IPersistentValues* Values)
{
    // Comes first so that leaving early on a null or empty record gives the defaults, and so that
    // nothing from an earlier Load remains.
    Reset();
    if (Values == nullptr || Values->GetCount() == 0) return;
    ExeFn = Values->GetString("ExeFn", "");
    ImageFn = Values->GetString("ImageFn", "");
    CtPath = Values->GetString("CtPath", "");
    const std::string mode = Values->GetString("PatStorageMode", "psmIniFile");
    // A missing or unknown mode ends up as the ini file.
    PatStorageMode = SameText(mode, "psmNone")       ? TPatInfoSaveMode::psmNone
                     : SameText(mode, "psmRegistry") ? TPatInfoSaveMode::psmRegistry
                                                     : TPatInfoSaveMode::psmIniFile;
    // The file name lies at the top of the record, while the section and the key names lie in the
    // nested one.
    Ini.FileName = Values->GetString("PatInfoFn", "");
    if (HasValue(Values, "PatientInfoStorage_IniFile")) {
        const IntfPtr<IPersistentValues> ini = Values->GetValues("PatientInfoStorage_IniFile", false);
        Ini.Section = ini->GetString("InfoSection", Ini.Section);
        LoadKeys(ini.get(), Ini.Keys, "ChartNumKey", "FirstNameKey", "LastNameKey", "GenderKey", "BirthdayKey", "AgeKey", "NameKey");
    }
    if (HasValue(Values, "PatientInfoStorage_Registry")) {
        const IntfPtr<IPersistentValues> registry = Values->GetValues("PatientInfoStorage_Registry", false);
        Registry.RootKey = registry->GetString("PatRegStorage_RootKeyName", Registry.RootKey);
        Registry.KeyPath = registry->GetString("PatRegStorage_KeyName", Registry.KeyPath);
        LoadKeys(registry.get(), Registry.Values, "PatRegStorage_ChartNumKey", "PatRegStorage_FNameKey",
                 "PatRegStorage_LNameKey", "PatRegStorage_GenderKey", "PatRegStorage_BirthdayKey", "PatRegStorage_AgeKey",
                 "PatRegStorage_NameKey");
    }
    for (int m = 0; m < vmCount; ++m) {
        if (!HasValue(Values, kModalityKeys[m])) continue;
        const IntfPtr<IPersistentValues> modality = Values->GetValues(kModalityKeys[m], false);
        Modalities[m].DefPixSz = modality->GetDouble("DefPixSz", 0);
        Modalities[m].CmdParameters = modality->GetString("CmdParameters", "");
    }
    // Older records kept only the pano and ceph sizes at the top.
    if (HasValue(Values, "DefPanoPixSz") && !HasValue(Values, "pan")) {
        // Save writes "DefPanoPixSz" as well, so its presence alone does not mark an older record;
        // the missing "pan" does. Where "pan" exists, the sizes read in the loop above stand.
        const double pano = Values->GetDouble("DefPanoPixSz", 0);
        const double ceph = Values->GetDouble("DefCephPixSz", 0);
        if (pano != 0) {
            // Pano 100 and ceph 140 give 100 for intra, pan and tomo and 140 for ceph; with ceph 0
            // all four get 100. With pano 0 the ceph size is not taken over either.
            Modalities[vmIntra].DefPixSz = Modalities[vmPan].DefPixSz = Modalities[vmTomo].DefPixSz = pano;
            Modalities[vmCeph].DefPixSz = ceph != 0 ? ceph : pano;
        }
    }
}

void TVatechAcqSettings::Save(IPersistentValues* Values) const
{
    Values->SetString("ExeFn", ExeFn);
    Values->SetString("ImageFn", ImageFn);
    Values->SetString("CtPath", CtPath);
    Values->SetString("PatStorageMode", ModeName(PatStorageMode));
    Values->SetString("PatInfoFn", Ini.FileName);
    // These sizes at the top repeat the nested ones written below. Load goes by the nested ones
    // whenever "pan" is there.
    Values->SetDouble("DefIntraPixSz", Modalities[vmIntra].DefPixSz);
    Values->SetDouble("DefPanoPixSz", Modalities[vmPan].DefPixSz);
    Values->SetDouble("DefCephPixSz", Modalities[vmCeph].DefPixSz);
    const IntfPtr<IPersistentValues> ini = Values->GetValues("PatientInfoStorage_IniFile", true);
    ini->SetString("InfoSection", Ini.Section);
    SaveKeys(ini.get(), Ini.Keys, "ChartNumKey", "FirstNameKey", "LastNameKey", "GenderKey", "BirthdayKey", "AgeKey", "NameKey");
    const IntfPtr<IPersistentValues> registry = Values->GetValues("PatientInfoStorage_Registry", true);
    registry->SetString("PatRegStorage_RootKeyName", Registry.RootKey);
    registry->SetString("PatRegStorage_KeyName", Registry.KeyPath);
    SaveKeys(registry.get(), Registry.Values, "PatRegStorage_ChartNumKey", "PatRegStorage_FNameKey", "PatRegStorage_LNameKey",
             "PatRegStorage_GenderKey", "PatRegStorage_BirthdayKey", "PatRegStorage_AgeKey", "PatRegStorage_NameKey");
    for (int m = 0; m < vmCount; ++m) {
        const IntfPtr<IPersistentValues> modality = Values->GetValues(kModalityKeys[m], true);
        modality->SetDouble("DefPixSz", Modalities[m].DefPixSz);
        modality->SetString("CmdParameters", Modalities[m].CmdParameters);
    }
}

// Only blanks at the ends are dropped; everything between them has to be one number. "0,1" gives
// 0.1, while "1,000.5" becomes "1.000.5", where parsing stops at the second point and the text is
// refused.
std::optional<double> ParsePixelSizeText(const std::string& Text)
{
    std::string text = Text;
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) return 0.0;
    for (char& c : text)
        if (c == ',') c = '.';
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "nan" and "inf". The negated comparison catches the first, since a
    // comparison with NaN is false, and the upper bound catches the second. 1e6 micrometres are
    // one metre.
    if (error != std::errc() || end != text.data() + text.size() || !(value >= 0) || value > 1e6) return std::nullopt;
    return value;
}

// ---- the patient ----

std::string VatechGenderText(uint8_t Gender)
{
    if (Gender == 0 || Gender == 2) return "M";
    if (Gender == 1) return "F";
    return {};
}

int32_t VatechAge(TDateTime BirthDate, TDateTime Today)
{
    // Date values count days: 10000 days / 365.25 = 27.4, which gives 27.
    return static_cast<int32_t>(std::trunc((Today - BirthDate) / 365.25));
}

std::string VatechPatientText(std::string_view Text)
{
    std::string clean;
    // The cast matters where char is signed: bytes from 128 up, as in UTF-8 letters, would be
    // negative there and be dropped as control characters. "Jo\r\n[X]" becomes "Jo[X]".
    for (const char c : Text)
        if (static_cast<unsigned char>(c) >= 32 && c != 127) clean += c;
    return clean;
}

// Checks the whole configuration first, then loads the existing file, sets the patient's lines in
// the one section and writes everything back. Other sections and keys are kept because the old
// content is loaded before.
void WritePatientIniFile(const TVatechSdkPatientIniFileSettings& Settings, const TVatechSdkAcqParameters& Patient,
                         TDateTime Today)
{
    if (Settings.FileName.empty()) throw Exception("Vatech patient inifile is not configured");
    const std::string suffix = "\r\n\r\n" + Settings.FileName;
    if (Settings.Section.empty()) throw Exception("Vatech patient info section name is not configured: " + suffix);
    CheckKeys(Settings.Keys, ": " + suffix);
    // The file is read through a descriptor that refuses links, and replaced whole.
    std::string content;
    // symlink_status does not follow links, so a link with a missing target counts as existing. It
    // goes to ReadWhole and raises there instead of being taken for a file yet to be created. The
    // limit is 1 MiB.
    if (fs::exists(fs::symlink_status(Settings.FileName))) content = ReadWhole(Settings.FileName, 1 << 20);
    TMemIniFile ini(Settings.FileName, content);
    for (const auto& [key, value] : PatientLines(Settings.Keys, Patient, Today)) ini.WriteString(Settings.Section, key, value);
    // Until this call the changes exist only in memory, so an error before it leaves the file as
    // it was.
    ini.UpdateFile();
}

void WritePatientRegistry(const TVatechSdkPatientRegistrySettings& Settings, const TVatechSdkAcqParameters& Patient,
                          TDateTime Today)
{
    if (Settings.KeyPath.empty()) throw Exception("Vatech patient registry keyname is not configured");
    CheckKeys(Settings.Values, "");
    // Any root key other than this one, an empty or misspelt one included, leads to the current
    // user's file.
    const bool machine = SameText(Settings.RootKey, "HKEY_LOCAL_MACHINE");
    const std::string file = RegistryFolder() + (machine ? "/HKEY_LOCAL_MACHINE.ini" : "/HKEY_CURRENT_USER.ini");
    try {
        std::string content;
        if (fs::exists(fs::symlink_status(file))) content = ReadWhole(file, 16 << 20);
        TMemIniFile ini(file, content);
        // The key path serves as the section name and is stripped of control characters like the
        // values, so it cannot start a line of its own.
        for (const auto& [name, value] : PatientLines(Settings.Values, Patient, Today))
            ini.WriteString(VatechPatientText(Settings.KeyPath), name, value);
        ini.UpdateFile();
    } catch (const std::exception&) {
        // Whatever fails in reading or writing the file is reported as this one message naming the
        // key.
        throw Exception(Format("Unable to open registry key '%s'", Settings.KeyPath));
    }
}

// ---- pixel sizes ----

bool ReadPixelSizeFromTagBytes(std::string_view Bytes, double& X, double& Y)
{
    // Set first so that every way out with false leaves both at 0.
    X = Y = 0;
    TStringList entries;
    // The bytes are a run of "[name]value" entries, where a value reaches up to the next "[" or
    // the end. A "[" without a closing bracket ends the search.
    size_t at = Bytes.find('[');
    while (at != std::string_view::npos) {
        const size_t close = Bytes.find(']', at + 1);
        if (close == std::string_view::npos) break;
        const std::string_view name = Bytes.substr(at + 1, close - at - 1);
        const size_t next = Bytes.find('[', close + 1);
        const std::string_view value = Bytes.substr(close + 1, next == std::string_view::npos ? std::string_view::npos : next - close - 1);
        // The first 5 bytes of the value are skipped and two 8-byte doubles follow at 5 and 13,
        // hence at least 5 + 8 + 8 = 21 bytes. A shorter entry is passed over and the search goes
        // on.
        if (name == "Calibration" && value.size() >= 21) {
            double x = 0, y = 0;
            // Copied because the doubles need not be aligned inside the text. They are taken in
            // the byte order of the machine.
            std::memcpy(&x, value.data() + 5, 8);
            std::memcpy(&y, value.data() + 13, 8);
            // A size that is no finite positive number is refused.
            if (!std::isfinite(x) || !std::isfinite(y) || x <= 0 || y <= 0 || x > 1e3 || y > 1e3) return false;
            // From millimetres to micrometres: 0.1 becomes 100.
            X = x * 1000;
            Y = y * 1000;
            return true;
        }
        at = next;
    }
    return false;
}

bool ReadPixelSizeFromTagFile(const std::string& FileName, double& X, double& Y)
{
    if (FileName.empty()) throw Exception("ReadPixelSizeFromTagFile: filename parameter is empty");
    if (!fs::exists(FileName)) throw Exception("ReadPixelSizeFromTagFile: file does not exist: " + FileName);
    return ReadPixelSizeFromTagBytes(ReadWhole(FileName, 64 << 20), X, Y);
}

bool ReadDicomPixelSize(std::string_view Bytes, double& X, double& Y)
{
    X = Y = 0;
    // The length is tested first, since substr raises when its start lies beyond the end. 132 is
    // the offset 128 plus the four letters.
    if (Bytes.size() < 132 || Bytes.substr(128, 4) != "DICM") return false;
    try {
        TDicomReader reader(new TMemoryPointerStream(Bytes.data(), static_cast<int64_t>(Bytes.size())), 0, true);
        // The order is the precedence. A tag that is missing or holds an unusable pair passes the
        // turn to the next, and the first usable pair ends the loop.
        for (const uint32_t tag : {0x00280030u, 0x00181164u, 0x00182010u}) {
            double first = 0, second = 0;
            // As in the tag file: a spacing is taken only as a finite size of at most a metre, so
            // that it stays finite in micrometres.
            if (reader.DataElements->GetDSPair(tag, first, second) && std::isfinite(first) && std::isfinite(second) &&
                first > 0 && second > 0 && first <= 1e3 && second <= 1e3) {
                // A pair of 0.1 and 0.2 gives Y = 100 and X = 200.
                Y = first * 1000;
                X = second * 1000;
                break;
            }
        }
    } catch (const std::exception& e) {
        LogDevice(std::string("Vatech DICOM pixel size: ") + e.what(), llInfo);
        // The result stays true after an error, because the marker was found. A caller has to test
        // X and Y for 0 before using them.
        X = Y = 0;
    }
    return true;
}

// Raises when the file itself cannot be read, unlike damaged DICOM content, which is only logged.
bool ReadDicomPixelSizeFromFile(const std::string& FileName, double& X, double& Y)
{
    return ReadDicomPixelSize(ReadWhole(FileName, kMaxReadBytes), X, Y);
}

// ---- the run ----

std::vector<TCtFileStamp> CtFolderStamps(const std::string& Folder)
{
    // Errors of the listing are not raised: a folder that cannot be opened gives an empty list,
    // and a failure on the way gives the files found so far.
    std::vector<TCtFileStamp> stamps;
    std::error_code error;
    for (fs::directory_iterator it(Folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (!SameText(path.extension().string(), ".dcm")) continue;
        struct stat st {};
        // lstat looks at the entry itself, so links are left out along with folders, as are files
        // that vanished since they were listed.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005. Whole seconds would
        // miss a file rewritten within the same second.
        stamps.push_back({path.filename().string(), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
    }
    std::ranges::sort(stamps, {}, &TCtFileStamp::Name);
    return stamps;
}

namespace {

// The file's modification time in nanoseconds, or 0 when it is missing. An image first created by
// the run therefore goes from 0 to a real time and counts as changed. Links are followed here.
int64_t FileStamp(const std::string& FileName)
{
    struct stat st {};
    if (::stat(FileName.c_str(), &st) != 0) return 0;
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

// Parameters comes by value because empty patient fields are filled in below without touching the
// caller's data. Every check comes before the first write, so a faulty configuration leaves the
// patient file alone.
void TVatechAcqSdk::Run(TVatechSdkAcqParameters Parameters)
{
    if (ExeFn.empty()) throw Exception("Vatech acquisition program not configured");
    if (!fs::exists(ExeFn)) throw Exception("Vatech acquisition program does not exist: " + ExeFn);
    if (ImageFn.empty()) throw Exception("Vatech image filename is not configured");
    std::error_code error;
    if (!CtPath.empty() && !fs::is_directory(CtPath, error)) throw Exception("Vatech CT output folder does not exist: " + CtPath);
    // The path comes from the practice's database: only a program the administrator listed runs.
    std::string problem;
    std::optional<TProcessCommand> command = TrustedProgramCommand(ExeFn, problem);
    if (!command) throw Exception("Vatech acquisition program is not allowed: " + ExeFn);
    // The typed parameters are split into single arguments and added after those the command
    // already has; empty ones are dropped.
    if (!Parameters.CmdParameters.empty()) {
        TStringList arguments;
        ParseCommandLine(Parameters.CmdParameters, arguments);
        for (int i = 0; i < arguments.Count(); ++i)
            if (!arguments[i].empty()) command->Arguments.push_back(arguments[i]);
    }

    // Both stamps have to be taken before the program starts. Taken later, they would already
    // include its output, and nothing would count as new.
    const std::vector<TCtFileStamp> ctBefore = CtPath.empty() ? std::vector<TCtFileStamp>{} : CtFolderStamps(CtPath);
    const int64_t imageBefore = FileStamp(ImageFn);

    if (PatStorageMode != TPatInfoSaveMode::psmNone) {
        // Empty fields go out as placeholders: a patient without any data is handed over as chart
        // "0" and name "_^_".
        if (Parameters.ChartNo.empty()) Parameters.ChartNo = "0";
        if (Parameters.FirstName.empty()) Parameters.FirstName = "_";
        if (Parameters.LastName.empty()) Parameters.LastName = "_";
        switch (PatStorageMode) {
        case TPatInfoSaveMode::psmIniFile: WritePatientIniFile(Ini, Parameters, Now()); break;
        case TPatInfoSaveMode::psmRegistry: WritePatientRegistry(Registry, Parameters, Now()); break;
        default:
            // psmNone is excluded above, so only a number outside the enumeration gets here.
            throw Exception(Format("Vatech patient save mode \"%d\" not implemented", static_cast<int32_t>(PatStorageMode)));
        }
    }

    // What the run ends with is not used: the files it leaves tell.
    RunProgram(*command, "", true, false, false, true, 0, HostToBack);

    if (!CtPath.empty()) {
        std::vector<std::string> changed;
        // A stamp matches only if name and time are both equal, so new and rewritten files are
        // reported and deleted ones are not. The name order of CtFolderStamps carries over to the
        // list.
        for (const TCtFileStamp& stamp : CtFolderStamps(CtPath))
            if (std::ranges::find(ctBefore, stamp) == ctBefore.end()) changed.push_back((fs::path(CtPath) / stamp.Name).string());
        if (!changed.empty() && OnCtFolder) {
            std::string folder = CtPath;
            if (folder.back() != '/') folder += '/';
            OnCtFolder(folder, changed);
        }
    }
    if (fs::exists(ImageFn, error)) {
        LogDevice("Single image file found: " + ImageFn, llInfo);
        // An unchanged time means the image was there before this run. It may belong to another
        // patient and is not passed on.
        if (FileStamp(ImageFn) == imageBefore) {
            LogDevice("Single image file not changed", llInfo);
        } else if (OnImage) {
            // "/out/image.bmp" gives "/out/image.TAG". Where the file system is case-sensitive,
            // only this upper-case spelling is found.
            const std::string tag = fs::path(ImageFn).replace_extension(".TAG").string();
            OnImage(ImageFn, fs::exists(tag, error) ? tag : std::string());
        }
    } else {
        LogDevice("Single image file not found: " + ImageFn, llInfo);
    }
}

}  // namespace orbenta::ObDrvAcqVatech
