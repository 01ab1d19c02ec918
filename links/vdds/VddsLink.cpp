/*
 * Runs the commands a practice program sends as command files. ExecuteTransferFile picks a handler
 * by module name. The handlers that work on a parameter file read a request object from it, check
 * it, act through the host window or the open storage, and write results and then status into the
 * same file. MMOVIEW carries an image ID instead of a file name, so its failures show only in the
 * log. The handlers share the host pointer, which SetHost must have supplied before a command can
 * do its work, and exceptions serve as the way out of a failed command: RunVddsCommand turns them
 * into a status, ExecuteTransferFile into a log line.
 */
#include "links/vdds/VddsLink.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>

#include "foundation/lang/HvxLang.h"
#include "foundation/system/FileOperations.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/util/GlobalMem.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/dib/DibFilterProcessor.h"
#include "imaging/tiff/TiffDib.h"
#include "links/vdds/VddsImageDescriptions.h"
#include "model/records/DbImage2D.h"
#include "model/records/ObImageData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/ObDbController.h"
#include "model/storage_api/ObDbDataSet.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr int32_t VddsLogLevel = 1;

void VddsLog(const std::string& Text) { LogLink(Text, VddsLogLevel); }

// The bar separates the fields of a link text, so one inside a value would start a field of its
// own: "Ann|50~7" becomes "Ann50~7" and stays a single value.
std::string WithoutBars(const std::string& Value)
{
    std::string text;
    for (char c : Value)
        if (c != '|') text += c;
    return text;
}

// An ini value is one line without blanks at its ends.
std::string VddsIniText(const std::string& Text)
{
    // Line breaks and NULs become blanks rather than vanish, so the words around them stay apart.
    // Left in, a break in an exception message would end the value early and turn the rest of the
    // message into a line of its own in the ini file.
    std::string line;
    for (char c : Text) line += (c == '\r' || c == '\n' || c == '\0') ? ' ' : c;
    return Trim(line);
}

// READY is written last: a program that polls for it finds ERRORLEVEL and the results already in
// place. WriteVddsFailure keeps the same order, with the error text ahead of both.
void WriteVddsSuccess(TCustomIniFile& Ini, const std::string& Section)
{
    Ini.WriteInteger(Section, "ERRORLEVEL", 0);
    Ini.WriteInteger(Section, "READY", 1);
}

void WriteVddsFailure(TCustomIniFile& Ini, const std::string& Section, const std::string& Message)
{
    // This runs while RunVddsCommand is handling the command's own exception. An error raised
    // while writing the status is only logged, so that it does not take the place of the failure
    // that is about to be rethrown.
    try {
        Ini.WriteString(Section, "ERRORTEXT", VddsIniText(Message));
        Ini.WriteInteger(Section, "ERRORLEVEL", 1);
        Ini.WriteInteger(Section, "READY", 1);
    } catch (const std::exception& e) {
        VddsLog(std::string("Vdds link: the status could not be written: ") + e.what());
    }
}

// Runs Body; a failure before it answered (Answered still false) is written as the command's
// status and passes on.
template <class F>
void RunVddsCommand(TCustomIniFile& Ini, const std::string& Section, F&& Body)
{
    // Body gets this flag by reference and sets it right after the success status. Work done after
    // that point can still fail, but then the status already given stays as it is.
    bool answered = false;
    try {
        Body(answered);
    } catch (const std::exception& e) {
        if (!answered) WriteVddsFailure(Ini, Section, e.what());
        // Passed on so that ExecuteTransferFile logs it as well; the failure then stands both in
        // the parameter file and in the log.
        throw;
    }
}

// Decides how a PATID is looked up: through the link connection when true, as the padded patient
// key when false. A storage that does not offer IObDbProperties counts as one without links.
bool DatabaseUsesPatientLinks(TObDbController& Storage)
{
    const IntfPtr<IObDbProperties> properties = Storage.GetInterface<IObDbProperties>();
    return properties && properties->HasExtPatID();
}

