// The fixture of the camera-server tests: the Qt application (events reach the driver through the
// GUI thread), the stand-in wrapper beside the test program with its script reset, and the error
// boxes the driver shows.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acquisition/sivision/SiVisionDriver.h"
#include "acquisition/sivision/SiVisionSdk.h"
#include "acquisition/sivision/tests/FakeSiVisionControl.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta::testing {

class SiVisionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        testing_support::ActivateEnglishGlobTexts();
        const std::string path = ProgramLibraryFolder() + "/" + SiVisionWrapperLibraryName;
        library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        auto entry = reinterpret_cast<TFakeSiVisionControlEntry>(dlsym(library_, "FakeSiVisionControl"));
        ASSERT_NE(entry, nullptr);
        Server = entry();
        Server->Reset();
        previous_ = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            Errors.push_back(Request.Text);
            return mrOk;
        });
    }
    void TearDown() override
    {
        FreeSharedSiVisionDriver();
        // Events still queued for a freed driver are dropped here.
        ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(20));
        SetMessageDialogProvider(previous_);
        if (library_) dlclose(library_);
    }

    static bool WaitForState(const TSironaSiVisionDriver& Driver, TSiVisionState State)
    {
        return ProcessEventsUntil([&] { return Driver.State() == State; });
    }
    bool WaitForError(const std::string& Text)
    {
        return ProcessEventsUntil([&] { return std::find(Errors.begin(), Errors.end(), Text) != Errors.end(); });
    }
    // The calls received, from the first one named First on.
    std::vector<std::string> CallsFrom(const std::string& First)
    {
        std::vector<std::string> calls = Server->Calls();
        auto from = std::find(calls.begin(), calls.end(), First);
        return {from, calls.end()};
    }
    // Lets events that may still come arrive (for checks that something did not happen).
    static void Settle() { ProcessEventsUntil([] { return false; }, std::chrono::milliseconds(200)); }

    IFakeSiVisionControl* Server = nullptr;
    std::vector<std::string> Errors;

private:
    void* library_ = nullptr;
    TMessageDialogProvider previous_;
};

}  // namespace orbenta::testing
