// The VADAV sensor enumerator library bound from the vendor folder: the file chosen by the SDK
// folder and name, the form the library reports deciding which entries are bound, the messages
// of a missing library, a missing entry and a folder outside the vendor folder, and the device
// log lines of the wrapper.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavEnumSdkFunctions.h"
#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavRecords.h"
#include "plugins/driver_packages/ObDrvAcqVatech/tests/VadavTestLog.h"

namespace orbenta::VatechVadav {
namespace {

namespace fs = std::filesystem;

std::string ExceptionText(const std::function<void()>& Call)
{
    try {
        Call();
    } catch (const Exception& error) {
        return error.Message;
    }
    return "(nothing raised)";
}

// A name that is set wins over the folder. Without one, the file is named after the folder's last
// part: "EzSensor" gives "EzSensor/EzSensorEnuM.dll".
TEST(VadavEnumFileName, FolderAndNameChooseTheFile)
{
    EXPECT_EQ(VadavEnumFileName("EzSensor", ""), "EzSensor/EzSensorEnuM.dll");
    // The trailing backslash is skipped when finding the last part but kept in the result, hence
    // the "\/" before the file name.
    EXPECT_EQ(VadavEnumFileName("Sdk\\EzSensor\\", ""), "Sdk\\EzSensor\\/EzSensorEnuM.dll");
    EXPECT_EQ(VadavEnumFileName("EzSensor", "Other.dll"), "Other.dll");
    EXPECT_EQ(VadavEnumFileName("", "EzSensorEnuM.dll"), "EzSensorEnuM.dll");
    EXPECT_EQ(ExceptionText([] { VadavEnumFileName("", ""); }), "Vatech Enum DLL name is not set");
    // The installed name swaps a .dll ending, in either case, for .so and leaves a .so name as it
    // is.
    EXPECT_EQ(VadavInstalledFileName("EzSensorEnuM.dll"), "EzSensorEnuM.so");
    EXPECT_EQ(VadavInstalledFileName("EZSENSOR.DLL"), "EZSENSOR.so");
    EXPECT_EQ(VadavInstalledFileName("libenum.so"), "libenum.so");
}

class VadavEnumLibrary : public ::testing::Test {
protected:
    // Sensors are described as status|serial|library, separated by semicolons, so these two
    // entries make the enumerator report a count of 2, the second with status -5.
    void SetUp() override
    {
        fs::remove_all(VendorSdkFolder(VadavSdkName));
        ::setenv("OB_FAKE_VADAV_SENSORS", "0|SN-1|/opt/vadav/EzSensor.dll;-5|SN-2|/opt/other/EzSensor.dll", 1);
    }
    void TearDown() override
    {
        fs::remove_all(VendorSdkFolder(VadavSdkName));
        ::unsetenv("OB_FAKE_VADAV_SENSORS");
    }
    // Copies a built library under the one installed name, replacing an earlier copy, and returns
    // the full path that the entry point messages and log lines are compared with.
    static std::string Install(const char* Built, const std::string& Folder = "")
    {
        const std::string folder = VendorSdkFolder(VadavSdkName) + (Folder.empty() ? "" : "/" + Folder);
        fs::create_directories(folder);
        fs::copy_file(Built, folder + "/EzSensorEnuM.so", fs::copy_options::overwrite_existing);
        return folder + "/EzSensorEnuM.so";
    }
    std::vector<std::string> BoxTexts() const { return VadavBoxTexts(core_); }
    std::vector<std::string> DeviceLines() const { return VadavDeviceLines(core_); }

