// The Firebird configuration page, offscreen: the settings pass through its edits unchanged,
// the client library stays as it was, and a database on a network path is refused.
#include "foundation/testing/EnglishTexts.h"
#include "storage/firebird/ui/FirebirdDbCfgFrame.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <memory>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/MemStorage.h"
#include "model/storage_api/DbConnection.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "storage/firebird/FirebirdDbSettings.h"
#include "storage/firebird/Ob3FirebirdConnection.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

// Drives the configuration page without a dialog: settings are loaded from a memory storage into
// the edits, edited, and saved to another storage for comparison. One test hands file choices
// straight to the page, and another obtains the page through the backend registry. The fixture
// sets up the Qt application and the English texts, which the expected messages and placeholder
// rely on.
class FirebirdDbCfgFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before any widget is constructed, and each test builds a
        // page.
        testing::TestApp();
        testing_support::ActivateEnglishGlobTexts();
    }
    // The language manager is global, so its active state is switched off here rather than carried
    // into the next test.
    void TearDown() override { GlobalLangManager->SetActive(false); }
};

TEST_F(FirebirdDbCfgFrameTest, ShowingAndTakingKeepsTheSettings)
{
    TOb3FirebirdDbCfgFrame frame(nullptr);
    auto settings = TObjectSettings::Create<TFirebirdDbSettings>(nullptr);
    // The frame receives the released pointer; this one is kept only to look at the settings while
    // the frame lives.
    TFirebirdDbSettings* held = settings.get();
    frame.SetSettings(settings.release(), true);

    TMemStorage storage;
    storage.WriteString("FirebirdDb", "Server", "db.example/30500");
    storage.WriteString("FirebirdDb", "User", "clinic");
    storage.WriteString("FirebirdDb", "DbFilename", "/srv/data/central.fdb");
    // The page has no edit for the client library, so this value can reach the copy only through
    // the settings object.
    storage.WriteString("FirebirdDb", "ClientDllFn", "libfbclient.so.2");
    frame.LoadFromStorage(storage);
    EXPECT_EQ("db.example/30500", frame.ServerEdit->text().toStdString());
    EXPECT_EQ("clinic", frame.UserNameEdit->text().toStdString());
    EXPECT_EQ("/srv/data/central.fdb", frame.DbPathEdit->text().toStdString());
    TMemStorage copy;
    frame.SaveToStorage(copy);
    // PasswordEnc was not written above, so for that key the check is that saving an untouched
    // page reads back the same as an absent key.
    for (const char* key : {"Server", "User", "PasswordEnc", "DbFilename", "ClientDllFn"})
        EXPECT_EQ(storage.ReadString("FirebirdDb", key, ""), copy.ReadString("FirebirdDb", key, "")) << key;
    EXPECT_EQ(QLineEdit::Password, frame.PasswordEdit->echoMode());
    EXPECT_EQ("Leave empty for default", frame.UserNameEdit->placeholderText().toStdString());

    // Changing an edit's text is not enough by itself; the SaveToStorage call below takes the
    // edits into the settings, which is why held is examined after it.
    frame.PasswordEdit->setText("secret");
    frame.ServerEdit->setText("other");
    TMemStorage edited;
    frame.SaveToStorage(edited);
    EXPECT_EQ("secret", held->Password) << "the edits were taken";
    EXPECT_EQ("other", edited.ReadString("FirebirdDb", "Server", ""));
    const std::string stored = edited.ReadString("FirebirdDb", "PasswordEnc", "");
    // An empty string would also pass the search for "secret" below, so the stored value must
    // first be shown to hold something.
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(std::string::npos, stored.find("secret")) << "the password is stored enciphered only";
}

TEST_F(FirebirdDbCfgFrameTest, ADatabaseOnANetworkPathIsRefused)
{
    TFirebirdDbCfgFrame frame(nullptr);
    // Called directly with what the file dialog would return, so no modal dialog opens. This first
    // choice also gives the edit a known text, against which the refused and the empty choice can
    // be seen to change nothing.
    frame.DbPathChosen("/data/local.fdb");
    EXPECT_EQ("/data/local.fdb", frame.DbPathEdit->text().toStdString());
    EXPECT_EQ("Path to the database must be a local path on the database computer",
              MessageOf([&] { frame.DbPathChosen("//server/share/central.fdb"); }));
    EXPECT_EQ("/data/local.fdb", frame.DbPathEdit->text().toStdString());
    frame.DbPathChosen("");
    EXPECT_EQ("/data/local.fdb", frame.DbPathEdit->text().toStdString()) << "a cancelled dialog changes nothing";
}

// The backend installed with its page, as the program installs it: the registry hands out the page
// for the "Ob3Firebird" key, holding the backend's settings, so a settings dialog shows it.
TEST_F(FirebirdDbCfgFrameTest, TheRegistryHandsOutThePageOfTheFirebirdBackend)
{
    // The backend and its page class are installed before the factories are registered, and the
    // lookup by name comes last.
    InstallFirebirdBackend(FrameClassOf<TOb3FirebirdDbCfgFrame>);
    TObDbConnectionFactoryList factories("Ob3DB factory list", GlobalLangManager.get());
    RegisterDbConnectionFactories(factories, DbMaskMainProgram);
    TSettingsObjectFactory* factory = factories.FindByName("Ob3Firebird");
    ASSERT_NE(nullptr, factory);
    // Created without a parent widget, so the unique_ptr is the page's sole owner; the cast
    // pointer below only borrows it.
    std::unique_ptr<TObjectSettingsFrame> page(factory->CreateFrame(nullptr));
    // Empty classes are set for dbbFirebird once the page exists, and ahead of the two fatal
    // checks below, which would leave the test early.
    SetDbBackendClasses(dbbFirebird, {});
    auto* firebird = dynamic_cast<TOb3FirebirdDbCfgFrame*>(page.get());
    ASSERT_NE(nullptr, firebird);
    ASSERT_NE(nullptr, dynamic_cast<TFirebirdDbSettings*>(firebird->Settings()));
    TMemStorage storage;
    storage.WriteString("FirebirdDb", "DbFilename", "/srv/data/central.fdb");
    // No SetSettings call comes first here, unlike in the first test: the page from the factory
    // already holds its settings, as the check above confirms.
    firebird->LoadFromStorage(storage);
    EXPECT_EQ("/srv/data/central.fdb", firebird->DbPathEdit->text().toStdString());
}

}  // namespace
}  // namespace orbenta
