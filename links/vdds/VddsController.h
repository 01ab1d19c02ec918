// The practice-program side of the VDDS-media interface and its registry: the file VDDS_MMI.INI, in
// which practice programs (section "PVS") and imaging programs (section "BVS") list the names of
// their own sections; a private work folder for the parameter files; one command of a registered
// imaging program at a time, whose parameter file is polled for the callee's status with a
// time-out; a reported error becomes an EVddsCommandException.
//
// Runs on the caller's thread and blocks it while it waits (one-second steps unless OnWait is set).
// The clock is injectable, so that the waits can be tested without waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "links/vdds/VddsParams.h"
#include "links/vdds/VddsRegisterInfo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

// Where VDDS_MMI.INI lies: in the Windows folder of the machine's practice programs (a Wine
// prefix's "drive_c/windows", say), which the administrator names as the value "SystemRoot" of
// the registry key "SOFTWARE\Microsoft\Windows NT\CurrentVersion" (platform/win/Registry.h),
// when that is a full path; else in the machine-wide data folder, as the Windows folder is
// machine-wide.
std::string VddsMmiIniFileName();

// One entry of the image list an imaging program returns.
struct TVddsImageInfo {
    std::string MMOID;
    std::string TYPE;
    int32_t TYPENR = 0;
    std::string TEETH;
    TDateTime DateTime = 0;
    std::string XRAYCOMMENT;
    std::string COMMENT;
    double XRAYMS = 0;
    double XRAYCURRENT = 0;
    double XRAYVOLTAGE = 0;
};

class TVddsImageInfoList {
public:
    TVddsImageInfo& Add() { return items_.emplace_back(); }
    void Clear() { items_.clear(); }
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const TVddsImageInfo& operator[](int32_t Index) const { return items_.at(static_cast<size_t>(Index)); }

private:
    std::vector<TVddsImageInfo> items_;
};

// A callee's reported error: the level and the text it wrote.
class EVddsCommandException : public Exception {
public:
    EVddsCommandException(const std::string& Message, std::string ErrorText, int32_t ErrorLevel)
        : Exception(Message), ErrorText(std::move(ErrorText)), ErrorLevel(ErrorLevel)
    {
    }
    std::string ErrorText;
    int32_t ErrorLevel = 0;
};

// The controller's time: a millisecond tick count and a pause.
struct TVddsClock {
    std::function<int64_t()> TickCount;
    std::function<void(int32_t Milliseconds)> Sleep;
    // The steady clock and a real pause.
    static TVddsClock System();
};

class TVddsController {
public:
    TVddsController();

    // Activating takes the work folder (the configured one, else "ObVddsWorkDir" in the user's
    // private temporary folder), creates it with its parents and makes it the user's alone (0700);
    // "Unable to create Vdds work folder: " with the path when it cannot be made or is another
    // user's or a link. Deactivating only clears the flag. No effect when the state stays.
    void SetActive(bool Value);
    bool Active() const { return active_; }
    // Raises "Vdds controller not active" unless active.
    void CheckActive() const;

    void SetWorkFolder(const std::string& Folder) { workFolder_ = Folder; }
    const std::string& WorkFolder() const { return workFolder_; }
    const std::string& EffectiveWorkFolder() const { return effectiveWorkFolder_; }
    const std::string& MmiIniFileName() const { return mmiIniFileName_; }
    // The running program's file name without extension, taken on activation.
    const std::string& OwnProgramName() const { return ownProgramName_; }

    int32_t Timeout = 20000;  // milliseconds
    bool TimeoutEnabled = true;
    TVddsClock Clock = TVddsClock::System();

    std::function<void(TVddsController&, const TVddsBvsParams&, const TVdssParamsCommandInfo&, const std::string&)>
        OnBeforeExecute;
    std::function<void(TVddsController&, const TVdssParamsCommandInfo&, const std::string& ErrorText, int32_t ErrorLevel)>
        OnCommandResult;
    std::function<void(TVddsController&, const TVdssParamsCommandInfo&)> OnCancelled;
    // Called at every wait step in place of the pause; may set Cancel.
    std::function<void(TVddsController&, bool& Cancel)> OnWait;

