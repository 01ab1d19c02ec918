// The camera register library loaded from a folder as from the program's library folder: a whole
// library gives the device and passes register values through, one that lacks an entry is reported
// and unloaded, and a file that is no library is reported with the loader's reason.
#include "app/mainwindow/CameraRegisterLib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/tests/TestSupport.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

class CameraRegisterLibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            return mrOk;
        });
    }
    void TearDown() override { SetMessageDialogProvider(previous); }

    TMessageDialogProvider previous;
    std::vector<std::string> boxes;
};

TEST_F(CameraRegisterLibTest, AWholeLibraryGivesTheDeviceAndItsRegisters)
{
    const auto library = MakeCameraRegisterLib(OB_CAMERA_LIB_DIR);
    EXPECT_FALSE(library->SoproLibLoaded());
    int32_t value = -7;
    EXPECT_EQ(0, library->SoproGetReg(0x5150, 1, 2, &value));  // not loaded: nothing happens
    const intptr_t device = library->LoadSoproLib();
    ASSERT_EQ(0x5150, device) << (boxes.empty() ? "" : boxes.front());
    EXPECT_TRUE(library->SoproLibLoaded());
    EXPECT_EQ(1, library->SoproSetReg(device, 1, 2, 300));
    EXPECT_EQ(1, library->SoproGetReg(device, 1, 2, &value));
    EXPECT_EQ(300, value);
    EXPECT_EQ(0, library->SoproSetReg(0, 1, 2, 5));  // no device
    library->UnloadSoproLib(device);
    EXPECT_FALSE(library->SoproLibLoaded());
    EXPECT_EQ(0, library->SoproGetReg(device, 1, 2, &value));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CameraRegisterLibTest, AMissingEntryOrAFileThatIsNoLibraryIsReportedAndGivesNoDevice)
{
    const auto partial = MakeCameraRegisterLib(OB_CAMERA_LIB_DIR "/partial");
    EXPECT_EQ(0, partial->LoadSoproLib());
    EXPECT_FALSE(partial->SoproLibLoaded());
    EXPECT_EQ(std::vector<std::string>{"Missing entry point SoproGetReg in DLL ZuVevazEve.so."}, boxes);

    boxes.clear();
    testing_support::TTempFolder temp{"camera-lib"};
    testing_support::WriteWholeFile(temp.PathOf("ZuVevazEve.so"), "no library");
    const auto broken = MakeCameraRegisterLib(temp.Path().string());
    EXPECT_EQ(0, broken->LoadSoproLib());
    ASSERT_EQ(1u, boxes.size());
    EXPECT_TRUE(boxes.front().starts_with("Error loading DLL: ZuVevazEve.so\r\n\r\n")) << boxes.front();
    EXPECT_GT(boxes.front().size(), std::string("Error loading DLL: ZuVevazEve.so\r\n\r\n").size());

    boxes.clear();
    const auto missing = MakeCameraRegisterLib(temp.PathOf("none"));
    EXPECT_EQ(0, missing->LoadSoproLib());
    EXPECT_EQ(1u, boxes.size());
}

}  // namespace
}  // namespace orbenta
