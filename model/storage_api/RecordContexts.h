// The record contexts a storage backend hands to the field stream while it reads or writes the
// blob of a clinic, a patient or an image. Reference counted: the caller makes one per blob
// operation and lets the reference drop when the operation ends.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "foundation/base/HvxClasses.h"
#include "model/fields/FieldStreamContext.h"

namespace orbenta {

class TRecordContext : public THvxInterfacedObject, public IObFieldStreamContext {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IObFieldStreamContext>(this, iid, obj);
    }
};

// "ClinicID: <clinic>".
class TClinicContext : public TRecordContext {
public:
    explicit TClinicContext(int32_t ClinicID) : ClinicID(ClinicID) {}
    std::string GetText() override;

    const int32_t ClinicID;
};

// "<clinic>:<patient text>"; callers pass the patient's link id.
class TPatientLinkContext : public TRecordContext {
public:
    TPatientLinkContext(int32_t ClinicID, std::string PatientText)
        : ClinicID(ClinicID), PatientText(std::move(PatientText))
    {
    }
    std::string GetText() override;

    const int32_t ClinicID;
    const std::string PatientText;
};

// "<clinic>:<patient text>:v<VNumber>"; callers pass the image's unpadded patient id.
class TImagePatientLinkContext : public TRecordContext {
public:
    TImagePatientLinkContext(int32_t ClinicID, int32_t VNumber, std::string PatientText)
        : ClinicID(ClinicID), VNumber(VNumber), PatientText(std::move(PatientText))
    {
    }
    std::string GetText() override;

    const int32_t ClinicID;
    const int32_t VNumber;
    const std::string PatientText;
};

}  // namespace orbenta
