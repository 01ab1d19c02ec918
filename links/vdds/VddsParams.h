// The parameter files of the VDDS-media interface: one class per command, each knowing its ini
// section, its keys, its defaults, its validation and the command it belongs to. Both roles of the
// program (calling an imaging program, answering a practice program) read and write these files
// through the same classes, so what one side writes the other reads back with the same code.
//
// Plain objects with one owner; one thread at a time. Validate and the readers raise Exception
// (EConvertError for an impossible date) with the interface's own texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Object.h"

namespace orbenta {

class TBvsRegisterInfo;

// Base of everything read from or written to a VDDS ini file.
class TVddsIniFileData : public TObject {
public:
    // 0: every value is written; 1: only values that are not empty; 2: values that are not empty,
    // and the keys of empty ones are deleted.
    uint8_t WriteMode = 0;
};

// What a caller needs to run one command of an imaging program; made by GetCommandInfo.
struct TVdssParamsCommandInfo {
    std::string CommandName;
    std::string ProgramPath;  // from the imaging program's registration
    int32_t OsFlag = 1;       // carried for the caller, not used when the command runs
    std::string EventName;    // the same
    std::string Description;  // for error messages
    std::string StatusSection;  // where the callee writes READY, ERRORLEVEL and ERRORTEXT
    std::string ParamsFilenameId;  // first part of the parameter file's name
};

// A parameter set of one command.
class TVddsParams : public TVddsIniFileData {
public:
    virtual void ReadFromIni(const TCustomIniFile& Ini) = 0;
    virtual void WriteToIni(TCustomIniFile& Ini) = 0;
    virtual void Validate() = 0;
};

// Parameters of a command that a practice program sends to an imaging program.
class TVddsBvsParams : public TVddsParams {
public:
    virtual std::unique_ptr<TVdssParamsCommandInfo> GetCommandInfo(const TBvsRegisterInfo& Program) const = 0;
    // Writes one text value as the write mode says.
    void WriteValue(TCustomIniFile& Ini, const std::string& Section, const std::string& Value,
                    const std::string& Key) const;
};

// PATDATIMPORT, section "PATIENT": hand a patient to the imaging program.
class TVddsTransferPatientDataParams : public TVddsBvsParams {
public:
    std::string PVS, BVS, FROMPVS, PRXNR, PATID, DOCTOR, LASTNAME, FIRSTNAME, SEX;
    TDateTime BIRTHDAY = 0;
    std::string STREET, CITY, ZIP, HOMEPHONE, CELLULAR, EMAIL, EMPLOYER, PROFESSION, INSURANCESTATUS, INSURANCE,
        INSURANCENUMBER, POLICYNUMBER, COUNTRY, PATSHOWNR;
    bool MAKEMMOS = false;
    std::string DATE, NEWTYPE;
    bool PVSIMP = false;
    bool THUMBNAILS = false;
    std::string THUMBNAILSX, THUMBNAILSY;
    bool INFO = false;

    void ReadFromIni(const TCustomIniFile& Ini) override;
    // Erases the section first, so no key of an older request stays.
    void WriteToIni(TCustomIniFile& Ini) override;
    void Validate() override;
    std::unique_ptr<TVdssParamsCommandInfo> GetCommandInfo(const TBvsRegisterInfo& Program) const override;
    // PRXNR as a number, 1 when empty; raises EConvertError when it is none (validate first).
    int32_t GetPracticeNumber() const;
};

// MMOINFEXPORT, section "PATID": the patient's image list.
class TVddsImageDescriptionsRequestParams : public TVddsBvsParams {
public:
    TVddsImageDescriptionsRequestParams() { WriteMode = 1; }

    std::string PVS, BVS, FROMPVS, PRXNR, PATID, PATSHOWNR, DATE, NEWTYPE;
    bool PVSIMP = false;
    bool THUMBNAILS = false;
    std::string THUMBNAILSX, THUMBNAILSY;
    // Further keys written after the named ones (name, value); never read back.
    std::vector<std::pair<std::string, std::string>> FurtherParams;

    void ReadFromIni(const TCustomIniFile& Ini) override;
    void WriteToIni(TCustomIniFile& Ini) override;
    void Validate() override;
    std::unique_ptr<TVdssParamsCommandInfo> GetCommandInfo(const TBvsRegisterInfo& Program) const override;
    int32_t GetPracticeNumber() const;
    // Takes the keys a patient transfer shares with this request, for a transfer that asks for the
    // image list.
    void AssignFromTransferParams(const TVddsTransferPatientDataParams& Source);
};

// MMOEXPORT, section "MMOIDS": image files of the named images.
class TVddsImageRequestParams : public TVddsBvsParams {
public:
    std::string PVS;
    std::vector<std::string> MmoIds;
    std::string COLORDEPTH = "24";
    std::string GRAYSCALE = "8";
    std::vector<std::string> Formats{"TIF"};  // the wanted file formats in order (EXT)

    void ReadFromIni(const TCustomIniFile& Ini) override;
    void WriteToIni(TCustomIniFile& Ini) override;
    // Never fails: an empty PVS is only logged.
    void Validate() override;
    std::unique_ptr<TVdssParamsCommandInfo> GetCommandInfo(const TBvsRegisterInfo& Program) const override;
};

// The value encodings of every VDDS file. Dates are "yyyymmdd" and times "hh:nn", empty for 0.
std::string VddsDateToStr(TDateTime Date);
// Shorter than 8 characters, or any part 0 (a part that is no number counts as 0): 0. An impossible
// date (30 February) raises EConvertError.
TDateTime VddsStrToDate(const std::string& Text);
std::string VddsTimeToStr(TDateTime Time);
// Shorter than 5 characters: 0; hours from characters 1-2, minutes from 4-5 (no number: 0). An
// impossible time raises EConvertError.
TDateTime VddsStrToTime(const std::string& Text);
// Booleans are integers, any value but 0 meaning true; a missing key is false.
bool VddsReadBool(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key);
void VddsWriteBool(TCustomIniFile& Ini, const std::string& Section, const std::string& Key, bool Value);

}  // namespace orbenta
