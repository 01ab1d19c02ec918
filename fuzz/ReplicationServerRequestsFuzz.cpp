// Feeds arbitrary bytes, read as the file form of a persistent-values list, to the replication
// server's conversion of a client's clinic record (and back), and as a clinic number of a
// request. Every input must end in a clinic or an Exception, never in a crash, a leak or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/values/HvxPersistentValuesIntf.h"
#include "fuzz/FuzzValues.h"
#include "model/records/DentistData.h"
#include "platform/rtl/Exceptions.h"
#include "replication/server/ReplicationServerMaps.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        ClinicIdOfRequest(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const Exception&) {
    }
    try {
        IntfPtr<IPersistentValues> list = fuzzing::ValuesOf(data, size);
        TDbClinic clinic;
        DentistToDbClinic(*list, clinic);
        IntfPtr<IPersistentValues> back = PvFactory().CreateValues("");
        DbClinicToDentist(clinic, *back);
    } catch (const Exception&) {
    }
    return 0;
}
