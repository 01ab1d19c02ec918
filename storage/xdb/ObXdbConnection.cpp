/*
 * Serves patients and images from a tree of folders, where a patient is a folder and its records
 * are files in it. The settings supply the database folder, SetActive opens it, and the record
 * calls raise an exception while it is closed. Reading and writing the record files is left to the
 * reader and writer members; the code here chooses folder names and numbers and decides what may
 * be inserted. Lookups by link go through a cache that the first lookup fills by scanning all
 * patients, and that InsertPatient and UpdatePatient then keep in step. Both inserts hold the
 * folder lock from the choice of an ID or number until the record is written.
 */
#include "storage/xdb/ObXdbConnection.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "foundation/util/RecordKeys.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/FolderSearchDataSets.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "storage/xdb/IniFileWriter.h"
#include "storage/xdb/ObXdbSettings.h"
#include "storage/xdb/XdbRecordFile.h"

namespace orbenta {

namespace {

// The patients of the database folder: every subfolder is one. A folder the folder-name rule
// would not give (a blank at its end, a character the rule replaces) is no patient's: its ID
// would lead to another folder.
class TXdbPatientDataSet : public TDirectorySearchDataSet {
public:
    TXdbPatientDataSet(const std::string& DbFolder, int32_t ClinicID)
        : TDirectorySearchDataSet(DbFolder, "*.*",
                                  [](const std::string& Name) { return XdbPatientFolderName(Name) == Name; }),
          clinicID_(ClinicID)
    {
    }
    void ReadCurrent(TDbRecordRef Target) override
    {
        // The argument true asks for the list fields only, as in SelectPatient.
        TXdbPatientReader().ReadPatient(Folder(), CurrentName(), true, Target.As<TDbPatient>(), clinicID_);
    }

private:
    int32_t clinicID_;
};

// The image records of one patient folder.
class TXdbImagesDataSet : public TFileSearchDataSet {
public:
    TXdbImagesDataSet(const std::string& DbFolder, const std::string& PatientID, uint8_t ReadMask)
        : TFileSearchDataSet(XdbPatientFolder(DbFolder, PatientID), "Img*.ini"),
          dbFolder_(DbFolder),
          patientID_(PatientID),
          readMask_(ReadMask)
    {
    }
    void ReadCurrent(TDbRecordRef Target) override
    {
        TDbImage2D& image = Target.As<TDbImage2D>();
        // Comes before the read because a caller may pass the same Target for one row after
        // another.
        image.ClearFields(readMask_);
        // "Img<n>.ini": the image ID is the name without its extension and its first three letters.
        const std::string& name = CurrentName();
        // For "Img12.ini" the name has 9 characters and the extension 4, so 9 - 3 - 4 = 2
        // characters from position 3 give "12". The search pattern guarantees the three letters
        // and the extension, so the length cannot wrap below zero.
        const std::string id = name.substr(3, name.size() - 3 - ExtractFileExt(name).size());
        TXdbImageReader().ReadImage(dbFolder_, patientID_, readMask_, image, id);
    }

private:
    std::string dbFolder_;
    std::string patientID_;
    uint8_t readMask_;
};

// The patients of one link (a copy of the link's entry, so that later changes of the cache do
// not reach a dataset still read).
class TXdbSelectPatientDataSet : public THvxInterfacedObject, public IObDbDataSet {
public:
    TXdbSelectPatientDataSet(std::string DbFolder, std::vector<std::string> PatientIDs, int32_t ClinicID)
        : dbFolder_(std::move(DbFolder)), ids_(std::move(PatientIDs)), clinicID_(ClinicID)
    {
    }
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IObDbDataSet>(this, iid, obj);
    }
    bool Eof() override { return position_ >= ids_.size(); }
    void ReadCurrent(TDbRecordRef Target) override
    {
        // Past the end, Target is left as it was.
        if (Eof()) return;
        TXdbPatientReader().ReadPatient(dbFolder_, ids_[position_], true, Target.As<TDbPatient>(), clinicID_);
    }
    void Next() override
    {
        // The position stops at the end, so further calls keep Eof true.
        if (!Eof()) ++position_;
    }
    int32_t GetRecordCount() override { return static_cast<int32_t>(ids_.size()); }

private:
    std::string dbFolder_;
    std::vector<std::string> ids_;
    int32_t clinicID_;
    size_t position_ = 0;
};

// The exclusive lock of a database folder while a new number or ID is chosen and stored, held
// until destroyed. Another workstation's insert waits.
class TXdbFolderLock {
public:
    // The lock belongs to this opening of the file, not to the process: a second TXdbFolderLock on
    // the same folder, made in the same thread while the first is alive, would wait forever. Code
    // that runs under the lock must therefore not take it again.
    explicit TXdbFolderLock(const std::string& DbFolder)
    {
        const std::string name = IncludeTrailingPathDelimiter(DbFolder) + ".xdb-lock";
        // O_NOFOLLOW refuses a symbolic link under this name, and O_CLOEXEC keeps a started
        // program from inheriting the descriptor and with it the lock. O_NONBLOCK concerns the
        // opening only; flock below still waits, as LOCK_NB is not given.
        fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd_ < 0) throw EFCreateError::ForFile(name, SysErrorMessage(errno));
        while (::flock(fd_, LOCK_EX) != 0) {
            // A signal ended the wait before the lock was granted, so it is asked for again.
            if (errno == EINTR) continue;
            // Kept before close, which may change errno. The descriptor has to be closed here
            // because the destructor does not run when the constructor throws.
            const int error = errno;
            ::close(fd_);
            throw EFCreateError::ForFile(name, SysErrorMessage(error));
        }
    }
    // Closing the descriptor releases the lock. The lock file itself stays in the folder for the
    // next insert.
    ~TXdbFolderLock() { ::close(fd_); }
    // A copy would close the same descriptor a second time and could end the lock early.
    TXdbFolderLock(const TXdbFolderLock&) = delete;
    TXdbFolderLock& operator=(const TXdbFolderLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace

TObXdbConnection::TObXdbConnection(TSettingsObjectDependencies* Dependencies) : TDbConnection(Dependencies) {}

TObXdbConnection::~TObXdbConnection()
{
    // During destruction this call reaches the SetActive of this class, even if a derived class
    // overrides it.
    SetActive(false);
}

void TObXdbConnection::SettingsChanged()
{
    // Settings of another class leave the folder unchanged.
    if (auto* settings = dynamic_cast<TObXdbSettings*>(Settings())) dbFolder_ = settings->DbPath;
}

void TObXdbConnection::SetActive(bool Active)
{
    // Opening an open connection changes nothing, so the link cache and the numbering survive it.
    if (Active == active_) return;
    if (Active) {
        // Both checks come before any member changes, so a failed opening leaves the connection
        // closed.
        if (dbFolder_.empty()) throw Exception("XDB path is not set");
        if (!DirectoryExists(dbFolder_)) throw Exception("XDB path does not exist: " + dbFolder_);
    } else {
        linkCache_.clear();
    }
    // Shared by opening and closing: the next lookup scans the folder again, and the next image
    // number comes from a scan too.
    linkCacheFilled_ = false;
    numberingPatient_.clear();
    numberingCounter_ = 0;
    active_ = Active;
}

void TObXdbConnection::CheckActive() const
{
    if (!active_) throw Exception("XDB database is not open");
}

std::string TObXdbConnection::DbInfoFileName() const
{
    return IncludeTrailingPathDelimiter(dbFolder_) + "DbInfo.ini";
}

std::string TObXdbConnection::GetDataVersion()
{
    // A closed connection answers with an empty version here instead of raising, unlike the calls
    // that use CheckActive.
    if (!active_) return {};
    TXdbRecordFile file(DbInfoFileName());
    return file.Ini().ReadString("DbProps", "ObDataVersion", "");
}

void TObXdbConnection::SetDataVersion(const std::string& Version)
{
    if (!active_) return;
    TXdbRecordFile file(DbInfoFileName());
    // Passing false turns default skipping off, so an empty version is written as well.
    TIniFileWriter(false).WriteString(file.Ini(), "DbProps", "ObDataVersion", Version);
    file.Save();
}

// ---- the link cache ----

void TObXdbConnection::FillLinkCache()
{
    // Starts from an empty map, so a scan repeated after a failure does not list patients twice.
    linkCache_.clear();
    TXdbPatientDataSet patients(dbFolder_, 1);
    TDbPatient patient;
    for (; !patients.Eof(); patients.Next()) {
        patients.ReadCurrent(patient);
        AddToLinkCache(patient.Data().PatientSrcID, patient.Data().PatientID);
    }
    // Set last: if reading a patient throws, the flag stays false and the next lookup scans afresh
    // instead of using a partial cache.
    linkCacheFilled_ = true;
}

void TObXdbConnection::AddToLinkCache(const std::string& LinkID, const std::string& PatientID)
{
    // Creates the entry for a new link. Duplicates are not checked, so a caller adds a patient
    // once per link; the order of adding decides which patient front() gives.
    linkCache_[LinkID].push_back(PatientID);
}

void TObXdbConnection::RemoveFromLinkCache(const std::string& LinkID, const std::string& PatientID)
{
    const auto entry = linkCache_.find(LinkID);
    if (entry == linkCache_.end()) return;
    std::vector<std::string>& ids = entry->second;
    ids.erase(std::remove(ids.begin(), ids.end(), PatientID), ids.end());
    // A link no patient carries any more is unknown again.
    if (ids.empty()) linkCache_.erase(entry);
}

// The result points into the cache and is valid only until the entry is erased or the cache is
// cleared, so use or copy it at once. The first call after opening reads every patient of the
// folder.
const std::vector<std::string>* TObXdbConnection::LookupLink(const std::string& LinkID)
{
    CheckActive();
    if (!linkCacheFilled_) FillLinkCache();
    const auto entry = linkCache_.find(LinkID);
    return entry == linkCache_.end() ? nullptr : &entry->second;
}

// A patient without a PatientSrcID goes by its folder name, so it can still be found through the
// cache.
std::string TObXdbConnection::StoredLinkOf(const TDbPatient& Patient)
{
    const TPatientData& p = Patient.Data();
    return p.PatientSrcID.empty() ? XdbPatientFolderName(p.PatientID) : p.PatientSrcID;
}

// ---- IO3DbPatientLinkConnection ----

bool TObXdbConnection::SelectPatientByLink(int32_t ClinicID, const std::string& PatientLink, TDbPatient& Patient,
                                           bool ListFieldsOnly)
{
    const std::vector<std::string>* ids = LookupLink(PatientLink);
    if (!ids || ids->empty()) return false;
    // Several patients may share a link; the first in the cache's list is taken.
    return patientReader_.ReadPatient(dbFolder_, ids->front(), ListFieldsOnly, Patient, ClinicID);
}

void TObXdbConnection::SelectPatientsByLink(int32_t ClinicID, const std::string& PatientLink, bool,
                                            IntfPtr<IObDbDataSet>& Patients)
{
    Patients = nullptr;
    const std::vector<std::string>* ids = LookupLink(PatientLink);
    // Dereferencing ids copies the list into the dataset, which then no longer depends on the
    // cache.
    if (ids) Patients = MakeIntf<TXdbSelectPatientDataSet>(dbFolder_, *ids, ClinicID);
}

bool TObXdbConnection::GetPatientIDByLink(int32_t, const std::string& PatientLink, std::string& PatientID)
{
    PatientID.clear();
    const std::vector<std::string>* ids = LookupLink(PatientLink);
    if (!ids || ids->empty()) return false;
    PatientID = ids->front();
    return true;
}

bool TObXdbConnection::LocateImageByLink(int32_t, const std::string& PatientLink, int32_t VNumber,
                                         std::string& PatientID, std::string& ImageID)
{
    PatientID.clear();
    ImageID.clear();
    const std::vector<std::string>* ids = LookupLink(PatientLink);
    // The outputs are already cleared, so an unknown link or a missing image record returns false
    // with both IDs empty.
    if (!ids || ids->empty() || !ImageRecordExists(ids->front(), VNumber)) return false;
    PatientID = XdbPatientFolderName(ids->front());
    ImageID = std::to_string(VNumber);
    return true;
}

// ---- IO3DbUpdateConnection ----

void TObXdbConnection::UpdatePatient(TDbPatient& Patient, uint8_t, bool Touch)
{
    CheckActive();
    const std::string folderName = XdbPatientFolderName(Patient.Data().PatientID);
    TDbPatient stored;
    // The old link must be read before WritePatient replaces the record, as it tells which cache
    // entry to leave. It stays empty when no record could be read.
    const std::string oldLink =
        patientReader_.ReadPatient(dbFolder_, folderName, true, stored, 1) ? stored.Data().PatientSrcID : std::string();
    patientWriter_.WritePatient(dbFolder_, Patient, Touch);
    const std::string newLink = StoredLinkOf(Patient);
    // When the link changes from A to B, the folder leaves the list of A and joins the end of B's.
    // With an unfilled cache there is nothing to do, since the later scan reads the new record.
    if (linkCacheFilled_ && newLink != oldLink) {
        if (!oldLink.empty()) RemoveFromLinkCache(oldLink, folderName);
        AddToLinkCache(newLink, folderName);
    }
}

void TObXdbConnection::UpdatePatientChangedDate(int32_t, const std::string& PatientID)
{
    CheckActive();
    patientWriter_.TouchChangedDate(dbFolder_, PatientID);
}

void TObXdbConnection::UpdateImage2D(TDbImage2D& Image, bool RecordOnly, bool Touch, bool)
{
    CheckActive();
    imageWriter_.WriteImage(dbFolder_, Image, RecordOnly, Touch);
}

// ---- IO3DbInsertConnection ----

bool TObXdbConnection::PatientFolderExists(const std::string& FolderName) const
{
    const std::string name = XdbPatientFolderName(FolderName);
    // An empty name must be refused first: the path would then be the database folder itself,
    // which exists.
    return !name.empty() && DirectoryExists(IncludeTrailingPathDelimiter(dbFolder_) + name);
}

void TObXdbConnection::InsertPatient(TDbPatient& Patient, uint8_t Options, std::string& PatientID, int32_t& PhotoDb)
{
    // Cleared before anything can throw, so a failed insert returns no ID.
    PatientID.clear();
    PhotoDb = 0;
    CheckActive();
    TPatientData& p = Patient.Data();
    // Taken before the first look at the folders and held to the end of the method. Released any
    // earlier, another workstation could pick the same ID before this record is written.
    const TXdbFolderLock lock(dbFolder_);
    std::string id;
    if (Options & ipoBackendSuppliesID) {
        id = XdbPatientFolderName(p.PatientSrcID.empty() ? UnpadIdKey(p.PatientID) : p.PatientSrcID);
        // A name already in use is not an error in this branch; it only leads to a generated one.
        if (!id.empty() && PatientFolderExists(id)) id.clear();
        if (id.empty()) {
            // The search resumes at the last number tried. With the counter at 1 and "v1" free,
            // the patient gets "v1"; the next time "v1" exists, the counter moves to 2 and "v2" is
            // tried.
            id = Format("v%d", folderCounter_);
            while (PatientFolderExists(id)) id = Format("v%d", ++folderCounter_);
        }
    } else {
        id = UnpadIdKey(p.PatientID);
        if (id.empty()) id = p.PatientSrcID;
        if (id.empty()) throw Exception("Cannot insert patient: patient ID and link ID are not set");
        // The folder holds another patient's record and images: an insert never writes over it.
        if (PatientFolderExists(id)) throw Exception(Format("Cannot insert patient: the patient ID %s is in use", id));
    }
    // Set before the write, so that the record is stored under the chosen ID.
    p.PatientID = id;
    patientWriter_.WritePatient(dbFolder_, Patient, (Options & ipoTouchChanged) != 0);
    PatientID = id;
    // The cache holds folder names, so the ID passes through the folder-name rule here as it does
    // in UpdatePatient.
    if (linkCacheFilled_) AddToLinkCache(StoredLinkOf(Patient), XdbPatientFolderName(id));
}

bool TObXdbConnection::ImageRecordExists(const std::string& PatientID, int32_t Number) const
{
    const std::string name = XdbPatientFolderName(PatientID);
    // Without a patient name the path would point into the database folder itself.
    if (name.empty()) return false;
    return FileExists(IncludeTrailingPathDelimiter(dbFolder_) + name + "/" + XdbImageRecordName(Number));
}

// Gaps are not filled: records 1, 2 and 5 give 6. Folders and names that yield no image number are
// passed over.
int32_t TObXdbConnection::NextFreeImageNumber(const std::string& PatientID) const
{
    int32_t largest = 0;
    for (TFolderEntrySearch records(XdbPatientFolder(dbFolder_, PatientID), "Img*.ini"); !records.AtEnd();
         records.Next()) {
        int32_t number = 0;
        if (!records.IsFolder() && XdbImageNumberOfRecordName(records.Name(), number)) largest = std::max(largest, number);
    }
    return largest + 1;
}

void TObXdbConnection::InsertImage2D(TDbImage2D& Image, bool KeepNumber, uint8_t Flags, std::string& ImageID,
                                     std::string& ImageGuid, int32_t& VNumber)
{
    ImageID.clear();
    ImageGuid.clear();
    VNumber = 0;
    CheckActive();
    const std::string patient = XdbPatientFolderName(Image.GetPatientId());
    // Covers both the choice of the number and the writing of the record, so that another insert
    // cannot choose the same number in between.
    const TXdbFolderLock lock(dbFolder_);
    int32_t number = Image.GetVNumber();
    // A requested number is kept only if it is positive and has no record yet.
    if (!KeepNumber || number <= 0 || ImageRecordExists(patient, number)) {
        // The counter of the last patient spares a scan of its folder; a number another
        // workstation took meanwhile sends it back to the scan.
        if (patient == numberingPatient_ && !ImageRecordExists(patient, numberingCounter_ + 1)) {
            number = ++numberingCounter_;
        } else {
            number = NextFreeImageNumber(patient);
            numberingPatient_ = patient;
            numberingCounter_ = number;
        }
    }
    Image.SetVNumber(number);
    Image.SetImageId(std::to_string(number));
    imageWriter_.WriteImage(dbFolder_, Image, false, (Flags & ifTouchPatient) != 0);
    // Filled only after the write, so an exception from WriteImage leaves the outputs empty and
    // zero.
    ImageID = Image.GetImageId();
    ImageGuid = Image.GetImageGuid();
    VNumber = number;
}

// ---- IO3DbReadConnection ----

IntfPtr<IObDbDataSet> TObXdbConnection::ClinicsLoad()
{
    return MakeIntf<TObDbSingleClinicDataSet>();
}

void TObXdbConnection::ClinicLoad(int32_t ClinicID, TDbClinic& Clinic)
{
    Clinic.Data()->ClinicID = ClinicID;
    Clinic.Data()->ClinicName = "-";
}

IntfPtr<IObDbDataSet> TObXdbConnection::SelectPatientList(int32_t ClinicID)
{
    CheckActive();
    return MakeIntf<TXdbPatientDataSet>(dbFolder_, ClinicID);
}

bool TObXdbConnection::SelectPatient(int32_t ClinicID, const std::string& PatientID, TDbPatient& Patient,
                                     bool ListFieldsOnly)
{
    CheckActive();
    // The ID is turned into a folder name first, so the read looks in the same folder that
    // PatientExists tests.
    return patientReader_.ReadPatient(dbFolder_, XdbPatientFolderName(PatientID), ListFieldsOnly, Patient, ClinicID);
}

bool TObXdbConnection::PatientExists(int32_t, const std::string& PatientID)
{
    CheckActive();
    return PatientFolderExists(PatientID);
}

bool TObXdbConnection::ImageExists(int32_t, const std::string& PatientID, const std::string& ImageID)
{
    CheckActive();
    return ImageRecordExists(PatientID, XdbImageNumber(ImageID));
}

bool TObXdbConnection::ImageVersionExists(int32_t, const std::string& PatientID, int32_t VNumber,
                                          std::string& ImageID)
{
    CheckActive();
    // ImageID is set whether or not the record exists; only the result tells which.
    ImageID = PadIdKey20(IntToIdKey(VNumber));
    return ImageRecordExists(PatientID, VNumber);
}

IntfPtr<IObDbDataSet> TObXdbConnection::SelectPatientImages2D(int32_t, const std::string& PatientID,
                                                              uint8_t ReadMask)
{
    CheckActive();
    return MakeIntf<TXdbImagesDataSet>(dbFolder_, PatientID, ReadMask);
}

void TObXdbConnection::SelectImage2D(int32_t, const std::string& PatientID, const std::string& ImageID,
                                     TDbImage2D& Image, uint8_t ReadMask)
{
    CheckActive();
    imageReader_.ReadImage(dbFolder_, PatientID, ReadMask, Image, ImageID);
}

void InstallXdbBackend(TObjectSettingsFrameClass Frame)
{
    // Ties the connection class to its settings class and page under dbbXdb; SettingsChanged
    // relies on this pairing to find a TObXdbSettings.
    SetDbBackendClasses(dbbXdb, {ObjectClassOf<TObXdbConnection>, SettingsClassOf<TObXdbSettings>, Frame});
}

}  // namespace orbenta
