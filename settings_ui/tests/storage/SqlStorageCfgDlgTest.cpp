// The storage configuration dialog, offscreen, on the backend registry as a program fills it (the
// Firebird backend with its page) and a second backend of the test with a page of its own: the
// page follows the chosen type, values typed on one page survive a switch away and back, Cancel
// and a missing choice.
#include "settings_ui/storage/SqlStorageCfgDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/ui/ObjectSettingsFrame.h"
#include "model/storage_api/DbConnection.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"
#include "storage/firebird/Ob3FirebirdConnection.h"
#include "storage/firebird/ui/FirebirdDbCfgFrame.h"

namespace orbenta {
namespace {

// The settings and page of the test's second backend: one host name in section "TestDb".
class TTestDbSettings : public TObjectSettings {
public:
    using TObjectSettings::TObjectSettings;
    // Filled by LoadFromStorage or by the page; it reaches the storage only through SaveToStorage.
    std::string Host;
    // Without a stored value the host reads as "localhost", which is what the page shows the first
    // time it opens in the switching test.
    void LoadFromStorage(ISettingsStorage& Storage) override { Host = Storage.ReadString("TestDb", "Host", "localhost"); }
    void SaveToStorage(ISettingsStorage& Storage) override { Storage.WriteString("TestDb", "Host", Host); }
};

// Carries the host between the settings object and the edit field. Both overrides cast Settings()
// without a check, so the page must be registered together with TTestDbSettings, as SetUp does.
class TTestDbFrame : public TObjectSettingsFrame {
public:
    explicit TTestDbFrame(QWidget* Owner) : TObjectSettingsFrame(Owner), HostEdit(new QLineEdit(this)) {}
    QLineEdit* HostEdit;

protected:
    void SettingsToControls() override
    {
        HostEdit->setText(QString::fromStdString(static_cast<TTestDbSettings*>(Settings())->Host));
    }
    void ControlsToSettings() override { static_cast<TTestDbSettings*>(Settings())->Host = HostEdit->text().toStdString(); }
};

// Each test gets its own factory list and its own storage in memory. The Firebird backend class,
// the message provider and the active language are global, so TearDown has to undo them or they
// would leak into the next test.
class SqlStorageCfgDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is made.
        testing::TestApp();
        // The tests compare captions and messages with English literals, so the English texts must
        // be active before the dialog is built.
        testing_support::ActivateEnglishGlobTexts();
        InstallFirebirdBackend(FrameClassOf<TOb3FirebirdDbCfgFrame>);
        RegisterDbConnectionFactories(factories, DbMaskMainProgram);
        firebird = factories.FindByName("Ob3Firebird");
        // The order of registration matters for the list: Firebird comes first, then these two,
        // which makes the three entries the first test counts.
        testDb = factories.Register("TestDb", "Test database", nullptr, SettingsClassOf<TTestDbSettings>,
                                    FrameClassOf<TTestDbFrame>);
        // A null frame class gives a type that can be chosen but has no page to show.
        noPage = factories.Register("NoPage", "Without page", nullptr, SettingsClassOf<TTestDbSettings>, nullptr);
        // Stored before the dialog opens, so that the Firebird page has a value to load. "Server"
        // stays unset, and whatever the tests later find there was written by the dialog.
        storage->WriteString("FirebirdDb", "DbFilename", "/srv/orbenta/ORBENTA.FDB");
        // Records the text of each message and answers at once with mrOk. A real box would wait
        // for a user and block the test.
        previousDialogs = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            return TModalResult(mrOk);
        });
    }
    void TearDown() override
    {
        SetMessageDialogProvider(previousDialogs);
        SetDbBackendClasses(dbbFirebird, {});
        GlobalLangManager->SetActive(false);
    }

    // Runs the dialog; While acts on it once it shows.
    bool Run(TSettingsObjectFactory*& Selected, const std::function<void(TSqlStorageCfgForm&)>& While)
    {
        TSqlStorageCfgForm form(nullptr);
        // Execute does not return until the dialog closes, so the steps are queued first and run
        // from its event loop. A failed ASSERT in While returns only from While itself, and the
        // reject on the next line still ends the dialog. The captured form outlives the steps, as
        // it is destroyed after Execute returns.
        QTimer::singleShot(0, [&] {
            While(form);
            if (form.isVisible()) form.reject();  // a step that failed leaves no dialog open
        });
        return form.Execute(factories, Selected, storage);
    }
    static void Choose(TSqlStorageCfgForm& Form, const std::string& Caption)
    {
        // Setting the index in code sends no activated signal, which Qt keeps for a choice made by
        // the user, so the handler is called directly afterwards. A caption that is not in the
        // list gives -1 and clears the choice.
        Form.DatabaseTypeComboBox->setCurrentIndex(Form.DatabaseTypeComboBox->findText(QString::fromStdString(Caption)));
        Form.DatabaseTypeComboBoxSelect();
    }
    static TOb3FirebirdDbCfgFrame* FirebirdPage(TSqlStorageCfgForm& Form)
    {
        // Null both when no page is shown and when the page belongs to another backend, so a test
        // for null also checks the kind of page.
        return dynamic_cast<TOb3FirebirdDbCfgFrame*>(Form.Frame());
    }

    TObDbConnectionFactoryList factories{"Orbenta DB factory list", GlobalLangManager.get()};
    TSettingsObjectFactory* firebird = nullptr;
    TSettingsObjectFactory* testDb = nullptr;
    TSettingsObjectFactory* noPage = nullptr;
    // The tests keep this reference after the dialog is gone and read from it what the dialog
    // wrote.
    IntfPtr<ISettingsStorage> storage = MakeIntf<TMemStorage>();
    std::vector<std::string> boxes;
    TMessageDialogProvider previousDialogs;
};

