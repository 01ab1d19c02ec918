/*
 * Turns a chosen menu entry into a call of the link that its kind stands for. RunExtension wraps
 * Dispatch, so a link reports trouble by throwing and the user sees the text. Dispatch checks the
 * preconditions of the kind, gathers patient and image data from the host and passes them on.
 * NeedsPatient and NeedsImage show their own message, so a caller just returns when they give
 * false. Two link objects are kept between runs; the other links are called afresh for each entry.
 */
#include "links/programs/ExtensionRunner.h"

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/RecordKeys.h"
#include "links/programs/CephyLink.h"
#include "links/programs/DezuzOvorLink.h"
#include "links/programs/ExtensionMacros.h"
#include "links/programs/Extensions.h"
#include "links/programs/FacadLink.h"
#include "links/programs/OrderLinks.h"
#include "links/programs/OtpLink.h"
#include "links/programs/PhaseLinks.h"
#include "links/programs/PatientHandOvers.h"
#include "links/programs/SidexisLink.h"
#include "links/programs/UserProgram.h"
#include "links/vdds/ThreeShapeVddsLink.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Takes the clinic from the patient's own DentistID, not from the host's current clinic, and the
// patient ID from the source ID. The fields are copies, so the result does not depend on the
// record afterwards.
THandOverPatient HandOverPatientOf(const TPatientData& Patient)
{
    THandOverPatient p;
    p.ClinicId = std::to_string(Patient.DentistID);
    p.PatientId = Patient.PatientSrcID;
    p.FirstName = Patient.FirstName;
    p.LastName = Patient.LastName;
    p.BirthDate = Patient.BirthDate;
    p.Gender = Patient.Gender;
    p.Ssn = Patient.Ssn;
    p.Street = Patient.Street;
    p.City = Patient.City;
    p.Country = Patient.Country;
    p.Zip = Patient.Zip;
    p.Phone = Patient.Telephone;
    p.Email = Patient.Email;
    return p;
}

// The links whose bodies this version does not carry, by kind, for the host's message.
const char* LinkNameOfKind(uint8_t Kind)
{
    switch (Kind) {
    case ekRavarUzInference: return "Ravar UZ";
    default: return "";
    }
}

}  // namespace

TExtensionRunner::TExtensionRunner(IExtensionHost& Host) : host_(Host) {}

// Defined here because the header only forward-declares the two link classes, and destroying their
// unique_ptr members needs the complete types.
TExtensionRunner::~TExtensionRunner() = default;

void TExtensionRunner::RunExtensionMenuItem(const TExtensionsList& List, int32_t Index, bool ToolsMenu)
{
    if (const TExtension* entry = ExtensionOfMenuItem(List, Index, ToolsMenu)) RunExtension(*entry);
}

