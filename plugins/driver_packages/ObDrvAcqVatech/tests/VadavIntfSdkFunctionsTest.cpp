// The VADAV interface library bound from the vendor folder: the form the library reports decides
// which slots are bound, every entry must be there, a library outside the vendor folder or not
// installed is refused with its message, and the wrapper writes the device log lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavEnumSdkFunctions.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavIntfSdkFunctions.h"
#include "plugins/driver_packages/ObDrvAcqVatech/tests/VadavTestLog.h"

namespace orbenta::VatechVadav {
namespace {

namespace fs = std::filesystem;

std::string RaisedText(const std::function<void()>& Call)
{
    try {
        Call();
    } catch (const Exception& error) {
        return error.Message;
    }
    return "(nothing raised)";
}

class VadavIntfLibrary : public ::testing::Test {
protected:
    void SetUp() override { fs::remove_all(VendorSdkFolder(VadavSdkName)); }
    void TearDown() override { fs::remove_all(VendorSdkFolder(VadavSdkName)); }
    // Copies a built library under the fixed name EzSensor.so, into a subfolder when one is given,
    // and returns the path that the error messages should contain.
    static std::string Install(const char* Built, const std::string& Folder = "")
    {
        const std::string folder = VendorSdkFolder(VadavSdkName) + (Folder.empty() ? "" : "/" + Folder);
        fs::create_directories(folder);
        fs::copy_file(Built, folder + "/EzSensor.so", fs::copy_options::overwrite_existing);
        return folder + "/EzSensor.so";
    }
    std::vector<std::string> BoxTexts() const { return VadavBoxTexts(core_); }
    std::vector<std::string> DeviceLines() const { return VadavDeviceLines(core_); }

