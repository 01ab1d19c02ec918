// The remote X-ray module's readers of what comes from outside its code: the X-ray server's
// replies, read in the program's own process (an image, the persistent form of an image data
// object, turned into the JPEG block the host takes; the list of a patient's last images, each
// entry read as an image and named by its identifier), and the module's own device settings (a
// value set, and an earlier version's module ini). Every input must end in a result or an
// Exception, never in a crash, a leak or a hang; settings read from values are written and read
// back to the same settings.
//
// Input: the first byte chooses: 0 one image, 1 a list of images, 2 device settings as a value
// set (each of these the file form of a persistent-values list), 3 device settings in an ini
// section "remote" of the rest's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <memory>

#include "acquisition/interfaces/MxBlock.h"
#include "foundation/values/HvxPersistentValuesIntf.h"
#include "fuzz/FuzzValues.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/MxSensRemote/RemoteXrayCfg.h"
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

bool SameSettings(const MxSensRemote::TRemoteXraySettings& A, const MxSensRemote::TRemoteXraySettings& B)
{
    return A.XrayHost == B.XrayHost && A.XrayPort == B.XrayPort && A.LockEnabled == B.LockEnabled &&
           A.WaitForAbortDlg == B.WaitForAbortDlg && A.WaitForDataTimeOut == B.WaitForDataTimeOut &&
           A.ReadTimeout == B.ReadTimeout && A.WriteTimeout == B.WriteTimeout && A.Cfgs == B.Cfgs;
}

void ReadSettings(IPersistentValues* values)
{
    MxSensRemote::TRemoteXraySettings read;
    read.ApplyValues(*values);
    IntfPtr<IPersistentValues> written = PvFactory().CreateValues("");
    read.SaveToValues(*written, nullptr);
    MxSensRemote::TRemoteXraySettings back;
    back.ApplyValues(*written);
    if (!SameSettings(read, back)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::QuietRecordReaders();
    if (size < 1) return 0;
    const int mode = data[0] & 3;
    if (mode == 3) {
        const TMemIniFile ini("", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
        MxSensRemote::TRemoteXraySettings settings;
        settings.LoadFromIni(ini, "remote");
        return 0;
    }
    try {
        IntfPtr<IPersistentValues> values = fuzzing::ValuesOf(data + 1, size - 1);
        if (mode == 0) {
            ConvertImage(values.get());
        } else if (mode == 2) {
            ReadSettings(values.get());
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
