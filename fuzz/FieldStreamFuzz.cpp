// Feeds arbitrary bytes to the readers of the field stream's records, as blobs from replication
// and mail packages reach them: every input must end in a read record, a false result or an
// Exception, never in a crash, a leak or a hang. Dialogs answer OK, so unknown fields are
// skipped and the walk goes on.
//
// The first byte chooses the reader (bits 0-2: patient extension, patient record, clinic record,
// patient storage blob, image display record, short display record, annotation record, image
// record) and the header mode of the readers that take the caller's (bit 3).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/FuzzStreams.h"
#include "model/fields/FldObjects.h"
#include "model/tests/fields/TestImage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/win/MessageDialog.h"

using namespace orbenta;
using fuzzing::StreamOf;

namespace {

// A record as a transport package holds it: its header, then its fields.
template <class F>
void ReadRecord(TObFldObjects& stream, F&& read)
{
    TFieldHeader header;
    const int64_t end = stream.ReadFieldHeader(header);
    read(end);
}

void ReadWith(uint8_t mode, const uint8_t* data, size_t size)
{
    TObFldObjects stream(StreamOf(data, size), nullptr, true);
    stream.FieldHeaderMode = (mode & 8) ? TFieldHeaderMode::New : TFieldHeaderMode::Old;
    TDbPatient patient;
    TDbClinic clinic;
    testing_support::TTestImage image;
    switch (mode & 7) {
    case 0:
        stream.ReadPatientExt({}, patient);
        break;
    case 1:
        ReadRecord(stream, [&](int64_t end) { stream.ReadPatientBlob({}, end, patient); });
        break;
    case 2:
        ReadRecord(stream, [&](int64_t end) { stream.ReadClinicBlob({}, end, clinic); });
        break;
    case 3:
        stream.ReadPatientStorage(patient);
        break;
    case 4:
        stream.ReadImageExt({}, image);
        break;
    case 5:
        stream.ReadImageExt3({}, image);
        break;
    case 6:
        stream.ReadImageAnnotations({}, image);
        break;
    default:
        ReadRecord(stream, [&](int64_t end) { stream.ReadImageBlob({}, end, image); });
        break;
    }
    // Whatever was read must write itself back.
    TMemoryStream out;
    TObFldObjects writer(out, nullptr, false);
    writer.WriteImageForContext({}, image);
    writer.WritePatientExt({}, patient);
}

}  // namespace

// libgsf and glib are built without frame pointers: the fast unwinder stops inside glib, so a
// leak's stack would never show the libgsf frame the run's leak suppressions name.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    try {
        ReadWith(data[0], data + 1, size - 1);
    } catch (const Exception&) {
    }
    return 0;
}