    TCoreTestDouble core_;
};

// Each pass loads one form and checks that its slots are filled, the other form's are null, and
// calls through those raise.
TEST_F(VadavIntfLibrary, OnlyTheReportedFormsSlotsAreBound)
{
    struct TCase {
        const char* Built;
        bool Wide;
    };
    for (const TCase& test : {TCase{OB_FAKE_VADAV_INTF_ANSI, false}, TCase{OB_FAKE_VADAV_INTF_WIDE, true}}) {
        SCOPED_TRACE(test.Wide ? "wide" : "ANSI");
        const std::string path = Install(test.Built, "EzSensor");
        TVadavIntfSdkFunctionsDll library;
        // Only the folder is set; the default name EzSensor.dll is then found inside it as
        // EzSensor.so.
        library.SetSdkPath("EzSensor");
        ASSERT_TRUE(library.Load()) << (BoxTexts().empty() ? "" : BoxTexts().back());
        EXPECT_EQ(library.IsUnicode(), test.Wide);
        const char* own = test.Wide ? "W" : "A";
        const char* other = test.Wide ? "A" : "W";
        for (const std::string entry : {"VD_LogOpen", "VD_IniProfGetStr", "VDACQ_Connect", "VDC_Process", "VDIP_Close",
                                        "VD_Set_ImgProcess", "VDACQ_GetDetectorInfo"}) {
            SCOPED_TRACE(entry);
            // SlotOf gives -1 for an unknown name, which would become a huge index in the size_t
            // casts below, so the test stops here.
            ASSERT_LE(0, TVadavIntfSdkFunctionsDll::SlotOf(entry + own));
            // The pair's slots lie side by side, the ANSI one first.
            EXPECT_EQ(TVadavIntfSdkFunctionsDll::SlotOf(entry + "A") + 1, TVadavIntfSdkFunctionsDll::SlotOf(entry + "W"));
            EXPECT_NE(nullptr, library.Slot(size_t(TVadavIntfSdkFunctionsDll::SlotOf(entry + own))));
            EXPECT_EQ(nullptr, library.Slot(size_t(TVadavIntfSdkFunctionsDll::SlotOf(entry + other))));
        }
        // These entries have no A and W pair and must be bound in both forms. VD_GetImageA is one
        // of them despite its ending, which is why VD_GetImageW has no slot.
        for (const char* single : {"VD_IsUnicode", "VD_LogClose", "VDC_CutImage", "VD_GetImageA", "VD_GetImageCancel"})
            EXPECT_NE(nullptr, library.Slot(size_t(TVadavIntfSdkFunctionsDll::SlotOf(single)))) << single;
        EXPECT_EQ(0, TVadavIntfSdkFunctionsDll::SlotOf("VD_IsUnicode"));
        EXPECT_EQ(-1, TVadavIntfSdkFunctionsDll::SlotOf("VD_GetImageW"));

        // Texts go both ways in the library's form; the section decides what the key gives.
        test.Wide ? library.IniProfSetSectionW("Capture application") : library.IniProfSetSectionA("Capture application");
        // Depends on the section set just before; the same key is then read through the form that
        // is bound.
        EXPECT_EQ(test.Wide ? library.IniProfGetStrW("DICOMPixSpacing", "") : library.IniProfGetStrA("DICOMPixSpacing", ""),
                  "0.02\\0.02");
        // A key that is not there gives back the caller's default. The wide pass uses a letter
        // outside ASCII to show that it survives the conversion both ways.
        EXPECT_EQ(test.Wide ? library.IniProfGetStrW("Missing", "fällt") : library.IniProfGetStrA("Missing", "x"),
                  test.Wide ? "fällt" : "x");
        int32_t width = 0, height = 0;
        library.GetFrameDim(width, height);
        EXPECT_EQ(9, width);
        EXPECT_EQ(6, height);

        // The choice is reversed here on purpose: the wide pass calls the ANSI entry and the ANSI
        // pass the wide one.
        EXPECT_EQ(RaisedText([&] { test.Wide ? library.AcqStartFrameA(7) : library.AcqStartFrameW(7); }),
                  std::string("Entry point VDACQ_StartFrame") + other + " is missing in DLL " + path + ".");
        library.Unload();
        // Slot 0 is VD_IsUnicode, filled in both forms, so a null there shows that unloading
        // cleared it.
        EXPECT_EQ(nullptr, library.Slot(0));
        EXPECT_EQ(RaisedText([&] { library.IsUnicode(); }), "EzSensor.dll is not loaded");
    }
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(VadavIntfLibrary, AMissingLibraryOrEntryOrAFolderOutsideTheVendorFolderIsRefused)
{
    {
        SCOPED_TRACE("not installed");
        TVadavIntfSdkFunctionsDll library;
        EXPECT_FALSE(library.Load());
        ASSERT_EQ(BoxTexts().size(), 1u);
        // Only the start is compared, since the loader's own reason follows.
        EXPECT_EQ(BoxTexts()[0].rfind("VadavIntf SDK DLL not found or error loading: \r\n\r\n", 0), 0u) << BoxTexts()[0];
    }
    {
        SCOPED_TRACE("missing entry");
        const std::string path = Install(OB_FAKE_VADAV_INTF_INCOMPLETE);
        TVadavIntfSdkFunctionsDll library;
        // The absent entry, VDC_CutImage, belongs to neither form, so the load must fail whichever
        // form the library reports.
        EXPECT_FALSE(library.Load());
        EXPECT_FALSE(library.IsLoaded());
        ASSERT_EQ(BoxTexts().size(), 2u);
        EXPECT_EQ(BoxTexts()[1], "Entry point VDC_CutImage is missing in DLL " + path + ".");
    }
    // Installed once for all the cases below, so none of them can fail merely because the file is
    // absent.
    Install(OB_FAKE_VADAV_INTF_WIDE);
    struct TCase {
        const char* Path;
        const char* Name;
    };
    // Covers a parent folder, an absolute folder, a folder hidden in the name, and nothing set at
    // all, which gets the same refusal as the others.
    for (const TCase& test : {TCase{"..", "EzSensor.dll"}, TCase{"/opt/vadav", "EzSensor.dll"},
                              TCase{"", "../vadav/EzSensor.dll"}, TCase{"", ""}}) {
        SCOPED_TRACE(std::string(test.Path) + " " + test.Name);
        TVadavIntfSdkFunctionsDll library;
        library.SetSdkPath(test.Path);
        library.SetSdkName(test.Name);
        // Boxes from the earlier blocks are still in the core double, so only the increase is
        // checked.
        const size_t before = BoxTexts().size();
        EXPECT_FALSE(library.Load());
        EXPECT_FALSE(library.IsLoaded());
        ASSERT_EQ(BoxTexts().size(), before + 1);
        EXPECT_NE(BoxTexts().back().find("The library must be one of the installed libraries in " +
                                         VendorSdkFolder(VadavSdkName)),
                  std::string::npos);
    }
}

TEST_F(VadavIntfLibrary, TheWrapperLogsEachCallWithItsTextsBeforePassingItOn)
{
    // Both wrapper classes reject a null destination on construction, each naming itself in the
    // message.
    EXPECT_EQ(RaisedText([] { TVadavIntfSdkFunctionsLog(nullptr, true); }),
              "TVadavIntfSdkFunctionsLog.Create: Destination is not assigned");
    EXPECT_EQ(RaisedText([] { TMyVadavIntfSdkFunctionsLog(nullptr, true, nullptr); }),
              "TMyVadavIntfSdkFunctionsLog.Create: Destination is not assigned");
    Install(OB_FAKE_VADAV_INTF_WIDE);
    TVadavIntfSdkFunctionsLog library(new TVadavIntfSdkFunctionsDll, true);
    library.SetSdkPath("");
    library.SetSdkName("EzSensor.dll");
    ASSERT_TRUE(library.Load());
    ASSERT_TRUE(library.IsUnicode());
    library.IniProfSetSectionW("Capture application");
    // The empty default still shows in the log, as the trailing comma of "(IPReIndex,)".
    library.IniProfGetStrW("IPReIndex", "");
    library.SetCalibrationDirectoryW("/cal");
    int32_t width = 0, height = 0;
    // Logged by entry name alone; the sizes it returns do not appear in the line.
    library.GetImageDim(width, height);
    library.LogClose();
    library.Unload();

    std::vector<std::string> lines = DeviceLines();
    // The version line is dropped before the exact comparison, so its presence and text are not
    // checked.
    std::erase_if(lines, [](const std::string& Line) { return Line.rfind("VadavIntf SDK version: ", 0) == 0; });
    // Text arguments appear in brackets after the entry name, while the loaded line shows the
    // installed .so path although a .dll name was set.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "VadavIntf SetSdkPath()", "VadavIntf SetSdkName(EzSensor.dll)", "VadavIntf load",
                         "Loaded VadavIntf SDK Dll: " + VendorSdkFolder(VadavSdkName) + "/EzSensor.so", "VD_IsUnicode",
                         "VD_IniProfSetSectionW(Capture application)", "VD_IniProfGetStrW(IPReIndex,)",
                         "VDC_SetCalibrationDirectoryW(/cal)", "VDC_GetImageDim", "VD_LogClose", "VadavIntf unload",
                         "Unloading VadavIntf SDK DLL", "VadavIntf SDK DLL unloaded"}));
}

}  // namespace
}  // namespace orbenta::VatechVadav
