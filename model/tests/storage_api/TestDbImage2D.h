// The image record in the data-model tests: the real TDbImage2D with record operations that keep
// its checks and messages but, instead of preparing the record, note which preparations the
// storage controller asked for.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/records/DbImage2D.h"
#include "model/storage_api/DbImageRecordHooks.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

// "insert <SetChanged><SetCreated><MakeGuid><MakeThumbnails>" or "update <Touch><RecordOnly>", in
// the order they were asked for, per record.
inline std::map<const TDbImage2D*, std::vector<std::string>>& TestImagePreparations()
{
    static std::map<const TDbImage2D*, std::vector<std::string>> preparations;
    return preparations;
}
inline std::vector<std::string>& Preparations(const TDbImage2D& Image) { return TestImagePreparations()[&Image]; }

inline char Bit(bool Value) { return Value ? '1' : '0'; }

// Installs the noting record operations.
inline void InstallTestImageRecordHooks()
{
    TestImagePreparations().clear();
    auto check = [](const TDbImage2D& Image) {
        if (Image.GetClinicId() == 0) throw Exception("Dentist ID cannot be 0");
        if (Image.GetPatientId().empty()) throw Exception("Patient ID cannot be empty");
    };
    TDbImageRecordHooks hooks;
    hooks.PrepareInsert = [check](TDbImage2D& Image, bool SetChanged, bool SetCreated, bool MakeGuid,
                                  bool MakeThumbnails) {
        check(Image);
        Preparations(Image).push_back(std::string("insert ") + Bit(SetChanged) + Bit(SetCreated) + Bit(MakeGuid) +
                                      Bit(MakeThumbnails));
    };
    hooks.PrepareUpdate = [check](TDbImage2D& Image, bool Touch, bool RecordOnly) {
        check(Image);
        Preparations(Image).push_back(std::string("update ") + Bit(Touch) + Bit(RecordOnly));
    };
    hooks.Keys = [](const TDbImage2D& Image) {
        return TDbImageKeys{Image.GetClinicId(), Image.GetPatientId(), Image.GetImageId(), Image.GetImageGuid()};
    };
    SetDbImageRecordHooks(std::move(hooks));
}

}  // namespace orbenta
