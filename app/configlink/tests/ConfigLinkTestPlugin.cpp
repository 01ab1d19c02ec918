// A plug-in for the tests, built as a shared library of its own with the program's boundary
// header only, as a real X-ray module or CT driver is.
#include <atomic>
#include <cstring>
#include <vector>

#include "acquisition/interfaces/ConfigLinkIntf.h"
#include "app/configlink/tests/ConfigLinkProbe.h"

#ifndef OB_TEST_PLUGIN_VERSION
// A build may define this macro itself, so the plug-in can report a version other than the
// header's.
#define OB_TEST_PLUGIN_VERSION orbenta::ObConfigLinkVersion
#endif

namespace {

using namespace orbenta;

// Copies the value in the machine's own byte order, at any alignment; the caller must keep At plus
// the value's size within the buffer.
template <class T>
void Put(std::vector<uint8_t>& Bytes, size_t At, T Value)
{
    std::memcpy(Bytes.data() + At, &Value, sizeof Value);
}

// A packed 8-bit gray DIB, bottom-up.
std::vector<uint8_t> GrayDib()
{
    // 64 is a multiple of 4, so the rows need no padding; another width might. The buffer takes 40
    // + 1024 + 2048 = 3112 bytes.
    constexpr int32_t width = 64, height = 32, header = 40, palette = 256 * 4;
    std::vector<uint8_t> dib(header + palette + width * height);
    Put<uint32_t>(dib, 0, header);
    Put<int32_t>(dib, 4, width);
    Put<int32_t>(dib, 8, height);
    Put<uint16_t>(dib, 12, 1);
    Put<uint16_t>(dib, 14, 8);
    Put<uint32_t>(dib, 20, width * height);
    // The fourth byte of each palette entry stays zero from the vector's initialisation.
    for (int i = 0; i < 256; ++i) dib[header + i * 4] = dib[header + i * 4 + 1] = dib[header + i * 4 + 2] = uint8_t(i);
    // The largest value is 63 * 3 + 31 = 220, so no pixel wraps around in its byte.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) dib[header + palette + y * width + x] = uint8_t(x * 3 + y);
    return dib;
}

class TProbe final : public IConfigLinkProbe {
public:
    explicit TProbe(IConfigLink* Link) : link_(Link) {}

    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IConfigLinkProbe>(this, iid, obj); }
    int32_t _AddRef() override { return ++count_; }
    int32_t _Release() override
    {
        // The count is kept in a local because the member is gone after the delete.
        const int32_t left = --count_;
        if (left == 0) delete this;
        return left;
    }

    void Run(std::string& Report) override
    {
        std::string text;
        auto line = [&](const char* Name, const std::string& Value) { Report += std::string(Name) + "=" + Value + "\n"; };
        line("ClinicID", std::to_string(link_->GetClinicID()));
        link_->GetPatientID(text);
        line("PatientID", text);
        link_->GetLanguage(text);
        line("Language", text);
        link_->GetConfigFolder(text);
        line("ConfigFolder", text);
        link_->GetLockFolder(text);
        line("LockFolder", text);
        const TPositionCode* codes = link_->GetPositionCodes();
        // Index 5 is the sixth code; its text is taken by length, so it needs no terminator.
        line("PositionCode6", std::string(codes[5].Text, codes[5].Length));
        line("SameTable", codes == link_->GetPositionCodes() ? "yes" : "no");
        void* optional = nullptr;
        // S_OK brings a reference that the block must release. A link without this interface just
        // leaves its line out of the report.
        if (link_->QueryInterface(IConfigLink2::IID, &optional) == S_OK) {
            auto* link2 = static_cast<IConfigLink2*>(optional);
            link2->GetPatientFolder(text);
            line("PatientFolder", text);
            link2->_Release();
        }
        if (link_->QueryInterface(IConfigLink6::IID, &optional) == S_OK) {
            auto* link6 = static_cast<IConfigLink6*>(optional);
            link6->GetClinicName(text);
            line("ClinicName", text);
            link6->_Release();
        }
        if (link_->QueryInterface(IConfigLink7::IID, &optional) == S_OK) {
            auto* link7 = static_cast<IConfigLink7*>(optional);
            link7->GetLastName(text);
            line("LastName", text);
            link7->_Release();
        }
        line("Logged", link_->LogMessage("probe: hello from the plug-in", 4) ? "yes" : "no");
        const std::vector<uint8_t> dib = GrayDib();
        // Data is a raw pointer into dib, so dib must stay alive and unchanged until SaveImage
        // returns.
        TConfigLinkImage image;
        image.Data = dib.data();
        image.Size = dib.size();
        image.Kind = ConfigLinkImageDib;
        image.PixelSize = 20;
        image.Notes = "from the probe";
        line("Saved", std::to_string(link_->SaveImage(image)));
    }

private:
    IntfPtr<IConfigLink> link_;
    // Starts at one for the reference ObCreatePlugin hands out: a receiver that adds none destroys
    // the object with a single _Release.
    std::atomic<int32_t> count_{1};
};

}  // namespace

// C linkage and default visibility let a loader find both entry points by their plain names.
extern "C" __attribute__((visibility("default"))) int32_t ObPluginInterfaceVersion() { return OB_TEST_PLUGIN_VERSION; }
extern "C" __attribute__((visibility("default"))) orbenta::IInterface* ObCreatePlugin(orbenta::IConfigLink* Link)
{
    return Link ? static_cast<IConfigLinkProbe*>(new TProbe(Link)) : nullptr;
}
