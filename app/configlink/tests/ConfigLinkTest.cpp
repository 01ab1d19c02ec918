// The configuration link as plug-ins meet it: a real plug-in library, loaded with dlopen and
// checked for its interface version, asks the link for folders, clinic, patient and the log and
// hands over an image, which ends stored in a real embedded Firebird database.
#include "app/configlink/ObConfigLink.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>
#include <map>
#include <sstream>

#include "app/configlink/ConfigLinkImageStore.h"
#include "app/configlink/PluginLibrary.h"
#include "app/configlink/tests/ConfigLinkProbe.h"
#include "app/core/StartupGlobals.h"
#include "app/tests/images/ImageStoreTestSupport.h"
#include "foundation/system/GlobalData.h"
#include "model/records/DentistData.h"

namespace orbenta::imagetest {
namespace {

// Splits each line at its first "=", so a value may itself contain one. Lines without "=" are
// dropped, and a repeated name keeps its last value. The tests read with at(), which throws for a
// name the probe did not report, so an empty answer and a missing one stay distinct.
std::map<std::string, std::string> Lines(const std::string& Report)
{
    std::map<std::string, std::string> values;
    std::istringstream in(Report);
    for (std::string line; std::getline(in, line);)
        if (const auto eq = line.find('='); eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

// The main window as the link sees it: images go straight into the patient's images.
class TStoringMainForm : public IConfigLinkMainForm {
public:
    // The host is held by reference and has to outlive this window.
    explicit TStoringMainForm(IImageStoreHost& Host) : host_(Host) {}
    // The maximum alone is recorded: StartProgress(0, 40, 3) leaves "StartProgress 40;".
    void StartProgress(int32_t, int32_t Maximum, int32_t) override { Calls += "StartProgress " + std::to_string(Maximum) + ";"; }
    void StepProgress(int32_t) override {}
    void SetProgress(int32_t) override {}
    void EndProgress() override { Calls += "EndProgress;"; }
    void ClearMainStatusText() override { Calls += "ClearHint;"; }
    void ShowMainStatusText(const std::string& Text) override { Calls += "ShowHint " + Text + ";"; }
    // Its own address serves as a handle that a test can recognise.
    TObHandle MainWindowHandle() override { return this; }
    // Goes through the program's real storing code, so the tests cover the whole way from plug-in
    // to database.
    int32_t SaveImage(const TConfigLinkImage& Image) override { return StoreHandedOverImage(host_, Image); }
    void StartAuto2DImport(const std::string&) override {}
    void StopAuto2DImport() override {}
    int32_t TakeCtRecording(const std::string&, int32_t) override { return 0; }
    void WakeUp() override {}
    // Accepting 8 alone shows that the argument arrives unchanged.
    int32_t SelectStatusView(int32_t Kind) override { return Kind == 8 ? 1 : 0; }
    void RescanCtRecordings() override {}

    // The recorded calls in the order they came, each closed by a semicolon, for comparison as one
    // text.
    std::string Calls;

private:
    IImageStoreHost& host_;
};

// Adds the link, its main window and the global records it reads to the image store fixture. The
// link's callbacks return the fixture's own clinic and patient, so a change a test makes to them
// shows at the next question, without a new link.
class ConfigLinkTest : public ImageStoreTest {
protected:
    void SetUp() override
    {
        ImageStoreTest::SetUp();
        // A global record is created where none exists, and the flag remembers it, so TearDown
        // removes just what this fixture made.
        ownGd_ = !Gd;
        if (ownGd_) Gd = std::make_unique<TGd>();
        ownSettings_ = !GdSettings;
        if (ownSettings_) GdSettings = std::make_unique<TProgramSettings>();
        Gd->FilesFolder = serverFolder.PathOf("files");
        // The link hands out the lock folder unchanged, so the delimiter has to be here already;
        // for the files folder, GetPatientFolder adds it.
        Gd->LockFolder = serverFolder.PathOf("locks") + "/";
        GdSettings->DbServerFolder = serverFolder.PathOf("");
        GdSettings->Language = "de";
        clinic.ClinicID = 1;
        clinic.ClinicName = "Main";
        patient.LastName = "Berg, van der";
        SetCurrentPatientRecord(&patient);
        mainForm = std::make_unique<TStoringMainForm>(*host);
        link = MakeIntf<TObConfigLinkedToMainForm>(
            TConfigLinkSources{[this] { return &clinic; }, [this]() -> const TPatientData* { return &patient; }},
            mainForm.get());
    }
    void TearDown() override
    {
        // The link holds a plain pointer to the main window and is released before it. The current
        // patient record is cleared too, because it points into this fixture.
        link.reset();
        mainForm.reset();
        SetCurrentPatientRecord(nullptr);
        if (ownSettings_) GdSettings.reset();
        if (ownGd_) Gd.reset();
        ImageStoreTest::TearDown();
    }

    TCoreTestDouble core;
    TDentistData clinic;
    std::unique_ptr<TStoringMainForm> mainForm;
    IntfPtr<TObConfigLinkedToMainForm> link;

private:
    bool ownGd_ = false;
    bool ownSettings_ = false;
};

TEST_F(ConfigLinkTest, APluginLoadedFromItsLibraryAsksTheLinkAndItsImageIsStored)
{
    TObPluginLibrary library;
    std::string error;
    ASSERT_TRUE(library.Load("ConfigLinkProbe.so", OB_TEST_PLUGIN_DIR, link.get(), error)) << error;
    // Declared after the library and so destroyed before it: a reference to the plug-in must be
    // gone when its code is unloaded.
    const auto probe = Supports<IConfigLinkProbe>(library.Plugin());
    ASSERT_TRUE(probe);
    std::string report;
    probe->Run(report);
    const auto answers = Lines(report);

    EXPECT_EQ("1", answers.at("ClinicID"));
    EXPECT_EQ("5", answers.at("PatientID"));
    EXPECT_EQ("de", answers.at("Language"));
    EXPECT_EQ(serverFolder.PathOf("Config") + "/", answers.at("ConfigFolder"));
    EXPECT_EQ(serverFolder.PathOf("locks") + "/", answers.at("LockFolder"));
    // Files folder, clinic 1 and patient 5, joined by GetPatientFolder.
    EXPECT_EQ(serverFolder.PathOf("files") + "/1/5", answers.at("PatientFolder"));
    EXPECT_EQ("Main", answers.at("ClinicName"));
    EXPECT_EQ("Berg, van der", answers.at("LastName"));
    // The sixth entry has index 5 and so belongs to position 57 + 5 = 62, the last of the table.
    EXPECT_EQ("PAS", answers.at("PositionCode6"));
    EXPECT_EQ("yes", answers.at("SameTable"));
    EXPECT_EQ("yes", answers.at("Logged"));
    EXPECT_EQ("1", answers.at("Saved"));
    // Any message box shown on the way fails the test with its text.
    for (const auto& box : boxes->Boxes()) ADD_FAILURE() << box.Text;

    bool logged = false;
    // Text and category come from the plug-in, while level 1 is what LogMessage adds.
    for (const auto& call : core.Logs()) logged |= call.Text == "probe: hello from the plug-in" && call.Category == 4 && call.Level == 1;
    EXPECT_TRUE(logged);

    // The image is in the database, read back through the storage, with its pixels and resolution.
    ASSERT_EQ(1, patient.Photos.Count());
    const TPhotoData& record = *patient.Photos.GetPhotoData(0);
    EXPECT_EQ("from the probe", record.Notes);
    EXPECT_EQ(20.0, record.Display.XMuPerD);
    auto stored = ReadStored(record.ImageId);
    ASSERT_NE(nullptr, stored->Dib);
    // The probe's gray values, row by row. The largest is 63 * 3 + 31 = 220, so the cast to a byte
    // does not wrap.
    std::vector<uint8_t> expected;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) expected.push_back(uint8_t(x * 3 + y));
    EXPECT_LE(MaxDifference(expected, DibPixels(stored->Dib)), 12) << "stored with the settings' JPEG compression";
}

TEST_F(ConfigLinkTest, WithoutAnOpenPatientTheLinkAnswersEmptyAndStoresNothing)
{
    // The callback still returns the record; the empty key alone makes it count as no patient,
    // both for the link and for the image store.
    patient.PatientID.clear();
    TObPluginLibrary library;
    std::string error;
    ASSERT_TRUE(library.Load("ConfigLinkProbe.so", OB_TEST_PLUGIN_DIR, link.get(), error)) << error;
    std::string report;
    // The probe is a temporary that ends with this statement, well before the library is unloaded.
    Supports<IConfigLinkProbe>(library.Plugin())->Run(report);
    const auto answers = Lines(report);
    EXPECT_EQ("", answers.at("PatientID"));
    EXPECT_EQ("", answers.at("PatientFolder")) << "a files folder is configured, but no patient is open";
    EXPECT_EQ("", answers.at("LastName"));
    EXPECT_EQ("0", answers.at("Saved"));
    EXPECT_EQ(0, patient.Photos.Count());
    // The whole list is compared, so a second message at this level would fail the test as well.
    EXPECT_EQ(std::vector<std::string>{"Could not save image, because no patient is not opened"}, core.LogsAt(2));
}

TEST_F(ConfigLinkTest, OnlyALibraryOfThisInterfaceVersionIsStarted)
{
    {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before Load tries to open it.
        std::ofstream(serverFolder.PathOf("NotAPlugin.so")) << "text";
    }
    struct Case {
        const char* file;
        const char* folder;
        const char* reason;  // part of the error; empty: loads
    };
    // Kept in a variable because the case below stores a pointer to its characters.
    const std::string notAPlugin = serverFolder.PathOf("");
    // The last two cases look for the file name alone, since the rest of that error comes from the
    // system's loader.
    const Case cases[] = {
        {"ConfigLinkProbe.so", OB_TEST_PLUGIN_DIR, ""},
        {"ConfigLinkProbeOld.so", OB_TEST_PLUGIN_DIR, "was built for interface version 0; this program has version 1"},
        {"NotAPlugin.so", notAPlugin.c_str(), "NotAPlugin.so"},
        {"Missing.so", OB_TEST_PLUGIN_DIR, "Missing.so"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A new object for each case: its destructor unloads the library before the next case
        // starts.
        TObPluginLibrary library;
        std::string error;
        const bool loaded = library.Load(c.file, c.folder, link.get(), error);
        EXPECT_EQ(std::string(c.reason).empty(), loaded);
        // The object has to match the result: present after success, null after any refusal.
        EXPECT_EQ(loaded, library.Plugin() != nullptr);
        if (!loaded) {
            EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
        }
    }
    // A refused library is unloaded again: its code is gone from the process.
    EXPECT_EQ(nullptr, ::dlopen((std::string(OB_TEST_PLUGIN_DIR) + "/ConfigLinkProbeOld.so").c_str(), RTLD_NOW | RTLD_NOLOAD));
}

TEST_F(ConfigLinkTest, WindowOperationsReachTheMainWindowAndAreHarmlessWithoutIt)
{
    link->StartProgress(0, 40, 3);
    link->ShowHint("Reading sensor");
    link->ClearHint();
    link->EndProgress();
    EXPECT_EQ("StartProgress 40;ShowHint Reading sensor;ClearHint;EndProgress;", mainForm->Calls);
    EXPECT_EQ(static_cast<TObHandle>(mainForm.get()), link->GetMainWindowHandle());
    // Asks for the later interface from the first one, as a plug-in would; the 1 proves that kind
    // 8 reached the window.
    EXPECT_EQ(1, Supports<IConfigLink5>(static_cast<IConfigLink*>(link.get()))->SelectStatusView(8));

    // The window itself still exists after this, so the unchanged Calls at the end shows that the
    // link no longer reaches it.
    link->DetachMainForm();
    link->StartProgress(0, 40, 3);
    EXPECT_EQ(nullptr, link->GetMainWindowHandle());
    EXPECT_EQ(0, link->SaveImage(TConfigLinkImage{}));
    EXPECT_EQ(0, link->TakeRecording("CT1", 0));
    EXPECT_EQ("StartProgress 40;ShowHint Reading sensor;ClearHint;EndProgress;", mainForm->Calls);
}

}  // namespace
}  // namespace orbenta::imagetest
