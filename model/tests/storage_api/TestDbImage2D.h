// A stand-in for the image record in the data-model tests: the real TDbImage2D lives above the
// data model and is not linked into these tests. It carries only the keys, and records the
// preparations the storage controller runs on it (through the installed record operations).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/storage_api/DbImageRecordHooks.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

class TDbImage2D {
public:
    int32_t ClinicID = 0;
    std::string PatientID;
    std::string ImageID;
    // "insert <SetChanged><SetCreated><MakeGuid><MakeThumbnails>" or "update <Touch><RecordOnly>".
    std::vector<std::string> Preparations;
};

inline char Bit(bool Value) { return Value ? '1' : '0'; }

// Installs record operations with the real checks and messages over the stand-in.
inline void InstallTestImageRecordHooks()
{
    auto check = [](const TDbImage2D& Image) {
        if (Image.ClinicID == 0) throw Exception("Dentist ID cannot be 0");
        if (Image.PatientID.empty()) throw Exception("Patient ID cannot be empty");
    };
    TDbImageRecordHooks hooks;
    hooks.PrepareInsert = [check](TDbImage2D& Image, bool SetChanged, bool SetCreated, bool MakeGuid,
                                  bool MakeThumbnails) {
        check(Image);
        Image.Preparations.push_back(std::string("insert ") + Bit(SetChanged) + Bit(SetCreated) + Bit(MakeGuid) +
                                     Bit(MakeThumbnails));
    };
    hooks.PrepareUpdate = [check](TDbImage2D& Image, bool Touch, bool RecordOnly) {
        check(Image);
        Image.Preparations.push_back(std::string("update ") + Bit(Touch) + Bit(RecordOnly));
    };
    hooks.Keys = [](const TDbImage2D& Image) { return TDbImageKeys{Image.ClinicID, Image.PatientID, Image.ImageID}; };
    SetDbImageRecordHooks(std::move(hooks));
}

}  // namespace orbenta
