// What the remote X-ray server replies, all of it the server's word, read in the program's own
// process: an image (the persistent form of an image data object), turned into the JPEG block the
// host takes, and the list of a patient's last images, each entry read as an image and named by
// its identifier. Every input must end in a block, none or an Exception, never in a crash, a leak
// or a hang.
//
// Input: the file form of a persistent-values list; the first byte chooses: even, one image;
// odd, a list of images.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "acquisition/interfaces/MxBlock.h"
#include "foundation/values/HvxPersistentValuesIntf.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/win/MessageDialog.h"
#include "plugins/xray_modules/MxSensRemote/ServerImage.h"

using namespace orbenta;

namespace {

void ConvertImage(IPersistentValues* values)
{
    std::unique_ptr<TObImageData> image = TObImageData::CreateFromValues(values);
    int32_t format = 0;
    TXrayDeviceCategory category{};
    size_t blockSize = 0;
    const TMxBlockOwner block(MxSensRemote::ConvertServerImage(*image, format, category, blockSize));
    if (IntfPtr<IPersistentValues> subs = image->GetImageMeta().GetModalitySubs())
        for (int32_t i = 0; i < subs->GetCount(); ++i) subs->GetStringAt(i, "");
    image->GetImageMeta().GetNotes();
    image->GetMeta().GetImageTime();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        SetProgramDataVersion(1, 101);
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    TMemoryStream in;
    in.WriteBuffer(data + 1, int64_t(size - 1));
    in.SetPosition(0);
    IntfPtr<IPersistentValues> values = PvFactory().CreateValues("");
    try {
        values->LoadFromFileStream(in);
        if ((data[0] & 1) == 0) {
            ConvertImage(values.get());
        } else {
            for (int32_t i = 0; i < values->GetCount() && i < 8; ++i) {
                const std::unique_ptr<TObImageData> entry = TObImageData::CreateFromValues(values->GetValuesAt(i, false).get());
                entry->GetSysMeta().GetImageGUID();
                ConvertImage(values->GetValuesAt(i, false).get());
            }
        }
    } catch (const std::exception&) {
        // Refused by the reader or the codecs, with the reason.
    }
    return 0;
}
