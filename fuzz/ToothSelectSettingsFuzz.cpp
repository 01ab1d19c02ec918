// Feeds arbitrary text as the tooth selector's stored items (the user's "obcontrols" file), and as
// one stored item value. Loading may refuse a count or colour that is no number, with the
// conversion error, but never crash, leak or hang; no list gets more items than the section has
// keys; an item value that reads, written back, reads as the same item.
#include <QApplication>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/FuzzInputFile.h"
#include "foundation/lang/HvxLang.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "viewer/status/O3ToothSelect.h"
#include "viewer/status/ToothSelectHost.h"

using namespace orbenta;

namespace {

class TNoHost : public IToothSelectHost {
public:
    TPatientData* CurrentPatient() override { return nullptr; }
    bool IsFunctionAllowed(int32_t) override { return false; }
    bool OpenListedPhoto(int32_t) override { return false; }
    void ResetCompareArea(int32_t) override {}
    int32_t CompareWindowCount() override { return 0; }
    void SavePatientRecord(bool) override {}
};


TO3ToothSelect& Selector()
{
    static int argc = 1;
    static char name[] = "fuzz_tooth_select_settings";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The default items take their PAN and CEPH captions from the language texts.
        GlobalLangManager->SetLangId(9);
        GlobalLangManager->AddResourceSection("glob", HInstance());
        GlobalLangManager->SetActive(true);
        return new QApplication(argc, argv);
    }();
    (void)app;
    static TNoHost host;
    static TO3ToothSelect* selector = new TO3ToothSelect(host);
    return *selector;
}

void CheckValue(const std::string& Value)
{
    TSelTooth tooth;
    try {
        ParseSelToothValue(Value, tooth);
    } catch (const EConvertError&) {
        return;
    }
    TSelTooth again;
    ParseSelToothValue(FormatSelToothValue(tooth), again);
    if (again.Caption != tooth.Caption || again.Name != tooth.Name || again.MatchColor != tooth.MatchColor ||
        again.NoMatchColor != tooth.NoMatchColor)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckValue(text);

    const TMemIniFile ini(fuzzing::WriteNamedInputFile("obcontrols.ini", data, size));
    TO3ToothSelect& selector = Selector();
    try {
        selector.LoadFromIni(ini);
    } catch (const EConvertError&) {
        return 0;
    }
    TStringList keys;
    ini.ReadSection("ToothSelect", keys);
    const int limit = std::max(keys.Count(), 8);  // the defaults hold 8 per quadrant
    for (int l = 0; l < SelToothListCount; ++l)
        if (selector.List(TSelToothListId(l)).Count() > limit) __builtin_trap();
    return 0;
}