// Whether Path names a place inside Folder (the folder itself excluded); the path's folder is
// resolved, its last part is not.
bool IsInsideVddsFolder(const std::string& Path, const std::string& Folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path parent = fs::weakly_canonical(fs::absolute(fs::path(Path), ec).parent_path(), ec);
    const fs::path root = fs::weakly_canonical(fs::path(Folder), ec);
    if (ec) return false;
    // With the work folder /a/vdds, the path /a/vdds/x.ini gives "." and /a/vdds/sub/x.ini gives
    // "sub", both inside; /a/other/x.ini gives "../other" and is refused by its first element. An
    // empty result means that no relative path exists. The last part of the path must be a real
    // name, so the folder itself and its parent do not pass.
    const fs::path relative = parent.lexically_relative(root);
    return !relative.empty() && *relative.begin() != ".." && fs::path(Path).filename() != "" &&
           fs::path(Path).filename() != "." && fs::path(Path).filename() != "..";
}

// The file name of an image is its MMOID, which comes from the practice program: a path
// delimiter in it becomes "_", so that no file is written outside the image folder.
std::string VddsImageFileBase(const std::string& MmoId)
{
    // A NUL is replaced as well, because file calls that take C strings would end the name there.
    std::string name = MmoId;
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    return name;
}

}  // namespace

// Practice 3, PATID "42", first name "Ann" and INFO set give
// "%OBCMD%=newpat|50~3|100~42|101~Ann|10~16384". Empty fields and a BIRTHDAY of 0 are left out,
// while practice and PATID are there in every case. GetPracticeNumber raises on a PRXNR that is no
// integer, so a request from outside has to pass Validate first.
std::string BuildNewPatCommand(const TVddsTransferPatientDataParams& Request, const TLinkDateForms& Forms)
{
    std::string text = Format("%%OBCMD%%=newpat|50~%d|100~%s", Request.GetPracticeNumber(), WithoutBars(Request.PATID));
    if (!Request.FIRSTNAME.empty()) text += "|101~" + WithoutBars(Request.FIRSTNAME);
    if (!Request.LASTNAME.empty()) text += "|102~" + WithoutBars(Request.LASTNAME);
    if (Request.BIRTHDAY != 0)
        text += "|103~" + WithoutBars(FormatDateTime(Forms.Locale.ShortDateFormat, Request.BIRTHDAY, Forms.Locale));
    if (!Request.SEX.empty()) text += "|104~" + WithoutBars(Request.SEX);
    return text + Format("|10~%d", Request.INFO ? 16384 : 0);
}

TVddsLinkImpl::TVddsLinkImpl(THvxLangImpl& LangManager) : langManager_(LangManager)
{
    controller_.SetActive(true);
}

std::string TVddsLinkImpl::ImageFolder() { return IncludeTrailingPathDelimiter(GetTempDir()) + "ObVddsImages"; }

// A command that comes in while no host is set fails here with a message instead of following a
// null pointer; inside RunVddsCommand that message becomes the ERRORTEXT of the answer.
IVddsLinkHost& TVddsLinkImpl::Host() const
{
    if (host_ == nullptr) throw Exception("The main window is not ready for VDDS commands");
    return *host_;
}

void TVddsLinkImpl::ScanPvsModules()
{
    modules_.clear();
    try {
        TStringList programs;
        controller_.ReadSectionValues("PVS", programs);
        for (int i = 0; i < programs.Count(); ++i) {
            TPvsRegisterInfo info;
            if (controller_.ReadRegisterInfo(programs[i], info) && info.DirectImageImport)
                modules_.push_back({info.WantThumbnails, info.MmoInfImport});
        }
    } catch (const std::exception& e) {
        VddsLog(std::string("Error scanning Vdds Pvs import modules: ") + e.what());
    }
}

void TVddsLinkImpl::ExecuteTransferFile(const std::string& FileName)
{
    VddsLog(Format("Executing VDDS command from '%s'", FileName));
    // What the handlers throw ends here, so the caller gets no sign of a failure. The practice
    // program learns of it from the status that RunVddsCommand wrote before the exception came
    // this far.
    try {
        if (!FileExists(FileName)) {
            VddsLog(Format("VDDS command file does not exist (%s)", FileName));
            return;
        }
        const TMemIniFile commands(FileName);
        const std::string module = commands.ReadString("Vdds", "ModuleName", "");
        if (module.empty()) {
            VddsLog("VDDS module name is empty");
            return;
        }
        const std::string transfer = commands.ReadString("Vdds", "TransferFn", "");
        if (SameText(module, "PATDATIMPORT"))
            ExecutePatDatImport(transfer);
        else if (SameText(module, "MMOINFEXPORT"))
            ExecuteMmoInfExport(transfer);
        else if (SameText(module, "MMOINFIMPORT"))
            ExecuteMmoInfImport(transfer);
        else if (SameText(module, "MMOEXPORT"))
            ExecuteMmoExport(transfer);
        else if (SameText(module, "MMOVIEW"))
            ExecuteMmoView(transfer);
        else
            VddsLog(Format("Unknown VDDS module name '%s'", module));
    } catch (const std::exception& e) {
        VddsLog(std::string("Vdds link: ") + e.what());
    }
}