    // Every read of VDDS_MMI.INI below reads it once, from the descriptor that was checked: it counts
    // only while it is a regular file of root or the user, which nobody else can replace in its
    // folder (one the others may not write, or a sticky one) and which is writable by neither its
    // group nor others, unless it is the user's own file in a folder nobody else may enter. Raises
    // "The programs of <file> are not run: ..." otherwise. A missing file lists nothing.
    // Appends the value of every entry of the section, in file order.
    void ReadSectionValues(const std::string& Section, TStrings& Values) const;
    void GetImagingPrograms(TStrings& Programs) const { ReadSectionValues("BVS", Programs); }
    // A value of section "PVS" equals Name, ignoring case.
    bool IsPvsRegistered(const std::string& Name) const;
    // False for an empty section name (without needing activation) or one VDDS_MMI.INI lacks;
    // otherwise reads Info.
    bool ReadBvsRegisterInfo(const std::string& SectionName, TBvsRegisterInfo& Info) const;
    bool ReadRegisterInfo(const std::string& SectionName, TPvsRegisterInfo& Info) const;
    // Registers an imaging program (index section "BVS") or a practice program ("PVS") under its
    // section name, which is returned in ID: the index keeps one "NAME<n>" line per program (an
    // ID already listed, in any letter case, stays where it is; a new one takes the first n whose
    // line is missing or empty), and the program's own section is written again from scratch.
    // The file is written once, whole, or not at all, with mode 0644 in any folder. Raises "Vdds controller not active",
    // "Bvs ID not specified" / "RegisterPVS: Pvs ID not specified" and the ini file's errors.
    void RegisterBVS(const TBvsRegisterInfo& Info, std::string& ID);
    void RegisterPVS(const TPvsRegisterInfo& Info, std::string& ID);
    // Starts a program VDDS_MMI.INI names, with Arguments, without waiting: only a file that nobody
    // but root or the user can change, in a folder likewise (OpenTrustedProgramFile), and exactly
    // the file checked. Raises with the reason otherwise.
    void StartRegisteredProgram(const std::string& Program, const std::vector<std::string>& Arguments) const;

    // Runs one command of the imaging program and returns its parameter file, or none when OnWait
    // cancelled the wait. Raises the messages of the command checks, the time-out and
    // EVddsCommandException.
    std::unique_ptr<TCustomIniFile> WriteParamsFile(const TBvsRegisterInfo& Program, TVddsBvsParams& Params);
    // PATDATIMPORT; fills Images when MAKEMMOS is set and a list is given.
    void TransferPatientData(const TBvsRegisterInfo& Program, TVddsTransferPatientDataParams& Params,
                             TVddsImageInfoList* Images);
    // MMOINFEXPORT: the patient's image list into Images (empty when cancelled).
    void RequestImageDescriptions(const TBvsRegisterInfo& Program, TVddsImageDescriptionsRequestParams& Params,
                                  TVddsImageInfoList& Images);
    // MMOEXPORT: the exported files of the requested images into Paths (none when cancelled).
    void RequestImages(const TBvsRegisterInfo& Program, TVddsImageRequestParams& Params, std::vector<std::string>& Paths);
    // Removes the files of the work folder (not its subfolders).
    void CleanWorkFolder() const;

    // The image list of a finished command's parameter file.
    static void ReadImageList(const TCustomIniFile& Ini, TVddsImageInfoList& Images);
    // The file paths of a finished image export, in request order: "MMOID1", "MMOID2"... of
    // section "MMOPATH", up to the first one missing or empty.
    static void ReadImagePaths(const TCustomIniFile& Ini, std::vector<std::string>& Paths);

private:
    std::unique_ptr<TMemIniFile> ReadRegistry() const;
    void RegisterEntry(const std::string& IndexSection, const std::string& Id,
                       const std::function<void(TCustomIniFile&)>& WriteEntry);
    // True when READY came, false when cancelled.
    bool WaitForReady(const TCustomIniFile& Ini, const TVdssParamsCommandInfo& Info);

    std::string ownProgramName_;
    std::string mmiIniFileName_;
    std::string workFolder_;
    std::string effectiveWorkFolder_;
    bool active_ = false;
};

// Deletes the file when it exists and returns an ini object on that name.
std::unique_ptr<TCustomIniFile> RecreateIniFile(const std::string& FileName);
// "There is no %s for imaging program '%s'" and "%s for imaging program '%s' does not exist: %s".
void CheckVddsCommand(const TVdssParamsCommandInfo& Info, const TBvsRegisterInfo& Program);
// "Statussection is empty for parameters '%s'" and "ParamsFilenameID is empty for parameters '%s'".
void CheckVddsParamsInfo(const TVdssParamsCommandInfo& Info);

}  // namespace orbenta
