// What the replication between sites asks of a Firebird database: the clinic's patient links,
// one patient's record with its live images and their checksums, marking images deleted at the
// other site, and updating a patient found by its link.
#include <memory>
#include <string>
#include <vector>

#include "foundation/util/RecordKeys.h"
#include "model/records/PatientData.h"
#include "model/records/ReplicationV1Records.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Format.h"
#include "foundation/util/BufferCrc.h"
#include "storage/firebird/Ob3FirebirdBaseConnection.h"
#include "storage/firebird/Ob3FirebirdUtils.h"

namespace orbenta {

// Hashes at most the first ReplicationChecksumBytes bytes of the IMAGEDATA blob in the query's
// current row, so Images must stand on a row whose select includes that column. The patient
// parameter has no name and plays no part in the result.
uint32_t TOb3FirebirdBaseConnection::ReplicationDataChecksum(const fb::TFbQuery& Images, const TPatientData&)
{
    std::unique_ptr<TStream> blob = Images.OpenBlob(Images.FieldByName("IMAGEDATA"));
    std::string head(ReplicationChecksumBytes, '\0');
    int64_t got = 0;
    // One Read may deliver less than was asked for, so the loop goes on at offset got until the
    // buffer is full or a read gives 0 or less. With a 70-byte image and a 100-byte buffer, reads
    // of 50, 20 and 0 end with got at 70.
    for (int64_t n; got < static_cast<int64_t>(head.size()) &&
                    (n = blob->Read(head.data() + got, static_cast<int64_t>(head.size()) - got)) > 0;)
        got += n;
    // Cuts the zero bytes that were never overwritten; otherwise a short image would be hashed
    // together with its padding.
    head.resize(static_cast<size_t>(got));
    return ReplicationImageChecksum(head);
}

// Works in two passes: it collects the IDs of the patient's live images whose GUID is in
// ImageGuids, then marks them one by one. The rows stay in the table; GUIDs that match no live
// image are passed over silently.
void TOb3FirebirdBaseConnection::Replication_DeleteImages(int32_t ClinicID, const std::string& PatientKey,
                                                          const TStringList& ImageGuids)
{
    if (ImageGuids.Count() == 0) return;
    InLevel("Replication_DeleteImages", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        // Images already marked are left out here, so a repeated request does not overwrite their
        // DELETEDTIME.
        query->SetSQL("Select \"IMAGEID\",\"IMAGEGUID\" from \"IMAGE\" as i  join \"PATIENT\" as p on "
                      "p.\"PATIENTID\"=i.\"PATIENTID\" where p.\"CLINICID\"=:ClinicID and "
                      "p.\"PATIENTLINK\"=:PatientLink  and not i.\"IMAGEDELETED\"");
        query->SetInteger("ClinicID", ClinicID);
        SetText(*query, "PatientLink", PatientKey);
        // The IDs are gathered before the update because the same query object is given new SQL
        // afterwards, which ends the walk over the rows.
        std::vector<int64_t> marked;
        for (query->Open(); !query->Eof(); query->Next()) {
            const std::string guid = Utf8ToAnsi(query->AsString(1));
            if (!guid.empty() && ImageGuids.IndexOf(guid) >= 0) marked.push_back(query->AsInteger(0));
        }
        if (marked.empty()) return;
        query->SetSQL("UPDATE \"IMAGE\" Set \"IMAGEDELETED\"=TRUE, \"DELETEDTIME\"=:DeletedTime where "
                      "\"IMAGEID\"=:ImageID");
        query->Prepare();
        // Taken once, so that all images of one request carry the same deletion time.
        const TDateTime now = Now();
        for (int64_t imageID : marked) {
            query->SetDateTime("DeletedTime", now);
            query->SetInteger("ImageID", imageID);
            query->Execute();
        }
    });
}

void TOb3FirebirdBaseConnection::Replication_GetPatientList(int32_t ClinicID, TReplicationV1PatientInfoSmallList& List)
{
    InLevel("Replication_GetPatientList", [&] {
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSQL("select \"PATIENTLINK\",\"CHANGEDTIME\" from \"PATIENT\" where \"CLINICID\"=:ClinicID");
        query->SetInteger("ClinicID", ClinicID);
        for (query->Open(); !query->Eof(); query->Next()) {
            const std::string link = Utf8ToAnsi(query->AsString(0));
            // A patient without a link cannot be matched between sites and is left out of the
            // list.
            if (!link.empty()) AddReplicationPatientInfo(List, PadIdKey30(link), query->AsDateTime(1));
        }
    });
}

void TOb3FirebirdBaseConnection::Replication_GetPatientInfo(int32_t ClinicID, const std::string& PatientKey,
                                                            TReplicationV1PatientInfo& Info)
{
    InLevel("Replication_GetPatientInfo", [&] {
        Info.PatientExists = SelectPatientByLink(ClinicID, PatientKey, Info.Patient, false);
        if (!Info.PatientExists) return;
        TPatientData& patient = Info.Patient.Data();
        // The class name is needed because the parameter PatientKey hides the method of the same
        // name.
        const int64_t patientID = TOb3FirebirdBaseConnection::PatientKey(patient.PatientID);

        // The image data is read row by row after the rows were fetched.
        fb::TFbSnapshot snapshot(Component());
        // Declared after the snapshot, so it is destroyed before the snapshot it points to.
        std::unique_ptr<fb::TFbQuery> query = NewQuery();
        query->SetSnapshot(&snapshot);
        query->SetSQL(Format("select %s from \"IMAGE\" where \"PATIENTID\"=:PatientID and not \"IMAGEDELETED\"",
                             GetImageColumns(rmFullRecord | rmImageData, "")));
        query->SetInteger("PatientID", patientID);
        query->Open();
        const int vnumber = query->FieldByName("VNUMBER"), guid = query->FieldByName("IMAGEGUID"),
                  changed = query->FieldByName("CHANGEDTIME");
        for (; !query->Eof(); query->Next())
            Info.Images.Add(PadIdKey20(IntToIdKey(static_cast<int32_t>(query->AsInteger(vnumber)))),
                            ReplicationDataChecksum(*query, patient), Utf8ToAnsi(query->AsString(guid)),
                            query->AsDateTime(changed));

        // The GUIDs of marked images become one text with semicolons between them: two rows A and
        // B give "A;B", no rows give an empty text.
        std::string deleted;
        query->SetSQL("select \"IMAGEGUID\" from \"IMAGE\" where \"PATIENTID\"=:PatientID and \"IMAGEDELETED\"=true");
        query->SetInteger("PatientID", patientID);
        for (query->Open(); !query->Eof(); query->Next()) {
            if (!deleted.empty()) deleted += ';';
            deleted += Utf8ToAnsi(query->AsString(0));
        }
        Info.Patient.SetDeletedImagesText(deleted);
        // Replaces this database's patient number by the padded source ID. The image selects use
        // the number saved in patientID above, so they do not depend on this field.
        patient.PatientID = PadIdKey30(patient.PatientSrcID);
    });
}

void TOb3FirebirdBaseConnection::Replication_UpdatePatient(TDbPatient& Patient, bool Touch)
{
    TPatientData& data = Patient.Data();
    std::string patientID;
    // The link is looked up under DentistID as the clinic. An unknown link ends the call without
    // an update, and no patient is inserted.
    if (!GetPatientIDByLink(data.DentistID, data.PatientSrcID, patientID)) return;
    // The caller's record is changed here: it keeps this database's ID after the call.
    data.PatientID = patientID;
    UpdatePatient(Patient, 0, Touch);
}

}  // namespace orbenta
