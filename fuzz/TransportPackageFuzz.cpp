// Feeds arbitrary bytes to the transport package reader, as a received mail attachment or an
// opened ".obd" file reaches it: every input must end in a read package or a false result, never
// in a crash, a leak, a hang or an allocation the bytes cannot back. Dialogs answer OK, so unknown
// fields are skipped and the walk goes on. A package that was read must write itself again.
#include <cstddef>
#include <cstdint>

#include "exchange/mail/PhotoTransport.h"
#include "foundation/testing/EnglishTexts.h"
#include "fuzz/FuzzStreams.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/win/MessageDialog.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        // The reader's messages come from the program's texts.
        testing_support::ActivateEnglishGlobTexts();
        return true;
    }();
    (void)quiet;
    auto stream = fuzzing::StreamOf(data, size);
    TPhotoTransport transport;
    // A small cap, so that the cap's refusal is reached as well as the file-size checks.
    TTransportReadOptions options;
    options.MaxImageBytes = 1 << 16;
    try {
        if (transport.LoadFromStream(*stream, options)) {
            TMemoryStream out;
            transport.SaveToStream(out);
        }
    } catch (const Exception&) {
    }
    return 0;
}
