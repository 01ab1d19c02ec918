// A module's tooth-status data: the 66 records of the tooth chart, read and written in the
// module's ini sections ("<ModuleName>_AdultTeeth" ...). Not reference counted: the module owns
// it, and the pointers handed out stay valid while the module lives. Main thread only.
#pragma once

#include <string>

#include "acquisition/interfaces/MxIntf.h"

namespace orbenta::MxModuleBase {

class TXRayModule;

class TToothStatusData : public IToothStatus {
public:
    // Module may be nullptr: no section prefix, acquisition mode 1, no default rotations, the
    // default scale factors. The module's name is its sections' prefix.
    explicit TToothStatusData(TXRayModule* Module);

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    TToothStatusRec* GetAdultTeeth() override { return &Record[0]; }
    TToothStatusRec* GetInfantTeeth() override { return &Record[FirstPrimaryRecord]; }
    TToothStatusRec* GetExtraImageTypes() override { return &Record[FirstOtherTypeRecord]; }
    TToothStatusRec* GetAll() override { return Record.data(); }
    // An empty name gives the defaults only.
    void LoadFromFile(const std::string& FileName) override;
    void SaveToFile(const std::string& FileName) override;
    void Assign(const TToothStatusRec* Source) override;
    void LoadFromIni(TCustomIniFile& IniFile) override;
    void SaveToIni(TCustomIniFile& IniFile) override;

    TXRayModule* Module;
    TToothStatusBlock Record;

private:
    void Load(const TCustomIniFile* Ini);
    std::string Prefix() const;
};

}  // namespace orbenta::MxModuleBase
