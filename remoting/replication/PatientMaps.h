// The maps between the database's patient objects and the value sets replication sends: the
// patient with its saved views and time ranges, the version-1 replication records of the storage
// layer, and the deleted-image lists.
//
// The map classes hold no data: their operations are class-level.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/records/PatientData.h"
#include "model/records/PatientValues.h"
#include "model/records/ReplicationV1Records.h"
#include "model/records/ReplicationValues.h"

namespace orbenta {

// Deleted-image GUID lists. The backend keeps them as one text joined with ";", older peers sent
// them joined with ","; both are read, and ";" is the one form written.
class TDeletedImagesMapPv {
public:
    // Clears values, then appends one string item per GUID of text (split at ";", "," and line
    // breaks, blanks at the start of a GUID dropped, empty pieces and repeats left out).
    static void TextToValues(std::string_view text, IPersistentValues& values);
    // The string items of values joined with ";" (an item holding several GUIDs is split first).
    static std::string ValuesToText(IPersistentValues& values);
    // The deleted list takes the GUIDs of values.
    static void ValuesToList(IPersistentValues& values, TDeletedPhotoList& list);
};

// One saved view of the image area as a TSavedView value set.
class TDbSavedImgViewMapPv {
public:
    // All 16 panes become items, each widened to 20 characters (an empty pane: 20 blanks).
    static void ViewToValues(const std::string& name, const TImgViewRecord& view, IPersistentValues& values);
    // Pane i takes item i without its widening, cut to 20 bytes; panes beyond the items are empty.
    static void ValuesToView(IPersistentValues& values, TImgViewRecord& view, std::string& name);
};

// A time-range list as a pv::TTimeRangeList value set ("CurRangeIx", "TimeRanges").
class TDbTimeRangeListMapPv {
public:
    static void ListToValues(ITimeRangeList& list, IPersistentValues& values);
    static void ValuesToList(IPersistentValues& values, ITimeRangeList& list);
};

// The patient as PAT_* values (pv::TPatient).
class TDbPatientMapPv {
public:
    static std::unique_ptr<pv::TPatient> DbPatientToPatient(const TDbPatient& dbPatient);
    // Clears values first.
    static void DbPatientToValues(const TDbPatient& dbPatient, IPersistentValues& values);
    static std::unique_ptr<TDbPatient> PatientToDbPatient(IPersistentValues& values);
    static void PatientToDbPatientInto(IPersistentValues& values, TDbPatient& dbPatient);
    // The clinic id of a PAT_DENTISTLINK text: the number, 1 when the text is not a number.
    static int32_t ClinicIdOfText(const std::string& text);
};

class TReplicationV1PatientInfoMapPv {
public:
    // An info with PatientExists; for an existing patient also ChangedDate, "DeletedImages",
    // "Patient" and one image entry per version-1 image, in list order.
    static std::unique_ptr<TReplicatePatientInfoExt> ReplicationV1InfoToPatientInfo(
        const TReplicationV1PatientInfo& info);
};

}  // namespace orbenta