// The practice program names the file it polls; the link writes only into files of its own work
// folder, so a command file cannot make it overwrite anything else of the user's.
std::unique_ptr<TCustomIniFile> TVddsLinkImpl::OpenTransferFile(const std::string& TransferFn) const
{
    // The empty in-memory ini spares the handlers a null check: reads give the defaults, so
    // PATDATIMPORT and MMOINFEXPORT fail in Validate at the empty PATID, and the status they write
    // reaches no file.
    if (TransferFn.empty()) {
        VddsLog("VDDS transfer filename is not defined");
        return std::make_unique<TMemIniFile>("", "");
    }
    struct stat info {};
    // lstat looks at the name itself and does not follow it. A symbolic link therefore exists but
    // is no regular file and is refused below, which matters because IsInsideVddsFolder leaves the
    // last part of the path unresolved.
    const bool exists = ::lstat(TransferFn.c_str(), &info) == 0;
    if (!IsInsideVddsFolder(TransferFn, controller_.EffectiveWorkFolder()) || (exists && !S_ISREG(info.st_mode))) {
        VddsLog(Format("VDDS transfer filename is not a file of the work folder %s (%s)",
                       controller_.EffectiveWorkFolder(), TransferFn));
        return std::make_unique<TMemIniFile>("", "");
    }
    // A missing file is logged but not refused. A patient request read from it is empty and fails
    // its check, and the failure status is then written under this name, where the practice
    // program looks for it.
    if (!exists) VddsLog(Format("VDDS transfer filename does not exist (%s)", TransferFn));
    return std::make_unique<TIniFile>(TransferFn);
}

// INFO decides between two ways: StorePatient only writes the record, while OpenAskedPatient sends
// the patient through the link dispatcher and makes it the open one. The image list, if MAKEMMOS
// asks for one, comes after either, so it can rely on the patient being stored.
void TVddsLinkImpl::ExecutePatDatImport(const std::string& TransferFn)
{
    VddsLog(Format("Executing PATDATIMPORT command with params '%s'", TransferFn));
    const std::unique_ptr<TCustomIniFile> ini = OpenTransferFile(TransferFn);
    RunVddsCommand(*ini, "PATIENT", [&](bool& Answered) {
        TVddsTransferPatientDataParams request;
        request.ReadFromIni(*ini);
        request.Validate();
        IVddsLinkHost& host = Host();
        // Comes after Validate, so a faulty request does not bring the window up.
        host.WakeUpForVdds(!request.INFO);
        if (request.INFO)
            StorePatient(request);
        else
            OpenAskedPatient(host, request, true);
        TVddsImageDescriptionsRequestParams list;
        list.AssignFromTransferParams(request);
        TVddsTransferImageDescriptions descriptions(list, langManager_, controller_, host_);
        // With PVSIMP the answer goes out before the images are described: COUNT 0 and the success
        // status now, the descriptions after it. Without PVSIMP the descriptions must be complete
        // before READY is set.
        if (request.MAKEMMOS) {
            if (request.PVSIMP)
                ini->WriteInteger("MMOS", "COUNT", 0);
            else
                descriptions.Write(*ini, !request.INFO);
        }
        WriteVddsSuccess(*ini, "PATIENT");
        // Must stand between the status and the late Write. A failure while describing images is
        // then only logged and does not turn the answer already given into an error.
        Answered = true;
        if (request.MAKEMMOS && request.PVSIMP) descriptions.Write(*ini, !request.INFO);
    });
}

