/*
 * Answers the remote calls by which a client replicates clinics, patients and images with the
 * practice database. ExecMethod finds the handler by name; most handlers do their database work
 * inside RunSync, which passes it to DelegateCall, and send one reply afterwards. Calls on a
 * single patient work with two keys: the client's own link, used for the patient lock and the log,
 * and the database's patient id, which ResolvePatientLink finds. The object keeps the last
 * resolved link in a small cache, and the database connection is opened by the first call that
 * needs it.
 */
#include "replication/server/RemoteReplicationObject.h"

#include <chrono>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/settings/LocalSettingsMgr.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DbImage2D.h"
#include "model/records/DentistData.h"
#include "model/records/ObImageData.h"
#include "model/records/PatientData.h"
#include "model/records/ReplicationV1Records.h"
#include "model/records/ReplicationValues.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/DbServiceConnections.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "remoting/replication/ImageMaps.h"
#include "remoting/replication/PatientMaps.h"
#include "replication/server/PatientLockList.h"
#include "replication/server/ReplicationServerMaps.h"

namespace orbenta {

namespace {

constexpr int32_t LogReplication = 7;
constexpr int32_t LevelLow = 0;
constexpr int32_t LevelNormal = 1;
constexpr int32_t LevelWarning = 2;

void Log(const std::string& text, int32_t level = LevelNormal) { CoreLogMessage(text, LogReplication, level); }

// ExecMethod also uses this for a command that came without parameters, so handlers can
// dereference their request without a null check.
IntfPtr<IPersistentValues> NewValues() { return PvFactory().CreateValues(std::string()); }


}  // namespace

// GetImage reads the image with its pixels, GetImageInfo without the main image data.
const TRemoteReplicationObject::TImageRequest TRemoteReplicationObject::GetImageRequest = {
    "GetImage", "DentistID is empty", "PatientID must be set",
    rmFullRecord | rmSmallThumbnail | rmLargeThumbnail | rmImageData};
// Leaves out the large thumbnail as well as the pixels. ReadImage throws the two texts exactly as
// they stand here, without adding a method name, so each must be a complete message.
const TRemoteReplicationObject::TImageRequest TRemoteReplicationObject::GetImageInfoRequest = {
    "GetImageInfo", "TRemoteReplicationObject.GetImageInfo: DentistID must be set",
    "TRemoteReplicationObject.GetImageInfo: PatientID must be set", rmFullRecord | rmSmallThumbnail};

// Milliseconds of a clock that never runs backwards, so a change of the computer's time cannot
// lengthen or shorten the life of a cached patient link. The starting point is arbitrary: only the
// difference between two readings has a meaning.
uint64_t SteadyTickCount()
{
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// The remote names and their handlers. ExecMethod takes the first row whose name matches, ignoring
// case, so "getimage" reaches GetImage. A handler without a row here cannot be called from a
// client: its name ends in the "not implemented" error.
const TRemoteReplicationObject::TMethodEntry TRemoteReplicationObject::Methods[] = {
    {"InsertDentistForReplication", &TRemoteReplicationObject::InsertDentistForReplication},
    {"UpdateDentistForReplication", &TRemoteReplicationObject::UpdateDentistForReplication},
    {"GetDentists", &TRemoteReplicationObject::GetDentists},
    {"GetDentist", &TRemoteReplicationObject::GetDentist},
    {"InsertPatientForReplication", &TRemoteReplicationObject::InsertPatientForReplication},
    {"UpdatePatientForReplication", &TRemoteReplicationObject::UpdatePatientForReplication},
    {"InsertImageForReplication", &TRemoteReplicationObject::InsertImageForReplication},
    {"UpdateImageForReplication", &TRemoteReplicationObject::UpdateImageForReplication},
    {"UpdateImagePropsForReplication", &TRemoteReplicationObject::UpdateImagePropsForReplication},
    {"GetImage", &TRemoteReplicationObject::GetImage},
    {"GetImageInfo", &TRemoteReplicationObject::GetImageInfo},
    {"DeleteImages", &TRemoteReplicationObject::DeleteImages},
    {"GetReplicatePatientList", &TRemoteReplicationObject::GetReplicatePatientList},
    {"GetReplicatePatientInfo", &TRemoteReplicationObject::GetReplicatePatientInfo},
    {"GetLog", &TRemoteReplicationObject::GetLog},
    {"GetObServerList", &TRemoteReplicationObject::GetObServerList},
    {"GetDbInfo", &TRemoteReplicationObject::GetDbInfo},
};

// The connection and the lock list in the context are used through pointers without a null check,
// so both must be set and must outlive this object.
TRemoteReplicationObject::TRemoteReplicationObject(TReplicationObjectContext context)
    : THvxServerObject(ObjectName), context_(std::move(context))
{
    // The cache code calls TickCount without testing it, so a context that brings no clock of its
    // own gets the steady one here.
    if (!context_.TickCount) context_.TickCount = SteadyTickCount;
}

// Runs one command: consumes its large parameters, makes sure there is a request object, and calls
// the handler with the matching name. The handler sends the reply itself; nothing is sent from
// here.
void TRemoteReplicationObject::ExecMethod(const TCommandHeader& header, const std::string& methodName,
                                          int32_t largeCount, IPersistentValues* parameters)
{
    // No method of this object takes large parameters; read past them (under the connection's
    // limits), so that the next command is read from its own first byte.
    for (int32_t i = 0; i < largeCount; ++i) Protocol()->ReadLargeValue();
    IntfPtr<IPersistentValues> request = parameters != nullptr ? IntfPtr<IPersistentValues>(parameters) : NewValues();
    for (const TMethodEntry& method : Methods)
        if (SameText(methodName, method.Name)) {
            (this->*method.Run)(header, request.get());
            return;
        }
    // Reached only when no row matched. The large parameters have been read by then, so an unknown
    // method name does not leave their bytes in front of the next command.
    throw Exception(Format("Function '%s' not implemented", methodName));
}

// --- shared steps ---------------------------------------------------------------------------

void TRemoteReplicationObject::RunSync(const TCommandHeader& header, IPersistentValues* request, const char* callName,
                                       const char* reportName,
                                       const std::function<void(TDelegateMethodData&)>& work)
{
    // This record lives on the stack, and its Sync function holds the work by reference. The
    // handlers' lambdas in turn write into their callers' local variables. All of this relies on
    // the work being finished when DelegateCall returns.
    TDelegateMethodData data;
    data.Protocol = Protocol();
    // The call name travels with the record and is what handlers pass to the patient lock as the
    // last command. The report name appears only in the error message below, and the two can
    // differ: inserting an image uses "SyncInsertImage" and "SyncInsertImageForReplication".
    data.Name = callName;
    data.Header = header;
    data.Request = request;
    data.Sync = [&work, reportName](TDelegateMethodData& call) {
        try {
            work(call);
        } catch (const std::exception& e) {
            // The message is shown on the server and the exception is then thrown on. Swallowing
            // it would let the handler continue after RunSync and answer a failed call as if it
            // had succeeded.
            ShowErrorMsg(Format("Exception in TRemoteReplicationObject.%s: \r\n\r\n%s", reportName, e.what()));
            throw;
        }
    };
    DelegateCall(data);
}

// The answer for calls that have no data to return. The client still gets a reply carrying its
// command id, which tells it that the work is done.
void TRemoteReplicationObject::SendEmptyResult(const TCommandHeader& header, const std::string& methodName)
{
    SendResult(header.CommandId, NewValues().get(), methodName);
}

// Returns the open database connection, opening it when needed. The data version is checked only
// by the call that opens the connection; later calls return at the first test. A connection
// without IObDbProperties is accepted without a version check.
TDbConnection& TRemoteReplicationObject::GetDbConnection()
{
    TDbConnection& connection = *context_.Connection;
    if (connection.IsConnected()) return connection;
    connection.SetConnected(true);
    if (IntfPtr<IObDbProperties> properties = connection.GetInterface<IObDbProperties>()) {
        const std::string version = properties->GetDataVersion();
        // An empty version leaves the number at 0 and so counts as older than 2. Thus "" and "1"
        // are both raised to "2", "3" is left alone, and a text such as "2a" is refused.
        int32_t number = 0;
        if (!version.empty() && !TryStrToInt(version, number)) {
            // Left open, the next call would skip the check and work on such a database.
            connection.SetConnected(false);
            throw Exception(Format("Orbenta data version '%s' is not a valid integer", version));
        }
        if (number < 2) properties->SetDataVersion("2");
    }
    return connection;
}

// Fetches a database interface that the caller cannot work without, opening the connection on the
// way. It throws instead of returning null, so callers use the result directly. The name serves
// only the error message and has to be kept equal to the template argument by hand.
template <class I>
IntfPtr<I> TRemoteReplicationObject::Require(const char* name)
{
    IntfPtr<I> intf = GetDbConnection().GetInterface<I>();
    if (!intf) throw Exception(Format("Database does not support %s interface", name));
    return intf;
}

// Turns the client's patient link into the patient id of the database. Without external patient
// ids the padded link is itself the id, and neither the cache nor the link table is used.
// Otherwise the id is looked up, and it stays empty when the lookup supplies none, so a caller
// that needs an existing patient has to test for that, as ReadImage and DeleteImages do.
std::string TRemoteReplicationObject::ResolvePatientLink(int32_t clinicId, const std::string& link)
{
    if (link.empty()) throw Exception("Patient link ID is empty");
    IntfPtr<IObDbProperties> properties = GetDbConnection().GetInterface<IObDbProperties>();
    if (!properties || !properties->HasExtPatID()) return PadIdKey30(link);
    // An empty cached id never counts as a hit, so a patient that was not found is looked up again
    // on the next call and is found as soon as it exists. An entry whose age has reached
    // PatientLinkCacheMs is looked up again too.
    if (link == cachedLink_ && !cachedPatientId_.empty() &&
        context_.TickCount() - cachedTick_ < PatientLinkCacheMs)
        return cachedPatientId_;
    IntfPtr<IO3DbPatientLinkConnection> links = Require<IO3DbPatientLinkConnection>("IO3DbPatientLinkConnection");
    std::string patientId;
    links->GetPatientIDByLink(clinicId, link, patientId);
    RememberPatientLink(link, patientId);
    return patientId;
}

// Keeps one link only; each call replaces the one before. Replication sends a patient and then its
// images, so a single entry spares the repeated lookups. The time is taken anew here, while a
// cache hit does not extend the life of an entry.
void TRemoteReplicationObject::RememberPatientLink(const std::string& link, const std::string& patientId)
{
    cachedLink_ = link;
    cachedPatientId_ = patientId;
    cachedTick_ = context_.TickCount();
}

// Claims the patient for this connection, or throws when another client holds it. The key must be
// the client's unpadded link in every handler: the list compares texts exactly, so a padded key or
// a database id would count as a different patient and the lock would not hold.
void TRemoteReplicationObject::CheckPatientLock(int32_t clinicId, const std::string& key, const std::string& callName)
{
    // The cast gives null for a protocol that is not a server connection. The session is then
    // empty, and an empty session can never take over the lock of another connection. The clinic
    // is passed as the text of its number, so the same clinic always gives the same text.
    const auto* server = dynamic_cast<const TConnectionProtocolServer*>(Protocol());
    context_.Locks->CheckPatientLock(Protocol(), server ? server->ClientSessionID() : std::string(), IntToStr(clinicId),
                                     key, callName);
}

// Builds the database image from an image request and checks that clinic and patient are given.
// Afterwards the patient is known by two names: key holds the client's unpadded link for the lock,
// the log and error texts, and the image holds the database's patient id for the storage calls.
std::unique_ptr<TDbImage2D> TRemoteReplicationObject::ImageValuesToDbImage(IPersistentValues& request,
                                                                           std::string& key)
{
    std::unique_ptr<TObImageData> imageData = TObImageData::CreateFromValues(&request);
    const std::string clinic = imageData->GetSysMeta().GetDentistLink();
    if (clinic.empty()) throw Exception("DentistID must be set");
    if (imageData->GetSysMeta().GetPatientLink().empty()) throw Exception("PatientID must be set");
    // The image map takes a clinic that is not a number as clinic 1.
    ClinicIdOfRequest(clinic);
    std::unique_ptr<TDbImage2D> image = TDbImage2DMapPv::DbImageFromImageData(*imageData, &GetDbConnection().Lang());
    // Has to be read before the next step, which overwrites the client's link in the image with
    // the database's id.
    key = UnpadIdKey(image->GetPatientId());
    image->SetPatientId(ResolvePatientLink(image->GetClinicId(), key));
    return image;
}

// --- clinics --------------------------------------------------------------------------------

void TRemoteReplicationObject::InsertDentistForReplication(const TCommandHeader& header, IPersistentValues* request)
{
    RunSync(header, request, "SyncInsertDentistForReplication", "SyncInsertDentistForReplication",
            [this](TDelegateMethodData& data) {
                Log("InsertDentistForReplication");
                IntfPtr<IO3DbInsertConnection> insert = Require<IO3DbInsertConnection>("IO3DbInsertConnection");
                TDbClinic clinic;
                DentistToDbClinic(*data.Request, clinic);
                // The id of the new clinic is received because InsertClinic hands it out, but the
                // client is not told: its answer is empty.
                int32_t id = 0;
                insert->InsertClinic(clinic, false, id);
            });
    SendEmptyResult(header, "InsertDentistForReplication");
}

// Works like the insert, with the update interface. Clinic calls take no patient lock, and a lock
// that the connection already holds stays as it is.
void TRemoteReplicationObject::UpdateDentistForReplication(const TCommandHeader& header, IPersistentValues* request)
{
    RunSync(header, request, "SyncUpdateDentistForReplication", "SyncUpdateDentistForReplication",
            [this](TDelegateMethodData& data) {
                Log("UpdateDentistForReplication");
                IntfPtr<IO3DbUpdateConnection> update = Require<IO3DbUpdateConnection>("IO3DbUpdateConnection");
                TDbClinic clinic;
                DentistToDbClinic(*data.Request, clinic);
                update->UpdateClinic(clinic);
            });
    SendEmptyResult(header, "UpdateDentistForReplication");
}

void TRemoteReplicationObject::GetDentists(const TCommandHeader& header, IPersistentValues* request)
{
    // Filled inside the delegated work and turned into the reply after it, so the data set is read
    // and released within RunSync and only plain clinic records leave it.
    std::vector<std::unique_ptr<TDbClinic>> clinics;
    RunSync(header, request, "SyncGetDentists", "SyncGetDentists", [&](TDelegateMethodData&) {
        IntfPtr<IO3DbReadConnection> read = Require<IO3DbReadConnection>("IO3DbReadConnection");
        // Each row is read into a record of its own. Without any rows the loop does not run, and
        // the client gets a reply with no items rather than an error.
        for (IntfPtr<IObDbDataSet> rows = read->ClinicsLoad(); !rows->Eof(); rows->Next()) {
            clinics.push_back(std::make_unique<TDbClinic>());
            rows->ReadCurrent(*clinics.back());
        }
    });
    IntfPtr<IPersistentValues> reply = NewValues();
    for (const std::unique_ptr<TDbClinic>& clinic : clinics) DbClinicToDentist(*clinic, *reply->AddValuesItem());
    SendResult(header.CommandId, reply.get(), "GetDentists");
}

void TRemoteReplicationObject::GetDentist(const TCommandHeader& header, IPersistentValues* request)
{
    TDbClinic clinic;
    RunSync(header, request, "SyncGetDentist", "SyncGetDentist", [&](TDelegateMethodData& data) {
        const std::string dentistId = data.Request->GetString("DentistID", "");
        // Tested before the text is turned into a number, so that a missing clinic gets a message
        // that names the method and the field.
        if (dentistId.empty()) throw Exception("TRemoteReplicationObject.GetDentist: DentistID must be set");
        Log(Format("GetDentist: DentistID=%s", dentistId));
        IntfPtr<IO3DbReadConnection> read = Require<IO3DbReadConnection>("IO3DbReadConnection");
        read->ClinicLoad(ClinicIdOfRequest(dentistId), clinic);
    });
    IntfPtr<IPersistentValues> reply = NewValues();
    DbClinicToDentist(clinic, *reply);
    SendResult(header.CommandId, reply.get(), "GetDentist");
}

// --- patients -------------------------------------------------------------------------------

void TRemoteReplicationObject::InsertPatientForReplication(const TCommandHeader& header, IPersistentValues* request)
{
    // The patient map takes a clinic that is not a number as clinic 1.
    ClinicIdOfRequest(request->GetString("PAT_DENTISTLINK", ""));
    // Converted before RunSync, so a request that cannot be mapped fails before the database is
    // opened or a lock is taken.
    std::unique_ptr<TDbPatient> patient = TDbPatientMapPv::PatientToDbPatient(*request);
    RunSync(header, request, "SyncInsertPatientForReplication", "SyncInsertPatientForReplication",
            [&](TDelegateMethodData& data) {
                IntfPtr<IO3DbInsertConnection> insert = Require<IO3DbInsertConnection>("IO3DbInsertConnection");
                TPatientData& record = patient->Data();
                // A client may send only PatientID. Its unpadded form then becomes the link, so
                // that later calls naming the same patient arrive at the same key for lock and
                // lookup.
                if (record.PatientSrcID.empty()) record.PatientSrcID = UnpadIdKey(record.PatientID);
                const std::string link = record.PatientSrcID;
                CheckPatientLock(record.DentistID, link, data.Name);
                Log(Format("InsertPatientForReplication: DentistID=%d, PatID=%s", record.DentistID, link));
                std::string patientId;
                int32_t photoDb = 0;
                // The database chooses the patient id and returns it in patientId; the id sent by
                // the client survives only as the link.
                insert->InsertPatient(*patient, ipoBackendSuppliesID, patientId, photoDb);
                // The images of a new patient usually follow at once. With the fresh id in the
                // cache, their calls need no lookup as long as the entry is young enough.
                RememberPatientLink(link, patientId);
            });
    SendEmptyResult(header, "InsertPatientForReplication");
}

void TRemoteReplicationObject::UpdatePatientForReplication(const TCommandHeader& header, IPersistentValues* request)
{
    ClinicIdOfRequest(request->GetString("PAT_DENTISTLINK", ""));
    std::unique_ptr<TDbPatient> patient = TDbPatientMapPv::PatientToDbPatient(*request);
    RunSync(header, request, "SyncUpdatePatientForReplication", "SyncUpdatePatientForReplication",
            [&](TDelegateMethodData& data) {
                TPatientData& record = patient->Data();
                // Must come before PatientID is replaced by the database's id below. Taken
                // afterwards, the link would be the database's id instead of the client's key.
                if (record.PatientSrcID.empty()) record.PatientSrcID = UnpadIdKey(record.PatientID);
                const std::string link = record.PatientSrcID;
                // From here the record carries the database's id for the update, while the lock
                // and the log go on using the client's link.
                record.PatientID = ResolvePatientLink(record.DentistID, link);
                CheckPatientLock(record.DentistID, link, data.Name);
                Log(Format("UpdatePatientForReplication: DentistID=%d, PatID=%s", record.DentistID, link));
                IntfPtr<IO3DbUpdateConnection> update = Require<IO3DbUpdateConnection>("IO3DbUpdateConnection");
                update->UpdatePatient(*patient, 0, false);
            });
    SendEmptyResult(header, "UpdatePatientForReplication");
}

// Lists the patients of one clinic. No single patient is touched, so no lock is taken, and the
// patient this connection last locked remains locked.
void TRemoteReplicationObject::GetReplicatePatientList(const TCommandHeader& header, IPersistentValues* request)
{
    IntfPtr<IPersistentValues> reply;
    RunSync(header, request, "SyncGetReplicatePatientList", "SyncGetReplicatePatientList",
            [&](TDelegateMethodData& data) {
                const std::string dentistId = data.Request->GetString("DentistID", "");
                if (dentistId.empty())
                    throw Exception("TRemoteReplicationObject.GetReplicatePatientList: DentistID must be set");
                const int32_t clinicId = ClinicIdOfRequest(dentistId);
                Log(Format("GetReplicatePatientList: DentistID=%d", clinicId));
                IntfPtr<IO3DbReplicationV1Connection> replication =
                    Require<IO3DbReplicationV1Connection>("IO3DbReplicationV1Connection");
                TReplicationV1PatientInfoSmallList list;
                replication->Replication_GetPatientList(clinicId, list);
                reply = V1PatientListToReplicatePatientList(list);
            });
    SendResult(header.CommandId, reply.get(), "GetReplicatePatientList");
}

void TRemoteReplicationObject::GetReplicatePatientInfo(const TCommandHeader& header, IPersistentValues* request)
{
    std::unique_ptr<TReplicatePatientInfoExt> info;
    RunSync(header, request, "SyncGetReplicatePatientInfo", "SyncGetReplicatePatientInfo",
            [&](TDelegateMethodData& data) {
                const std::string dentistId = data.Request->GetString("DentistID", "");
                if (dentistId.empty())
                    throw Exception("TRemoteReplicationObject.GetReplicatePatientInfo: DentistID must be set");
                const std::string key = UnpadIdKey(data.Request->GetString("PatientID", ""));
                if (key.empty())
                    throw Exception("TRemoteReplicationObject.GetReplicatePatientInfo: PatientID must be set");
                IntfPtr<IO3DbReplicationV1Connection> replication =
                    Require<IO3DbReplicationV1Connection>("IO3DbReplicationV1Connection");
                const int32_t clinicId = ClinicIdOfRequest(dentistId);
                Log(Format("GetReplicatePatientInfo: DentistID=%d, PatientID=%s", clinicId, key));
                TReplicationV1PatientInfo v1;
                // This interface is given the client's key as it is, not the id from
                // ResolvePatientLink that the image calls use.
                replication->Replication_GetPatientInfo(clinicId, key, v1);
                info = TReplicationV1PatientInfoMapPv::ReplicationV1InfoToPatientInfo(v1);
                // The info leaves only after RunSync. When another client holds the patient, this
                // throws and the info just read is dropped.
                CheckPatientLock(clinicId, key, data.Name);
            });
    SendResult(header.CommandId, info->Values().get(), "GetReplicatePatientInfo");
}

// --- images ---------------------------------------------------------------------------------

void TRemoteReplicationObject::InsertImageForReplication(const TCommandHeader& header, IPersistentValues* request)
{
    // Set on both ways through the work below: from the stored image when the call is a
    // repetition, or by InsertImage2D when the image is new.
    int32_t number = 0;
    RunSync(header, request, "SyncInsertImage", "SyncInsertImageForReplication", [&](TDelegateMethodData& data) {
        std::string key;
        std::unique_ptr<TDbImage2D> image = ImageValuesToDbImage(*data.Request, key);
        CheckPatientLock(image->GetClinicId(), key, data.Name);
        Log(Format("InsertImageForReplication: DentistID=%d, PatID=%s, ImageGuid=%s", image->GetClinicId(), key,
                   image->GetImageGuid()));
        // Comes before the search for an existing image, so a repeated call has to bring its
        // pixels just like the first one.
        RequireImagePixels(*image);
        // A client that repeats the call after its answer was lost gets the image it stored then.
        std::string imageId;
        // Suppose the first call stored the image under number 7 and its answer was lost. The
        // repeated call finds the same Guid, reads the stored image and answers 7 again; without
        // this test the patient would have the image twice.
        if (Require<IO3DbReadAdvancedConnection>("IO3DbReadAdvancedConnection")
                ->PatientImageGuidExists(image->GetClinicId(), image->GetPatientId(), image->GetImageGuid(), imageId)) {
            Log(Format("InsertImageForReplication: image with Guid %s exists already, not inserted again",
                       image->GetImageGuid()));
            TDbImage2D stored(&GetDbConnection().Lang());
            Require<IO3DbReadConnection>("IO3DbReadConnection")
                ->SelectImage2D(image->GetClinicId(), image->GetPatientId(), imageId, stored, rmFullRecord);
            number = stored.GetVNumber();
            // Leaves only the lambda; the reply with the number is still sent below.
            return;
        }
        IntfPtr<IO3DbInsertConnection> insert = Require<IO3DbInsertConnection>("IO3DbInsertConnection");
        std::string imageGuid;
        insert->InsertImage2D(*image, true, 0, imageId, imageGuid, number);
    });
    IntfPtr<IPersistentValues> reply = NewValues();
    reply->SetCardinal("vnum", static_cast<uint32_t>(number));
    SendResult(header.CommandId, reply.get(), "InsertImageForReplication");
}

// The common work of both image updates. With onlyProperties set, the request needs no pixels and
// the database is told to update the properties only; otherwise missing pixels are an error,
// raised before anything is written.
void TRemoteReplicationObject::DoUpdateImage(TDelegateMethodData& data, bool onlyProperties)
{
    std::string key;
    std::unique_ptr<TDbImage2D> image = ImageValuesToDbImage(*data.Request, key);
    IntfPtr<IO3DbReadAdvancedConnection> readAdvanced =
        Require<IO3DbReadAdvancedConnection>("IO3DbReadAdvancedConnection");
    IntfPtr<IO3DbUpdateConnection> update = Require<IO3DbUpdateConnection>("IO3DbUpdateConnection");
    CheckPatientLock(image->GetClinicId(), key, data.Name);
    Log(Format("UpdateImageForReplication: OnlyProps=%s, DentistID=%d, PatientID=%s, ImageGuid=%s",
               onlyProperties ? "yes" : "no", image->GetClinicId(), key, image->GetImageGuid()));
    // The client knows an image by its Guid, the database by its own image id. The id found here
    // is put into the image before the update. An unknown Guid is an error: an update never
    // inserts.
    std::string imageId;
    if (!readAdvanced->PatientImageGuidExists(image->GetClinicId(), image->GetPatientId(), image->GetImageGuid(),
                                              imageId))
        throw Exception(Format("Could not find image with Guid %s", image->GetImageGuid()));
    image->SetImageId(imageId);
    if (!onlyProperties) RequireImagePixels(*image);
    Log(Format("DoUpdateImageForReplication: PixSzX=%f,PixSzY=%f", image->GetPixelSizeX(), image->GetPixelSizeY()),
        LevelLow);
    update->UpdateImage2D(*image, onlyProperties, false, false);
}

void TRemoteReplicationObject::UpdateImageForReplication(const TCommandHeader& header, IPersistentValues* request)
{
    RunSync(header, request, "SyncUpdateImage", "SyncUpdateImageForReplication",
            [this](TDelegateMethodData& data) { DoUpdateImage(data, false); });
    SendEmptyResult(header, "UpdateImageForReplication");
}

void TRemoteReplicationObject::UpdateImagePropsForReplication(const TCommandHeader& header,
                                                              IPersistentValues* request)
{
    RunSync(header, request, "SyncUpdateImageProps", "SyncUpdateImagePropsForReplication",
            [this](TDelegateMethodData& data) { DoUpdateImage(data, true); });
    SendEmptyResult(header, "UpdateImagePropsForReplication");
}

// The common work of GetImage and GetImageInfo, which differ in their error texts and in the parts
// read. It claims the patient, resolves the link to the database's patient id and the Guid to its
// image id, and then reads the image. A patient or image that does not exist ends in a "not found"
// error, never in an empty reply.
IntfPtr<IPersistentValues> TRemoteReplicationObject::ReadImage(const TImageRequest& kind, TDelegateMethodData& data)
{
    const char* methodName = kind.MethodName;
    const std::string dentistId = data.Request->GetString("DentistID", "");
    const std::string key = UnpadIdKey(data.Request->GetString("PatientID", ""));
    const std::string imageGuid = data.Request->GetString("ImageGuid", "");
    if (dentistId.empty()) throw Exception(kind.NoDentistText);
    if (key.empty()) throw Exception(kind.NoPatientText);
    const int32_t clinicId = ClinicIdOfRequest(dentistId);
    CheckPatientLock(clinicId, key, data.Name);
    // Tested after the lock, so a call without a Guid fails but has already moved this
    // connection's lock to the patient it named.
    if (imageGuid.empty()) throw Exception(Format("TRemoteReplicationObject.%s: ImageGuid must be set", methodName));
    Log(Format("%s: DentistID=%d, PatID=%s, ImageGuid=%s", methodName, clinicId, key, imageGuid));
    IntfPtr<IO3DbReadConnection> read = Require<IO3DbReadConnection>("IO3DbReadConnection");
    IntfPtr<IO3DbReadAdvancedConnection> readAdvanced =
        Require<IO3DbReadAdvancedConnection>("IO3DbReadAdvancedConnection");
    const std::string patientId = ResolvePatientLink(clinicId, key);
    if (patientId.empty()) throw Exception(Format("Patient %d:%s not found", clinicId, key));
    std::string imageId;
    if (!readAdvanced->PatientImageGuidExists(clinicId, patientId, imageGuid, imageId))
        throw Exception(Format("Image %d:%s:%s not found", clinicId, key, imageGuid));
    TDbImage2D image(&GetDbConnection().Lang());
    read->SelectImage2D(clinicId, patientId, imageId, image, kind.Parts);
    Log(Format("%s: PixSzX=%f,PixSzY=%f", methodName, image.GetPixelSizeX(), image.GetPixelSizeY()), LevelLow);
    // The image was read under the database's patient id. The client gets back its own key in
    // padded form, since the database's id would mean nothing to it.
    image.SetPatientId(PadIdKey30(key));
    return TDbImage2DMapPv::ImageDataFromDbImage(image)->Values();
}

void TRemoteReplicationObject::GetImage(const TCommandHeader& header, IPersistentValues* request)
{
    // Stays null until the delegated work assigns it, so SendResult has to come after RunSync.
    IntfPtr<IPersistentValues> reply;
    RunSync(header, request, "SyncGetImage", "SyncGetImage",
            [&](TDelegateMethodData& data) { reply = ReadImage(GetImageRequest, data); });
    SendResult(header.CommandId, reply.get(), "GetImage");
}

// Takes the same way as GetImage, including the patient lock; only the request constant differs.
void TRemoteReplicationObject::GetImageInfo(const TCommandHeader& header, IPersistentValues* request)
{
    IntfPtr<IPersistentValues> reply;
    RunSync(header, request, "SyncGetImageInfo", "SyncGetImageInfo",
            [&](TDelegateMethodData& data) { reply = ReadImage(GetImageInfoRequest, data); });
    SendResult(header.CommandId, reply.get(), "GetImageInfo");
}

void TRemoteReplicationObject::DeleteImages(const TCommandHeader& header, IPersistentValues* request)
{
    RunSync(header, request, "SyncDeleteImages", "SyncDeleteImages", [this](TDelegateMethodData& data) {
        IPersistentValues& values = *data.Request;
        const int32_t clinicId = ClinicIdOfRequest(values.GetString("DentistID", ""));
        // PatientLink, when present, is used exactly as sent; only PatientID has its padding
        // removed. A PatientLink that is present but empty does not fall back to PatientID and
        // ends in the error below.
        const std::string key = values.HasValue("PatientLink") ? values.GetString("PatientLink", "")
                                                               : UnpadIdKey(values.GetString("PatientID", ""));
        if (key.empty()) throw Exception("TRemoteReplicationObject.DeleteImages: PatientID must be set");
        CheckPatientLock(clinicId, key, data.Name);
        Log(Format("DeleteImages: DentistID=%d, PatID=%s", clinicId, key));
        const std::string patientId = ResolvePatientLink(clinicId, key);
        if (patientId.empty())
            throw Exception(Format("TRemoteReplicationObject.DeleteImages: patient %d:%s not found", clinicId, key));
        IntfPtr<IO3DbDeleteConnection> remove = Require<IO3DbDeleteConnection>("IO3DbDeleteConnection");
        IntfPtr<IO3DbReadAdvancedConnection> readAdvanced =
            Require<IO3DbReadAdvancedConnection>("IO3DbReadAdvancedConnection");
        IntfPtr<IPersistentValue> list;
        IntfPtr<IPersistentValues> guids;
        // Without an ImageGuidList, or with a value that is not a list, guids stays null and the
        // count is 0: nothing is deleted and the client still gets its empty answer.
        if (values.FindValue("ImageGuidList", list)) guids = Supports<IPersistentValues>(list);
        const int32_t count = guids ? guids->GetCount() : 0;
        for (int32_t i = 0; i < count; ++i) {
            const std::string guid = guids->GetStringAt(i, "");
            // Empty entries are passed over but still count in the log. For the list "A", "", "B"
            // it shows 1/3 and 3/3.
            if (guid.empty()) continue;
            Log(Format("DeleteImage %d/%d: ImageGuid=%s", i + 1, count, guid));
            std::string imageId;
            // An image that is not there is skipped without an error, so a client can repeat a
            // call whose answer it lost and the images already gone do no harm.
            if (readAdvanced->PatientImageGuidExists(clinicId, patientId, guid, imageId))
                remove->DeleteImage2D(clinicId, patientId, imageId, dfDeleteForGood);
        }
        // The reply leaves from here, before the connection's thread goes on.
        SendEmptyResult(data.Header, "DeleteImages");
    });
}

// --- the rest -------------------------------------------------------------------------------

void TRemoteReplicationObject::GetLog(const TCommandHeader&, IPersistentValues*)
{
    // Recognised, but nothing to give: an answer, so that the client does not wait in vain.
    throw Exception("Function 'GetLog' not implemented");
}

// Runs without RunSync, because it reads a local settings file and never uses the database
// connection.
void TRemoteReplicationObject::GetObServerList(const TCommandHeader& header, IPersistentValues*)
{
    // The console client's stored server list of this computer. An empty answer looks like a
    // practice without servers: the log says why the list is missing.
    IntfPtr<IPersistentValues> stored;
    try {
        TLocalSettingsMgr settings("ObReplicationClient");
        settings.SetActive(true);
        TLocalPersistentValuesMgr files(&settings, false);
        // A missing file is only logged here; the load below is still tried and decides how the
        // call goes on.
        if (!files.CommonFileExists("ReplicationClient"))
            Log(Format("GetObServerList: no stored server list in '%s'", files.GetFileName("ReplicationClient", false)),
                LevelWarning);
        files.LoadCommon("ReplicationClient", stored);
    } catch (const std::exception& e) {
        Log(Format("GetObServerList: the stored server list cannot be read: %s", e.what()), LevelWarning);
        // Thrown on after logging, so that the client gets a failure rather than a list that looks
        // empty.
        throw;
    }
    IntfPtr<IPersistentValues> list = stored->GetValues("ServerList", false);
    SendResult(header.CommandId, list.get(), "GetObServerList");
}

void TRemoteReplicationObject::GetDbInfo(const TCommandHeader& header, IPersistentValues* request)
{
    // Created before the work, unlike in the handlers that assign it inside, because the work may
    // return early. A database without IObDbProperties then gives an empty reply instead of none.
    IntfPtr<IPersistentValues> reply = NewValues();
    RunSync(header, request, "SyncGetDatabaseInfo", "SyncGetDatabaseInfo", [&](TDelegateMethodData&) {
        Log("GetDatabaseInfo");
        // GetDbConnection may first raise an old data version while opening, so the version
        // reported below is read after that step.
        IntfPtr<IObDbProperties> properties = GetDbConnection().GetInterface<IObDbProperties>();
        if (!properties) return;
        reply->SetString("DataVersion", properties->GetDataVersion());
        // The version this server works with, the same "2" to which GetDbConnection raises older
        // databases. The two places have to change together.
        reply->SetString("ServerDataVersion", "2");
        reply->SetBoolean("HasExtPatID", properties->HasExtPatID());
        reply->SetBoolean("SupportsMultiClinics", properties->SupportsMultiClinics());
        reply->SetString("ServerFolder", properties->GetFilesRoot());
        reply->SetBoolean("VetDB", properties->GetVetDB());
    });
    SendResult(header.CommandId, reply.get(), "GetDbInfo");
}

}  // namespace orbenta
