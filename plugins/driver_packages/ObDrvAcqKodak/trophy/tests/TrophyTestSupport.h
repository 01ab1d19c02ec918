// What the Trophy tests share: the English texts, a recording core, the private temporary
// folder moved into a folder of the test, and the fakes installed in the vendor folder beside
// the test program, each scripted by a file of the test.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/base/ModuleResources.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/TestSupport.h"
#include "platform/tests/TestSupport.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyTaskQueue.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyWorkFiles.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/tests/FakeTrophy.h"

namespace orbenta::ObDrvAcqKodak::trophy_testing {

namespace fs = std::filesystem;

// A test derives from TrophyTest, whose constructor empties the vendor folder, points the
// environment variables of the fakes into a temporary folder and gives both fakes an empty script.
// The test then installs a fake, writes its script and runs the driver. Afterwards it reads back
// the recorded requests, the task queue calls and the logged messages. The helper functions
// prepare what is global to the process: the language texts and the Qt application object.
inline void ActivateKodakTexts()
{
    GlobalLangManager->SetActive(false);
    // The tests compare messages word for word, so the language is fixed whatever the machine is
    // set to.
    GlobalLangManager->SetLangId(EnglishLangId);
    GlobalLangManager->AddResourceSection("glob", HInstance());
    GlobalLangManager->AddResourceSection("kodak", HInstance());
    GlobalLangManager->SetActive(true);
}

// The polling timer needs an event loop's dispatcher.
inline QCoreApplication& EventLoopApp()
{
    // QCoreApplication keeps referring to argc and argv for as long as it lives, so both have to
    // be static.
    static int argc = 1;
    static char name[] = "trophy_tests";
    static char* argv[] = {name, nullptr};
    // Only one application object may exist in a process. It is made on the first call, kept until
    // the process ends and shared by the tests that follow.
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

// The vendor folder and the environment variables are shared by the whole process, and the folder
// lies beside the program. Tests on this fixture therefore have to run one after another.
class TrophyTest : public ::testing::Test {
protected:
    TrophyTest() : cache_("XDG_CACHE_HOME", folder_.PathOf("cache"))
    {
        EventLoopApp();
        ActivateKodakTexts();
        // Clears what an interrupted earlier run may have left, so that a test without Install
        // really finds no library.
        fs::remove_all(VendorFolder().parent_path());
        ::setenv(FakeTrophyScriptVariable, folder_.PathOf("acquisition-script").c_str(), 1);
        ::setenv(FakeTrophyRecordVariable, RecordFolder().c_str(), 1);
        ::setenv(FakeTaskQueueScriptVariable, folder_.PathOf("taskqueue-script").c_str(), 1);
        ::setenv(FakeTaskQueueRecordVariable, folder_.PathOf("taskqueue-calls").c_str(), 1);
        fs::create_directories(RecordFolder());
        // The empty scripts also replace the two script paths set above with numbered files that
        // exist.
        AcquisitionScript("");
        TaskQueueScript("");
    }
    ~TrophyTest() override
    {
        fs::remove_all(VendorFolder().parent_path());
        for (const char* name : {FakeTrophyScriptVariable, FakeTrophyRecordVariable, FakeTaskQueueScriptVariable,
                                 FakeTaskQueueRecordVariable})
            ::unsetenv(name);
    }

    static fs::path VendorFolder(const std::string& Sdk = TrophySdkFolder) { return VendorSdkFolder(Sdk); }
    // Built is the full path of a fake; only its file name is kept in the vendor folder.
    // Overwriting lets one test exchange a fake for another build of the same name.
    static void Install(const char* Built, const std::string& Sdk = TrophySdkFolder)
    {
        fs::create_directories(VendorFolder(Sdk));
        fs::copy_file(Built, VendorFolder(Sdk) / fs::path(Built).filename(), fs::copy_options::overwrite_existing);
    }
    // Each script is a file of its own name, so that the fakes read it afresh.
    void AcquisitionScript(const std::string& Text) { WriteScript(FakeTrophyScriptVariable, "acquisition-script", Text); }
    void TaskQueueScript(const std::string& Text) { WriteScript(FakeTaskQueueScriptVariable, "taskqueue-script", Text); }

    std::string RecordFolder() const { return folder_.PathOf("requests"); }
    // The commands of the recorded requests, in order.
    std::vector<std::string> RequestFiles() const
    {
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(RecordFolder())) files.push_back(entry.path().string());
        // A directory iterator promises no order. Sorting by name brings back the order of the
        // requests, which is carried by the part of the name before the hyphen.
        std::sort(files.begin(), files.end());
        return files;
    }
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> commands;
        for (const std::string& file : RequestFiles()) {
            const std::string name = fs::path(file).stem().string();
            // Keeps what follows the first hyphen, so 01-querydevices.xml would give querydevices.
            // Without a hyphen, npos + 1 wraps around to 0 and the whole name stays.
            commands.push_back(name.substr(name.find('-') + 1));
        }
        return commands;
    }
    std::vector<std::string> TaskQueueCalls() const
    {
        // If no call was recorded, the file does not exist, the first read fails and the list is
        // empty.
        std::ifstream in(folder_.PathOf("taskqueue-calls"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // What the user was shown: messages of the error channel (category 0) at Level.
    std::vector<std::string> Shown(int32_t Level = 3) const
    {
        std::vector<std::string> texts;
        for (const TCoreTestDouble::TLogCall& call : core_.Logs())
            if (call.Category == 0 && call.Level == Level) texts.push_back(call.Text);
        return texts;
    }
    bool Logged(const std::string& Text) const
    {
        // The whole text has to match, but category and level do not matter.
        for (const TCoreTestDouble::TLogCall& call : core_.Logs())
            if (call.Text == Text) return true;
        return false;
    }
    std::string TempPath(const std::string& Name) const { return TrophyTempPath(Name); }

    // The order of these members matters: cache_ is initialised with a path inside folder_, so
    // folder_ has to be declared first. Destruction runs the other way, so cache_ goes before the
    // folder it points to.
    testing_support::TTempFolder folder_{"trophy"};
    testing_support::TScopedEnv cache_;
    TCoreTestDouble core_;

private:
    void WriteScript(const char* Variable, const std::string& Base, const std::string& Text)
    {
        // The counter serves both kinds of script. The constructor uses 1 and 2, so the first
        // script a test writes ends in -3.
        const std::string path = folder_.PathOf(Base + "-" + std::to_string(++scripts_));
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the variable names it.
        std::ofstream(path) << Text;
        ::setenv(Variable, path.c_str(), 1);
    }
    int scripts_ = 0;
};

}  // namespace orbenta::ObDrvAcqKodak::trophy_testing