// Looks the patient up by PATID, then updates the record found or inserts a new one. It raises
// when no database is open or when the storage lacks a connection interface it asks for by name in
// a message.
std::string TVddsLinkImpl::StorePatient(const TVddsTransferPatientDataParams& Request)
{
    // An empty PRXNR means practice 1, the same default that GetPracticeNumber uses on the way
    // through the link text.
    int32_t practice = 1;
    if (!Request.PRXNR.empty() && !TryStrToInt(Request.PRXNR, practice))
        throw Exception("VDDS PRXNR is not a valid integer: " + Request.PRXNR);
    if (Request.PATID.empty()) throw Exception("VDDS PATID is not set");
    TObDbController* storage = Host().VddsStorage();
    if (storage == nullptr) throw Exception("No database is open");
    const bool links = DatabaseUsesPatientLinks(*storage);

    TDbPatient patient;
    bool found = false;
    if (links) {
        const IntfPtr<IO3DbPatientLinkConnection> link = storage->GetInterface<IO3DbPatientLinkConnection>();
        if (!link) throw Exception("Database does not support opening patients by linked ID");
        IntfPtr<IObDbDataSet> rows;
        link->SelectPatientsByLink(practice, Request.PATID, false, rows);
        // When several patients match the link, the first row is the one that is updated.
        found = rows && !rows->Eof();
        if (found) rows->ReadCurrent(patient);
    } else {
        const IntfPtr<IO3DbReadConnection> read = storage->GetInterface<IO3DbReadConnection>();
        // Without links the PATID itself, padded by PadIdKey30, is the patient's key, so it can be
        // selected directly.
        found = read && read->SelectPatient(practice, PadIdKey30(Request.PATID), patient, false);
    }

    // Shared by update and insert. The request's values replace the stored ones, empty ones
    // included; the fields not named here keep what was read from the database.
    const auto apply = [&](TPatientData& Data) {
        Data.LastName = Request.LASTNAME;
        Data.FirstName = Request.FIRSTNAME;
        Data.Gender = Request.SEX;
        Data.BirthDate = Request.BIRTHDAY;
        Data.Street = Request.STREET;
        Data.City = Request.CITY;
        Data.Zip = Request.ZIP;
        Data.Telephone = Request.HOMEPHONE;
        // Both numbers share one field: "030 1" and "0170 2" become "030 1,0170 2", and a mobile
        // number alone is stored without a comma.
        if (!Request.CELLULAR.empty())
            Data.Telephone += (Data.Telephone.empty() ? "" : ",") + Request.CELLULAR;
        Data.Email = Request.EMAIL;
    };
    if (found) {
        const IntfPtr<IO3DbUpdateConnection> update = storage->GetInterface<IO3DbUpdateConnection>();
        if (!update) throw Exception("Database does not support IO3DbUpdateConnection");
        apply(patient.Data());
        update->UpdatePatient(patient, 1, true);
        return patient.Data().PatientID;
    }
    const IntfPtr<IO3DbInsertConnection> insert = storage->GetInterface<IO3DbInsertConnection>();
    if (!insert) throw Exception("Database does not support IO3DbInsertConnection");
    apply(patient.Data());
    patient.Data().DentistID = practice;
    // Only a database without links takes its key from the PATID; with links the key is the one
    // InsertPatient hands back. PatientSrcID keeps the unpadded PATID in both cases, and that is
    // the field OpenAskedPatient compares.
    if (!links) patient.Data().PatientID = PadIdKey30(Request.PATID);
    patient.Data().PatientSrcID = Request.PATID;
    std::string key;
    int32_t photoDb = 0;
    insert->InsertPatient(patient, ipoTouchChanged, key, photoDb);
    patient.Data().PatientID = key;
    patient.Data().PhotoDb = photoDb;
    return key;
}

// Describes images without waking the window or opening the patient. The section answered is
// "PATID", the one the request came in.
void TVddsLinkImpl::ExecuteMmoInfExport(const std::string& TransferFn)
{
    VddsLog(Format("Executing MMOINFEXPORT command with params '%s'", TransferFn));
    const std::unique_ptr<TCustomIniFile> ini = OpenTransferFile(TransferFn);
    RunVddsCommand(*ini, "PATID", [&](bool& Answered) {
        TVddsImageDescriptionsRequestParams request;
        request.ReadFromIni(*ini);
        request.Validate();
        // These two DATE words are refused in any case of letters before anything is described;
        // other values go on to the description object as they are.
        if (SameText(request.DATE, "NEW")) throw Exception("'NEW' not supported for Vdds date");
        if (SameText(request.DATE, "SELECT")) throw Exception("'SELECT' not supported for Vdds date");
        TVddsTransferImageDescriptions descriptions(request, langManager_, controller_, &Host());
        // Same order as in ExecutePatDatImport: with PVSIMP the status comes first, the
        // descriptions afterwards, and a late failure reaches only the log.
        if (request.PVSIMP)
            ini->WriteInteger("MMOS", "COUNT", 0);
        else
            descriptions.Write(*ini, false);
        WriteVddsSuccess(*ini, "PATID");
        Answered = true;
        if (request.PVSIMP) descriptions.Write(*ini, false);
    });
}