    TCoreTestDouble core_;
};

// Runs the same checks for both forms; a call made through the form that was not reported must
// raise instead of reaching the library.
TEST_F(VadavEnumLibrary, OnlyTheReportedFormIsBound)
{
    struct TCase {
        const char* Built;
        bool Wide;
    };
    for (const TCase& test : {TCase{OB_FAKE_VADAV_ENUM_ANSI, false}, TCase{OB_FAKE_VADAV_ENUM_WIDE, true}}) {
        SCOPED_TRACE(test.Wide ? "wide" : "ANSI");
        const std::string path = Install(test.Built);
        TVadavEnumSdkFunctionsDll library;
        ASSERT_TRUE(library.Load()) << (BoxTexts().empty() ? "" : BoxTexts().back());
        EXPECT_EQ(library.IsUnicode(), test.Wide);

        // Room for the maximum number of sensors at this form's record size. The 0xEE fill keeps a
        // field the library did not write from passing as a zero or an empty text.
        std::vector<uint8_t> records(VadavSensorRecordSize(test.Wide) * VadavMaxSensors, 0xEE);
        const int32_t count = test.Wide ? library.EnumConnectedW(VadavMaxSensors, records.data())
                                        : library.EnumConnectedA(VadavMaxSensors, records.data());
        // Decoding needs the same form flag as the call that filled the buffer, since the record
        // size depends on it.
        const std::vector<TVadavSensorInfo> sensors =
            DecodeVadavSensorRecords(records.data(), records.size(), count, test.Wide);
        // An assertion that stops the test, because the next lines index both sensors.
        ASSERT_EQ(sensors.size(), 2u);
        EXPECT_EQ(sensors[0].SerialId, "SN-1");
        EXPECT_EQ(sensors[0].DllName, "/opt/vadav/EzSensor.dll");
        EXPECT_EQ(sensors[1].Status, -5);
        EXPECT_EQ(test.Wide ? library.GetErrMsgTextW(-5) : library.GetErrMsgTextA(-5), "Fake enumerator error -5");
        EXPECT_EQ(test.Wide ? library.PrepareW(records.data()) : library.PrepareA(records.data()), 1);

        // The library exports the other form too, but its slots stay empty.
        const std::string other = test.Wide ? "VDEIOrM_EnumConnectedA" : "VDEIOrM_EnumConnectedW";
        // The message gives the exported entry name and the installed .so path, not the .dll name
        // that was asked for.
        EXPECT_EQ(ExceptionText([&] {
                      test.Wide ? library.EnumConnectedA(1, records.data()) : library.EnumConnectedW(1, records.data());
                  }),
                  "Entry point " + other + " is missing in DLL " + path + ".");
        EXPECT_EQ(ExceptionText([&] { test.Wide ? library.PrepareA(records.data()) : library.PrepareW(records.data()); }),
                  std::string("Entry point ") + (test.Wide ? "VDEIOrM_PrepareA" : "VDEIOrM_PrepareW") +
                      " is missing in DLL " + path + ".");
        // Unloading comes before the next pass copies the other form over the same file.
        library.Unload();
        EXPECT_FALSE(library.IsLoaded());
        // After unloading there is no bound library to ask, so the message falls back to the .dll
        // name.
        EXPECT_EQ(ExceptionText([&] { library.IsUnicode(); }), "EzSensorEnuM.dll is not loaded");
    }
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(VadavEnumLibrary, AFolderNamedLikeTheSensorWithoutANameLoadsItsEnumerator)
{
    Install(OB_FAKE_VADAV_ENUM_WIDE, "EzSensor");
    TVadavEnumSdkFunctionsDll library;
    library.SetSdkPath("EzSensor");
    // A new object already looks for EzSensorEnuM.dll, and a name wins over the folder, so it has
    // to be cleared for the folder to choose the file.
    library.SetSdkName("");
    ASSERT_TRUE(library.Load()) << (BoxTexts().empty() ? "" : BoxTexts().back());
    // LoadedName keeps the requested .dll spelling although the file on disk ends in .so.
    EXPECT_EQ(library.LoadedName(), "EzSensor/EzSensorEnuM.dll");
    EXPECT_TRUE(library.IsUnicode());
}

// The blocks share one core double, so the box count runs on from block to block: 1 after the
// first, 2 after the second.
TEST_F(VadavEnumLibrary, FailuresAreShownAndLeaveNothingLoaded)
{
    {
        // Has to run first, while the vendor folder is still empty.
        SCOPED_TRACE("not installed");
        TVadavEnumSdkFunctionsDll library;
        EXPECT_FALSE(library.Load());
        EXPECT_FALSE(library.IsLoaded());
        ASSERT_EQ(BoxTexts().size(), 1u);
        // A search from position 0 that must return 0 is a prefix test; the loader's own reason
        // follows and is not compared.
        EXPECT_EQ(BoxTexts()[0].rfind("Vatech Enum DLL \"EzSensorEnuM.dll\" not found or error loading: \r\n\r\n", 0), 0u)
            << BoxTexts()[0];
    }
    {
        SCOPED_TRACE("missing entry");
        const std::string path = Install(OB_FAKE_VADAV_ENUM_INCOMPLETE);
        TVadavEnumSdkFunctionsDll library;
        // An absent entry fails the load itself rather than the first call that needs it.
        EXPECT_FALSE(library.Load());
        EXPECT_FALSE(library.IsLoaded());
        ASSERT_EQ(BoxTexts().size(), 2u);
        EXPECT_EQ(BoxTexts()[1], "Entry point VDEIOrM_PrepareW is missing in DLL " + path + ".");
    }
    for (const char* folder : {"..", "../vsp", "/opt/vadav"}) {
        SCOPED_TRACE(folder);
        // The library is present in each pass, so the refusal comes from the folder and not from a
        // missing file.
        Install(OB_FAKE_VADAV_ENUM_WIDE);
        TVadavEnumSdkFunctionsDll library;
        library.SetSdkPath(folder);
        const size_t before = BoxTexts().size();
        EXPECT_FALSE(library.Load());
        EXPECT_FALSE(library.IsLoaded());
        ASSERT_EQ(BoxTexts().size(), before + 1);
        EXPECT_NE(BoxTexts().back().find("The SDK must be one of the installed folders in " +
                                         VendorSdkFolder(VadavSdkName)),
                  std::string::npos);
    }
    {
        SCOPED_TRACE("name with a folder");
        Install(OB_FAKE_VADAV_ENUM_WIDE);
        TVadavEnumSdkFunctionsDll library;
        // A name may not carry a folder part, even when the SDK folder itself is left alone.
        library.SetSdkName("../vadav/EzSensorEnuM.dll");
        EXPECT_FALSE(library.Load());
        EXPECT_FALSE(library.IsLoaded());
    }
}

TEST_F(VadavEnumLibrary, TheWrapperLogsEachCallBeforePassingItOn)
{
    EXPECT_EQ(ExceptionText([] { TVadavEnumSdkFunctionsLog(nullptr, true); }),
              "TVadavEnumSdkFunctionsLog.Create: Destination is not assigned");
    Install(OB_FAKE_VADAV_ENUM_WIDE);
    TVadavEnumSdkFunctionsLog library(new TVadavEnumSdkFunctionsDll, true);
    // The setters are logged as well, so they give the first two expected lines.
    library.SetSdkPath("");
    library.SetSdkName("EzSensorEnuM.dll");
    ASSERT_TRUE(library.Load());
    ASSERT_TRUE(library.IsUnicode());
    std::vector<uint8_t> records(VadavSensorRecordSizeWide * VadavMaxSensors, 0);
    EXPECT_EQ(library.EnumConnectedW(VadavMaxSensors, records.data()), 2);
    library.GetErrMsgTextW(-3);
    library.PrepareW(records.data());
    // IsLoaded writes no line: the expected list goes straight from PrepareW to the unload.
    EXPECT_TRUE(library.IsLoaded());
    library.Unload();

    const std::string path = VendorSdkFolder(VadavSdkName) + "/EzSensorEnuM.so";
    std::vector<std::string> lines = DeviceLines();
    // The version line depends on the file's description note.
    std::erase_if(lines, [](const std::string& Line) { return Line.rfind("Vatech Enum DLL version: ", 0) == 0; });
    // The whole list is compared, so order and number count: each wrapper line precedes what the
    // call causes, as "Vadav enum load" comes before "Loaded Vatech Enum DLL".
    EXPECT_EQ(lines, (std::vector<std::string>{"Vadav enum SetSdkPath()", "Vadav enum SetSdkName(EzSensorEnuM.dll)",
                                               "Vadav enum load", "Loaded Vatech Enum DLL: " + path,
                                               "VDEIOrM_IsUnicode", "VDEIOrM_EnumConnectedW",
                                               "VDEIOrM_GetErrMsgTextW", "VDEIOrM_PrepareW", "Vadav enum unload",
                                               "Unloading VadavEnu_IOR SDK DLL", "VadavEnu_IOR SDK DLL unloaded"}));
}

}  // namespace
}  // namespace orbenta::VatechVadav
