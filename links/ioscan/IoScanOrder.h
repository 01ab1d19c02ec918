// The order handed to an intra-oral scanner program (an XML file) and the two order
// configurations (JSON files) that the scanner's launcher reads beside it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "links/ioscan/HvxPropertyIntf.h"

namespace orbenta {

// One tooth of an order. ReconstructionType and ImplantType hold the values of
// TIoScanReconstructionType and TIoScanImplantType.
class TIoScanTooth {
public:
    TIoScanTooth();

    IntfPtr<IIntegerProperty> Number;
    IntfPtr<IIntegerProperty> ReconstructionType;
    IntfPtr<IBooleanProperty> MesialConnector;
    IntfPtr<IUtf8StringProperty> MaterialName;
    IntfPtr<IIntegerProperty> ImplantType;
    IntfPtr<IBooleanProperty> SituScan;
};

// Every property starts not assigned; text properties hold UTF-8.
class TIoScanDentalOrder {
public:
    TIoScanDentalOrder();

    // Writes the order file, replacing an existing one. PatientName not assigned raises
    // "PatientName field is required" and writes nothing; a failed write raises EFCreateError.
    void SaveToFile(const std::string& FileName) const;
    // The document SaveToFile writes.
    std::string ToXml() const;

    IntfPtr<IUtf8StringProperty> CustomName;
    IntfPtr<IIntegerProperty> DoctorCode;
    IntfPtr<IUtf8StringProperty> DoctorName;
    IntfPtr<IIntegerProperty> PatientCode;
    IntfPtr<IUtf8StringProperty> PatientName;
    IntfPtr<IDateTimeProperty> PatBirthDate;
    IntfPtr<IIoScanGenderProperty> PatientSex;
    IntfPtr<IUtf8StringProperty> ContactInfo;
    IntfPtr<IBooleanProperty> Pregnant;
    std::vector<std::unique_ptr<TIoScanTooth>> Teeth;
    TIoScanDentistryEx DentistryEx = TIoScanDentistryEx::Restoration;
};

// "true" or "false".
const char* BoolToJsonText(bool Value);

// The configuration of an order that is only scanned. The file is UTF-8 without a byte-order
// mark, with CR LF line ends and a fixed indentation.
class TIoScanOrderConfigScanOnly {
public:
    TIoScanOrderConfigScanOnly() { TIoScanOrderConfigScanOnly::SetDefaults(); }
    virtual ~TIoScanOrderConfigScanOnly() = default;

    // Visibility full screen, no skipping of the editing.
    virtual void SetDefaults();
    // Writes ToJson to FileName (replaced); a failed write raises EFCreateError.
    void SaveToFile(const std::string& FileName) const;
    virtual std::string ToJson() const;
    // "FullScreen" or "Windowed"; another value raises "Visibility '<n>' is not implemented in
    // <class>".
    std::string GetVisibilityText() const;

    TIoScanVisibility Visibility = TIoScanVisibility::svFullScreen;
    bool TrySkippingEditing = false;

protected:
    virtual const char* ClassName() const { return "TIoScanOrderConfigScanOnly"; }
};

class TIoScanOrderConfigCommon : public TIoScanOrderConfigScanOnly {
public:
    TIoScanOrderConfigCommon() { TIoScanOrderConfigCommon::SetDefaults(); }

    // The base defaults, then cloud and order system on, no hiding, no attach filters.
    void SetDefaults() override;
    std::string ToJson() const override;

    bool UseCloud = true;
    bool UseOrderSystem = true;
    bool HideAfterFinishing = false;
    std::vector<std::string> AttachFilters;

protected:
    const char* ClassName() const override { return "TIoScanOrderConfigCommon"; }
};

}  // namespace orbenta