void TVddsLinkImpl::ExecuteMmoInfImport(const std::string& TransferFn)
{
    VddsLog(Format("Executing MMINFIMPORT command with params '%s'", TransferFn));
    OpenTransferFile(TransferFn);
}

void TVddsLinkImpl::ExecuteMmoExport(const std::string& TransferFn)
{
    VddsLog(Format("Executing MMEXPORT command with params '%s'", TransferFn));
    const std::unique_ptr<TCustomIniFile> ini = OpenTransferFile(TransferFn);
    RunVddsCommand(*ini, "MMOIDS", [&](bool&) {
        TVddsImageRequestParams request;
        request.ReadFromIni(*ini);
        request.Validate();
        // This first pass checks the patient part of each ID that parses, before the image folder
        // is emptied, so a request refused here leaves the files of the previous export alone. IDs
        // that do not parse are left to the second loop, which raises for them.
        for (const std::string& mmoId : request.MmoIds) {
            int32_t clinic = 0, version = 0;
            std::string patientPart;
            if (ParseVddsMmoId(mmoId, clinic, patientPart, version))
                if (const std::string fault = LinkPatientIdFault(patientPart); !fault.empty())
                    throw Exception(Format("MMOID '%s': %s", mmoId, fault));
        }
        TObDbController* storage = Host().VddsStorage();
        const IntfPtr<IO3DbReadConnection> read = storage ? storage->GetInterface<IO3DbReadConnection>() : nullptr;
        if (!read) throw Exception("No database is open");
        IntfPtr<IO3DbPatientLinkConnection> links;
        if (DatabaseUsesPatientLinks(*storage)) {
            links = storage->GetInterface<IO3DbPatientLinkConnection>();
            if (!links) throw Exception("Database does not support referring patients by linked ID");
        }
        const std::string folder = ImageFolder();
        // Files of an earlier export are cleared first, so paths answered to an earlier command
        // must not be relied on after this point.
        if (DirectoryExists(folder))
            DeleteFilesInDir(folder, "*.*", false);
        else
            MakeFolders(folder);
        // Counts from 1 like the keys of the request: entry MMOIDn of section MMOPATH answers
        // entry MMOIDn of section MMOIDS.
        int32_t n = 0;
        for (const std::string& mmoId : request.MmoIds) {
            ++n;
            int32_t clinic = 0, version = 0;
            std::string patientPart;
            if (!ParseVddsMmoId(mmoId, clinic, patientPart, version))
                throw Exception(Format("Error parsing MMOID '%s'", mmoId));
            std::string patientKey, imageKey;
            // Both ways must leave patientKey and imageKey filled for SelectImage2D below. The
            // link lookup returns the two together; without links patientKey is assigned right in
            // the argument list and only imageKey comes back.
            const bool found = links ? links->LocateImageByLink(clinic, patientPart, version, patientKey, imageKey)
                                     : read->ImageVersionExists(clinic, patientKey = PadIdKey30(patientPart), version,
                                                                imageKey);
            if (!found) throw Exception(Format("Image '%s' does not exist", mmoId));
            TDbImage2D image(&langManager_);
            read->SelectImage2D(clinic, patientKey, imageKey, image,
                                rmFullRecord | rmSmallThumbnail | rmLargeThumbnail | rmImageData);
            const std::string base = IncludeTrailingPathDelimiter(folder) + VddsImageFileBase(mmoId);
            // The order of the request decides, and formats other than these two are passed over:
            // "BMP,JPG,TIF" gives .jpg, "TIF,JPG" gives .tif, and "BMP" alone falls back to .tif.
            std::string fileName = base + ".tif";
            for (const std::string& format : request.Formats) {
                if (SameText(format, "JPG")) {
                    fileName = base + ".jpg";
                    break;
                }
                if (SameText(format, "TIF")) break;
            }
            WriteImageFile(fileName, image);
            // Written only once the file is on disk. If the third image fails, the paths of the
            // first two stay in the file beside the error status.
            ini->WriteString("MMOPATH", Format("MMOID%d", n), fileName);
        }
        WriteVddsSuccess(*ini, "MMOIDS");
    });
}