void TExtensionRunner::RunExtension(const TExtension& Entry)
{
    try {
        Dispatch(Entry);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

// True also promises that CurrentPatientData is not null, which the cases in Dispatch rely on when
// they dereference it. An open patient without a source ID is refused like no patient at all.
bool TExtensionRunner::NeedsPatient() const
{
    const TPatientData* patient = host_.CurrentPatientData();
    if (patient != nullptr && !patient->PatientSrcID.empty()) return true;
    ShowErrorMsg(GetLangStr(957));
    return false;
}

bool TExtensionRunner::NeedsImage() const
{
    if (host_.HasActiveImage()) return true;
    ShowErrorMsg(GetLangStr(958));
    return false;
}

// A case that is finished returns; a kind without a case breaks out to the checks after the
// switch. Settings are opened per run, so changed link settings take effect on the next entry.
void TExtensionRunner::Dispatch(const TExtension& Entry)
{
    switch (Entry.Kind) {
    case ekUserProgram: {
        // No patient check here: the source may hold a null patient, for which the macros become
        // empty.
        const TExtensionMacroSource source{host_.CurrentPatientData(), host_.CurrentClinicId()};
        StartUserProgram(UserProgramCommand(Entry, source), UserProgramFolder(Entry), Entry);
        return;
    }
    case ekSidexis: {
        if (!NeedsPatient()) return;
        const TPatientData& p = *host_.CurrentPatientData();
        if (!sidexis_) sidexis_ = std::make_unique<TSidexisLink>();
        sidexis_->SendPatient(p.LastName, p.FirstName, p.BirthDate, p.Gender, p.PatientSrcID);
        return;
    }
    case ekCliniView:
    case ekOrthoAnalyzer:
    case ekQRay:
    case ekNntBridge: {
        if (!NeedsPatient()) return;
        const THandOverPatient patient = HandOverPatientOf(*host_.CurrentPatientData());
        const std::unique_ptr<TCustomIniFile> settings = OpenExtensionSettings();
        if (Entry.Kind == ekCliniView)
            LinkToCliniView(patient);
        else if (Entry.Kind == ekOrthoAnalyzer)
            LinkToOrthoAnalyzer(patient, *settings);
        else if (Entry.Kind == ekQRay)
            LinkToQRay(patient, *settings);
        else
            LinkToNntBridge(settings->ReadString("NNT", "ExeFilePath", "NNTBridge.exe"), patient);
        return;
    }
    case ekThreeShape: {
        // 0 the web-service link, 1 the VDDS link to Dental Desktop; other types do nothing.
        const std::unique_ptr<TCustomIniFile> settings = OpenExtensionSettings();
        const int32_t type = settings->ReadInteger("Threeshape", "LinkType", 0);
        if (type == 0) return host_.RunDentalDesktopEntry(Entry.Parameters);
        // The type is tested first, so an unknown type ends silently instead of asking for a
        // patient.
        if (type != 1 || !NeedsPatient()) return;
        const TPatientData& p = *host_.CurrentPatientData();
        const std::string gender = UpperCase(p.Gender);
        TThreeShapeDentalDesktopVddsLink link;
        link.SectionName = settings->ReadString("Threeshape", "VddsId", "3Shape.DentalDesktop");
        // Upper-casing makes "f" and "v" count as well: "v" becomes "V" and is sent as "W".
        // Everything else, an empty gender included, is sent as "M".
        link.TransferPatient(host_.CurrentClinicId(), p.LastName, p.BirthDate, gender == "F" || gender == "V" ? "W" : "M",
                             p.PatientSrcID, p.FirstName);
        return;
    }
    case ekCompuCeph:
    case ekOrthView: {
        if (!NeedsPatient()) return;
        const TPhaseLinkConfig config = PhaseLinkReadConfig(
            Entry.Kind == ekCompuCeph ? TPhaseProgram::CompuCeph : TPhaseProgram::OrthView, *OpenExtensionSettings());
        // AppendPhaseLink gives its phase entries ImageParameter 1 and the phase number as
        // Parameters, so "3" becomes phase 3. The open-patient entry has empty Parameters and gets
        // phase 0.
        const bool phaseEntry = Entry.ImageParameter == 1;
        const int phase = StrToIntDef(Entry.Parameters, 0);
        const THandOverPatient patient = HandOverPatientOf(*host_.CurrentPatientData());
        // A true result ends the entry here. NeedsImage is evaluated only after a false one, so
        // its message cannot appear for an entry that is already done.
        if (RunPhaseLinkEntry(config, patient, phaseEntry, phase) || !NeedsImage()) return;
        const std::optional<TLinkImage> stored = host_.StoredImage(config.ImageFileFormat == 1);
        // The patient is opened only once the image has been written; a failed write leaves the
        // other program alone.
        if (stored && PhaseWriteImage(config, patient.PatientId, phase, stored->Bytes, stored->Photo->CreatedTime,
                                      stored->Jpeg))
            PhaseOpenPatient(config, patient.PatientId);
        return;
    }
    case ekOtp: {
        if (!NeedsPatient()) return;
        RunOtpLink(*OpenExtensionSettings(), host_.CurrentPatientData()->PatientSrcID);
        return;
    }
    case ekFacad: {
        if (!NeedsPatient()) return;
        const std::optional<TFacadInstallation> facad = InitFacadLink(*OpenFacadSettings());
        if (!facad) return;
        const THandOverPatient patient = HandOverPatientOf(*host_.CurrentPatientData());
        // An entry without ImageParameter 1 opens the patient only, shown by the null image, and
        // needs no image window.
        if (Entry.ImageParameter != 1) return RunFacad(*facad, patient, nullptr);
        if (!NeedsImage()) return;
        const std::optional<TLinkImage> shown = host_.DisplayedImage(true);
        if (!shown) return;
        // The image record stays owned by the host's window, so photo is used only within this
        // run.
        const TPhotoData& photo = *shown->Photo;
        const TFacadImage image{shown->Bytes,          photo.ToothCodes,        shown->IsPhoto,
                                photo.Display.XMuPerD, photo.GetDisplayId(), photo.CreatedTime};
        RunFacad(*facad, patient, &image);
        return;
    }
    case ekDigitalOrder: {
        if (!NeedsPatient()) return;
        const TExtensionMacroSource source{host_.CurrentPatientData(), host_.CurrentClinicId()};
        RunDigitalOrder(Entry, source, host_.CurrentClinicName(), HandOverPatientOf(*host_.CurrentPatientData()));
        return;
    }
    case ekDigiModel: {
        if (!NeedsPatient()) return;
        RunDigiModel(*OpenExtensionSettings(), HandOverPatientOf(*host_.CurrentPatientData()));
        return;
    }
    case ekDezuzOvor: {
        if (!NeedsPatient()) return;
        // ImageParameter 3 marks the entry that starts a new tracing; AddBuiltInLinks sets it.
        const bool newImage = Entry.ImageParameter == 3;
        if (newImage && !NeedsImage()) return;
        std::optional<std::string> dib;
        if (newImage) {
            std::optional<TLinkImage> shown = host_.DisplayedImage(false);
            if (!shown) return;
            // The false above asks for a packed DIB, the form the link's image format expects.
            // Moving the bytes avoids a second copy of a possibly large image.
            dib = std::move(shown->Bytes);
        }
        const TPatientData& p = *host_.CurrentPatientData();
        std::string caption;
        FormatPatientCaptionByRights(p.PatientSrcID, p.FirstName, p.LastName, caption, 0);
        if (!dezuzOvor_)
            dezuzOvor_ = std::make_unique<TDezuzOvorLink>(
                [this](const std::vector<std::pair<std::string, std::string>>& Formats) { host_.SetClipboard(Formats); });
        TProcessCommand command{Entry.CmdLine, {}};
        if (!Entry.Parameters.empty()) {
            // The parser takes the first word for a program name, but here it is an argument and
            // goes to the front of the list. For "-nosplash" the parsed Program is "-nosplash" and
            // the argument list ends up holding just that.
            const TProcessCommand parameters = TProcessCommand::FromCommandLine(Entry.Parameters);
            command.Arguments.push_back(parameters.Program);
            command.Arguments.insert(command.Arguments.end(), parameters.Arguments.begin(), parameters.Arguments.end());
        }
        RunDezuzOvorEntry(*dezuzOvor_, command, {p.LastName, p.FirstName, p.BirthDate, p.Gender}, caption, dib);
        return;
    }
    case ekCephy: {
        // Both entries end in Cephy's start, which is refused with its reason: nothing is written
        // for a program that will not run.
        if (!NeedsPatient()) return;
        if (Entry.ImageParameter != 1 && !NeedsImage()) return;
        StartCephy(*OpenExtensionSettings());
        return;
    }
    case ekShining3D: host_.RunShining3DEntry(Entry.Parameters); return;
    case ekRovuduze:
        // Other values of ImageParameter end without a message; the image message appears only for
        // value 1.
        if (Entry.ImageParameter == 1 && NeedsImage()) host_.RunRovuduzeEntry();
        return;
    case ekReserved: return;
    default: break;
    }
    // The checks of the links whose bodies this version does not carry yet.
    const uint8_t kind = Entry.Kind;
    const uint8_t image = Entry.ImageParameter;
    if (kind == ekRavarUzInference) {
        // The order decides which message is shown: a missing patient is reported before a missing
        // image, and an entry without ImageParameter 1 ends silently in between.
        if (!NeedsPatient() || image != 1 || !NeedsImage()) return;
    } else {
        return;
    }
    host_.LinkNotInThisVersion(LinkNameOfKind(kind));
}

}  // namespace orbenta
