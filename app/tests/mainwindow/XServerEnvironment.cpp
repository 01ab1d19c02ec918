// A test program whose window runs on a virtual X server of its own, as the program's does on a
// desktop: the server starts before the application object, which then takes the X platform, so
// what the window puts on the clipboard is there for other X programs to read.
#include <gtest/gtest.h>

#include <QtGlobal>

#include <memory>

#include "app/tests/mainwindow/XServerSupport.h"

namespace {

class XServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // As large as a desktop's, so that the windows' tool bars show all their buttons.
        server_ = std::make_unique<orbenta::testing::XServer>("1280x1024x24");
        ASSERT_FALSE(server_->Display().empty()) << "Xvfb did not start";
        qputenv("DISPLAY", server_->Display().c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    void TearDown() override { server_.reset(); }

private:
    std::unique_ptr<orbenta::testing::XServer> server_;
};

const ::testing::Environment* const xserver = ::testing::AddGlobalTestEnvironment(new XServerEnvironment);

}  // namespace