// Turns the record's pixels into a DIB, applies the image's stored settings and saves the result
// as JPEG or TIFF, as the extension says. Both writers are given the image's creation time.
void TVddsLinkImpl::WriteImageFile(const std::string& FileName, TDbImage2D& Image)
{
    const std::string extension = ExtractFileExt(FileName);
    const bool jpeg = SameText(extension, ".jpg");
    if (!jpeg && !SameText(extension, ".tif"))
        throw Exception(Format("Not implemented file extension \"%s\": %s ", extension, FileName));
    size_t size = 0;
    HGLOBAL dib = Image.GetImageData().GetCore().ConvertToDib(size, false);
    if (dib == nullptr) throw Exception("The image has no pixels: " + FileName);
    TObDibFilterProcessor processor;
    processor.SetDib(dib, true);
    // Failed filtering does not stop the export: it is logged, and the file is made from the DIB
    // the processor holds at that point.
    try {
        processor.ApplyImageSettings(Image.PhotoData(), {}, false, false);
    } catch (const std::exception& e) {
        LogImage(Format("Exception in applying filtering to image %s: %s", Image.PhotoData().GetDisplayId(), e.what()),
                 VddsLogLevel);
    }
    const TDateTime created = Image.GetCreatedTime();
    if (jpeg) {
        processor.EnsureNormalized();
        size_t bytes = 0;
        HGLOBAL encoded = CompressDibToJpeg(processor.GetCurrentDib().Handle(), TDbImage2DHelper::JpegQuality, bytes, 2);
        // A null result of the compression counts as a failed write. The buffer is freed before
        // the exception is raised, so it does not leak on that way out.
        const bool written = encoded != nullptr && SaveGlobalMemToFile(FileName, encoded, bytes, created);
        if (encoded != nullptr) GlobalFree(encoded);
        if (!written) throw Exception("Cannot write " + FileName);
    } else if (!SaveDibToTiffFile(FileName, processor.GetCurrentDib().Handle(), false, created, true)) {
        throw Exception("Cannot write " + FileName);
    }
}

// Works without RunVddsCommand, as there is no parameter file to answer in. The ID is parsed and
// its patient part checked before the window is woken, and the patient must be open before
// OpenVddsImage can find the version among its images.
void TVddsLinkImpl::ExecuteMmoView(const std::string& ImageId)
{
    VddsLog(Format("Executing MMOVIEW command with parameter '%s'", ImageId));
    int32_t clinic = 0, version = 0;
    std::string patientPart;
    if (!ParseVddsMmoId(ImageId, clinic, patientPart, version))
        throw Exception(Format("Error parsing VDDS image ID '%s'", ImageId));
    if (const std::string fault = LinkPatientIdFault(patientPart); !fault.empty())
        throw Exception(Format("VDDS image ID '%s': %s", ImageId, fault));
    IVddsLinkHost& host = Host();
    host.WakeUpForVdds(true);
    TVddsTransferPatientDataParams request;
    // Only practice and PATID are set, so the link text made from this request carries no name,
    // birth date or sex.
    request.PRXNR = IntToStr(clinic);
    request.PATID = patientPart;
    OpenAskedPatient(host, request, false);
    host.OpenVddsImage(version);
}

// The patient command's result is the VDDS command's: what follows (a list, a view) is made only
// from the patient asked for.
void TVddsLinkImpl::OpenAskedPatient(IVddsLinkHost& Host, const TVddsTransferPatientDataParams& Request,
                                     bool CheckFields)
{
    // The date forms come from the same host that will read the text, so a birth date is written
    // just as it will be parsed.
    const std::string refusal = Host.RunVddsLinkCommand(BuildNewPatCommand(Request, Host.VddsLinkDateForms()), CheckFields);
    if (!refusal.empty()) throw Exception(Format("The patient '%s' was not opened: %s", Request.PATID, refusal));
    const TPatientData* open = Host.VddsOpenPatient();
    // Success of the command alone is not enough; the open record must carry this PATID. The
    // comparison is exact, so "007" and "7" are different patients.
    if (open == nullptr || open->PatientSrcID != Request.PATID)
        throw Exception(Format("The patient '%s' is not the open patient", Request.PATID));
}

}  // namespace orbenta