TEST_F(SqlStorageCfgDlgTest, OpensOnTheGivenBackendWithItsStoredValues)
{
    // Goes in as the type to open on and comes back as the confirmed type; a cancelled run leaves
    // it alone.
    TSettingsObjectFactory* selected = firebird;
    const bool confirmed = Run(selected, [&](TSqlStorageCfgForm& form) {
        EXPECT_EQ("Database settings", form.windowTitle().toStdString());
        EXPECT_EQ("Database type:", form.DatabaseTypeLabel->text().toStdString());
        ASSERT_EQ(3, form.DatabaseTypeComboBox->count());  // Firebird, then the two of the test
        EXPECT_EQ("Firebird", form.DatabaseTypeComboBox->currentText().toStdString());
        ASSERT_NE(nullptr, FirebirdPage(form));
        EXPECT_EQ("/srv/orbenta/ORBENTA.FDB", FirebirdPage(form)->DbPathEdit->text().toStdString());
        FirebirdPage(form)->ServerEdit->setText("db.example/3050");
        // Return pressed inside an edit field has to confirm the dialog, and the text just set
        // must be saved with it.
        QTest::keyClick(FirebirdPage(form)->ServerEdit, Qt::Key_Return);
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(firebird, selected);
    EXPECT_EQ("db.example/3050", storage->ReadString("FirebirdDb", "Server", ""));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SqlStorageCfgDlgTest, SwitchingAwayAndBackKeepsWhatWasTyped)
{
    TSettingsObjectFactory* selected = firebird;
    const bool confirmed = Run(selected, [&](TSqlStorageCfgForm& form) {
        ASSERT_NE(nullptr, FirebirdPage(form));
        FirebirdPage(form)->DbPathEdit->setText("/srv/typed/ORBENTA.FDB");
        // The same type once more keeps the page as it is.
        TObjectSettingsFrame* page = form.Frame();
        // Comparing the pointers proves that the page was not rebuilt; the typed path alone could
        // also have survived by way of the storage.
        Choose(form, "Firebird");
        EXPECT_EQ(page, form.Frame());
        EXPECT_EQ("/srv/typed/ORBENTA.FDB", FirebirdPage(form)->DbPathEdit->text().toStdString());

        Choose(form, "Test database");
        auto* test = dynamic_cast<TTestDbFrame*>(form.Frame());
        ASSERT_NE(nullptr, test);
        EXPECT_EQ(form.DbParametersPanel, test->parentWidget());
        EXPECT_EQ("localhost", test->HostEdit->text().toStdString());
        // Not stored yet. The switch to Firebird below has to save it, otherwise the second visit
        // would show "localhost" again.
        test->HostEdit->setText("imaging-host");

        Choose(form, "Firebird");
        // The page is fetched anew after each switch, since a pointer to the earlier page need not
        // be valid any more.
        ASSERT_NE(nullptr, FirebirdPage(form));
        EXPECT_EQ("/srv/typed/ORBENTA.FDB", FirebirdPage(form)->DbPathEdit->text().toStdString());
        Choose(form, "Test database");
        ASSERT_NE(nullptr, dynamic_cast<TTestDbFrame*>(form.Frame()));
        EXPECT_EQ("imaging-host", dynamic_cast<TTestDbFrame*>(form.Frame())->HostEdit->text().toStdString());
        form.OkBtn->click();
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(testDb, selected);
    // Both hosts of typed values are checked: this one belongs to the page confirmed with OK, the
    // path below to the page left before that.
    EXPECT_EQ("imaging-host", storage->ReadString("TestDb", "Host", ""));
    EXPECT_EQ("/srv/typed/ORBENTA.FDB", storage->ReadString("FirebirdDb", "DbFilename", ""));
}

TEST_F(SqlStorageCfgDlgTest, CancelAfterASwitchKeepsTheChoiceButTheStorageHoldsThePageLeft)
{
    TSettingsObjectFactory* selected = firebird;
    const bool confirmed = Run(selected, [&](TSqlStorageCfgForm& form) {
        ASSERT_NE(nullptr, FirebirdPage(form));
        FirebirdPage(form)->ServerEdit->setText("left-behind");
        Choose(form, "Test database");
        dynamic_cast<TTestDbFrame*>(form.Frame())->HostEdit->setText("never saved");
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(firebird, selected);
    // Leaving a page writes its values to the storage, and Cancel does not take them back. Only
    // the page open at the moment of Cancel goes unsaved, so "TestDb" has no host at all.
    EXPECT_EQ("left-behind", storage->ReadString("FirebirdDb", "Server", ""));
    EXPECT_FALSE(storage->ValueExists("TestDb", "Host"));
}

TEST_F(SqlStorageCfgDlgTest, WithoutAChoiceEnterWarnsAndTheDialogStays)
{
    // With no type given the list starts at index -1 and there is no page.
    TSettingsObjectFactory* selected = nullptr;
    const bool confirmed = Run(selected, [&](TSqlStorageCfgForm& form) {
        EXPECT_EQ(-1, form.DatabaseTypeComboBox->currentIndex());
        EXPECT_EQ(nullptr, form.Frame());
        QTest::keyClick(&form, Qt::Key_Return);
        // The provider has already answered the message when keyClick returns, so the text can be
        // checked right here. Exactly one message is expected.
        EXPECT_EQ((std::vector<std::string>{"Please select a database type"}), boxes);
        EXPECT_TRUE(form.isVisible());
        // A type without a page shows none and may be confirmed.
        Choose(form, "Without page");
        EXPECT_EQ(nullptr, form.Frame());
        QTest::keyClick(&form, Qt::Key_Return);
    });
    EXPECT_TRUE(confirmed);
    // The confirmed type comes back even though it was null at the start and the type has no page.
    EXPECT_EQ(noPage, selected);
}

}  // namespace
}  // namespace orbenta
