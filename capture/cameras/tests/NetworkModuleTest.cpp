// The cameras without their network module: the event channel and the picture streams fail as
// they do when the camera is away, and nothing breaks. The test program runs again from a folder
// whose library folder holds a network module that does not load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "capture/cameras/MjpegStream.h"
#include "capture/cameras/QtNetworkModule.h"
#include "capture/cameras/WebSocketClient.h"
#include "foundation/tests/ChildProcess.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

TEST(NetworkModuleTest, WithoutItTheEventChannelAndTheStreamsFailAsWithoutTheirCamera)
{
    testing_support::TTempFolder folder{"netmodule"};
    fs::create_directories(folder.Path() / "bin");
    fs::create_directories(folder.Path() / "lib/orbenta");
    // The program's library folder is found from the executable's own path: a link of the test
    // program by another name, or a copy where no link can be made.
    const fs::path program = folder.Path() / "bin" / fs::path(ExecutablePath()).filename();
    std::error_code linked;
    fs::create_hard_link(ExecutablePath(), program, linked);
    if (linked) fs::copy_file(ExecutablePath(), program);
    const std::string module = folder.WriteFile("lib/orbenta/" + std::string(kQtNetworkModuleFile), "not a library");
    fs::permissions(module, fs::perms::owner_exec, fs::perm_options::add);

    testing_support::TChildProcess child(program.string(), {"--gtest_filter=NetworkModuleMissing.*"}, true);
    ASSERT_TRUE(child.Started());
    std::string output;
    while (const std::optional<std::string> line = child.ReadLine(std::chrono::seconds(60))) output += *line + "\n";
    EXPECT_EQ(0, child.Wait()) << output;
    EXPECT_NE(std::string::npos, output.find("[  PASSED  ] 1 test.")) << output;
    EXPECT_EQ(std::string::npos, output.find("[  SKIPPED ]")) << output;
}

// Run by NetworkModuleTest only, where the library folder holds the module that does not load.
TEST(NetworkModuleMissing, ConnectingFailsWithTheReasonAndAgainAtTheNextTry)
{
    const std::string module = ProgramLibraryFolder() + "/" + kQtNetworkModuleFile;
    if (::access(module.c_str(), F_OK) != 0) GTEST_SKIP() << "run by NetworkModuleTest only";
    testing::TestApp();
    for (int attempt = 0; attempt < 2; ++attempt) {
        THvxWebSocketClient client;
        client.Host = "localhost";
        client.Port = "1";
        client.OnOpen = [](THvxWebSocketClient&, int) { ADD_FAILURE() << "opened"; };
        try {
            client.SetActive(true);
            ADD_FAILURE() << "connected";
        } catch (const Exception& e) {
            EXPECT_EQ("Could not connect to server (localhost:1)", e.Message);
        }
        EXPECT_FALSE(client.Connected());

        TMjpegStream stream;
        QString why;
        stream.OnConnected = [] { ADD_FAILURE() << "connected"; };
        stream.OnEnded = [&](const QString& Why) { why = Why; };
        stream.Start(QUrl("http://localhost:1/axis-cgi/mjpg/video.cgi"));
        EXPECT_EQ(0, why.toStdString().find("The network module " + module + " cannot be loaded: ")) << why.toStdString();
        EXPECT_FALSE(stream.Running());
        stream.Stop();
    }
}

}  // namespace
}  // namespace orbenta
