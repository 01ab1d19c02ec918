#include "remoting/replication/LocalReplicationStore.h"

#include "foundation/util/RecordKeys.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"
#include "model/records/ReplicationV1Records.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/DbServiceConnections.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "remoting/replication/ImageMaps.h"
#include "remoting/replication/PatientMaps.h"

namespace orbenta {

TLocalReplicationStore::TLocalReplicationStore(TDbConnection& db) : db_(db) {}

bool TLocalReplicationStore::SupportsReplication(TDbConnection& db)
{
    return db.GetInterface<IO3DbReplicationV1Connection>() && db.GetInterface<IO3DbReplicationConnection>();
}

template <class I>
IntfPtr<I> TLocalReplicationStore::Require(const char* name)
{
    IntfPtr<I> intf = db_.GetInterface<I>();
    if (!intf) throw Exception(Format("Database does not support %s interface", name));
    return intf;
}

std::unique_ptr<TReplicatePatientInfoExt> TLocalReplicationStore::GetPatientInfo(int32_t clinicId,
                                                                                const std::string& patientLink)
{
    TReplicationV1PatientInfo info;
    Require<IO3DbReplicationV1Connection>("IO3DbReplicationV1Connection")
        ->Replication_GetPatientInfo(clinicId, patientLink, info);
    return TReplicationV1PatientInfoMapPv::ReplicationV1InfoToPatientInfo(info);
}

std::string TLocalReplicationStore::PatientIdOfLink(int32_t clinicId, const std::string& patientLink)
{
    std::string patientId;
    if (!Require<IO3DbPatientLinkConnection>("IO3DbPatientLinkConnection")
             ->GetPatientIDByLink(clinicId, patientLink, patientId))
        return {};
    return patientId;
}

void TLocalReplicationStore::DeleteImages(int32_t clinicId, const std::string& patientLink,
                                          const std::vector<std::string>& guids)
{
    TStringList list;
    for (const std::string& guid : guids) list.Add(guid);
    Require<IO3DbReplicationConnection>("IO3DbReplicationConnection")->Replication_DeleteImages(clinicId, patientLink, list);
}

std::string TLocalReplicationStore::FindImage(int32_t clinicId, const std::string& patientId, const std::string& guid)
{
    std::string imageId;
    if (!Require<IO3DbReadAdvancedConnection>("IO3DbReadAdvancedConnection")
             ->PatientImageGuidExists(clinicId, patientId, guid, imageId))
        return {};
    return imageId;
}

std::unique_ptr<TObImageData> TLocalReplicationStore::LoadImage(int32_t clinicId, const std::string& patientId,
                                                                const std::string& patientLink,
                                                                const std::string& guid, bool propsOnly)
{
    const std::string imageId = FindImage(clinicId, patientId, guid);
    if (imageId.empty()) throw Exception(Format("Image with Guid '%s' does not exist", guid));
    TDbImage2D image(&db_.Lang());
    const uint8_t parts = propsOnly ? rmFullRecord : rmFullRecord | rmSmallThumbnail | rmLargeThumbnail | rmImageData;
    Require<IO3DbReadConnection>("IO3DbReadConnection")->SelectImage2D(clinicId, patientId, imageId, image, parts);
    image.SetPatientId(PadIdKey30(patientLink));
    image.SetImageId(PadIdKey20(IntToIdKey(image.GetVNumber())));
    return TDbImage2DMapPv::ImageDataFromDbImage(image);
}

int32_t TLocalReplicationStore::InsertImage(TObImageData& imageData, const std::string& patientId)
{
    std::unique_ptr<TDbImage2D> image = TDbImage2DMapPv::DbImageFromImageData(imageData, &db_.Lang());
    image->SetPatientId(patientId);
    RequireImagePixels(*image);
    if (image->GetVNumber() == 0) image->SetVNumber(IdKeyToInt(image->GetImageId()));
    std::string imageId, imageGuid;
    int32_t number = 0;
    Require<IO3DbInsertConnection>("IO3DbInsertConnection")->InsertImage2D(*image, true, 0, imageId, imageGuid, number);
    return number;
}

void TLocalReplicationStore::UpdateImage(TObImageData& imageData, int32_t clinicId, const std::string& patientId,
                                         bool propsOnly)
{
    const std::string guid = imageData.GetSysMeta().GetImageGUID();
    const std::string imageId = FindImage(clinicId, patientId, guid);
    if (imageId.empty()) throw Exception(Format("Could not find image with Guid %s", guid));
    imageData.GetSysMeta().SetImageID(imageId);
    std::unique_ptr<TDbImage2D> image = TDbImage2DMapPv::DbImageFromImageData(imageData, &db_.Lang());
    image->SetPatientId(patientId);
    if (!propsOnly) RequireImagePixels(*image);
    Require<IO3DbUpdateConnection>("IO3DbUpdateConnection")->UpdateImage2D(*image, propsOnly, false, false);
}

std::string TLocalReplicationStore::InsertPatient(IPersistentValues& patient)
{
    std::unique_ptr<TDbPatient> record = TDbPatientMapPv::PatientToDbPatient(patient);
    TPatientData& data = record->Data();
    // The link is the key every side knows the patient by.
    if (data.PatientSrcID.empty()) data.PatientSrcID = UnpadIdKey(data.PatientID);
    std::string patientId;
    int32_t photoDb = 0;
    Require<IO3DbInsertConnection>("IO3DbInsertConnection")->InsertPatient(*record, ipoBackendSuppliesID, patientId, photoDb);
    return patientId;
}

void TLocalReplicationStore::UpdatePatient(IPersistentValues& patient)
{
    std::unique_ptr<TDbPatient> record = TDbPatientMapPv::PatientToDbPatient(patient);
    TPatientData& data = record->Data();
    if (data.PatientSrcID.empty()) data.PatientSrcID = UnpadIdKey(data.PatientID);
    Require<IO3DbReplicationV1Connection>("IO3DbReplicationV1Connection")->Replication_UpdatePatient(*record, false);
}

}  // namespace orbenta
