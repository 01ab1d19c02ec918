// Every storage interface at once, for the objects that implement the whole API (the storage
// controller, test backends): one list of bases and one interface lookup.
#pragma once

#include "foundation/log/UserDbLog.h"
#include "foundation/settings/O3DbSettingsConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/DbServiceConnections.h"

namespace orbenta {

// No GUID of its own: never asked for, only derived from.
struct TObDbStorageApi : IObDbProperties,
                         IO3DbReadConnection,
                         IO3DbReadAdvancedConnection,
                         IO3DbSelectPatientListConnection,
                         IO3DbFindImages,
                         IO3DbInsertConnection,
                         IO3DbUpdateConnection,
                         IO3DbAdvancedUpdateConnection,
                         IO3DbDeleteConnection,
                         IO3DbMoveImageConnection,
                         IO3DbDeletedImages,
                         IO3DbSavedDateConnection,
                         IO3DbImageDataCheck,
                         IO3DbUpdatePatientIdConnection,
                         IO3DbUpdateExternalPatientIDConnection,
                         IO3DbPatientLinkConnection,
                         IO3DbSettingsConnection,
                         IO3DbMxSettingsConnection,
                         IO3DbPrinterProfilesConnection,
                         IO3DbWorkstationsConnection,
                         IO3DbLogConnection,
                         IO3DbStatisticsConnection,
                         IO3DbReplicationV1Connection,
                         IO3DbReplicationV2Connection,
                         IO3DbAddressBookConnection,
                         IO3DbDebugConnection {};

// QueryInterface of an object derived from TObDbStorageApi: every storage interface.
template <class T>
HRESULT QueryStorageApi(T* Self, const TGUID& IID, void** Obj)
{
    // The list repeats the bases of TObDbStorageApi and adds IO3DbReplicationConnection, which is
    // no direct base there: the storage controller caches that interface beside the two versioned
    // ones, and it has to be found under its own IID too. An interface added to one list belongs
    // in the other as well, or the object implements calls that nobody can reach through its IID.
    // The answer depends on the class of Self alone, not on what a database behind it can do;
    // TObDbController::GetInterface therefore asks its backend first and only then comes here.
    return QueryInterfaceOf<IObDbProperties, IO3DbReadConnection, IO3DbReadAdvancedConnection,
                            IO3DbSelectPatientListConnection, IO3DbFindImages, IO3DbInsertConnection,
                            IO3DbUpdateConnection, IO3DbAdvancedUpdateConnection, IO3DbDeleteConnection,
                            IO3DbMoveImageConnection, IO3DbDeletedImages, IO3DbSavedDateConnection,
                            IO3DbImageDataCheck, IO3DbUpdatePatientIdConnection,
                            IO3DbUpdateExternalPatientIDConnection, IO3DbPatientLinkConnection,
                            IO3DbSettingsConnection, IO3DbMxSettingsConnection, IO3DbPrinterProfilesConnection, IO3DbWorkstationsConnection,
                            IO3DbLogConnection, IO3DbStatisticsConnection, IO3DbReplicationConnection,
                            IO3DbReplicationV1Connection, IO3DbReplicationV2Connection, IO3DbAddressBookConnection,
                            IO3DbDebugConnection>(Self, IID, Obj);
}

}  // namespace orbenta
