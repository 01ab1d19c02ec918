// The Duerr module: the modality of a VDDS image type, the sex code, a tomography start, an
// exposure through the tests' VistaSoft stand-in whose 16-bit image reaches the host and the
// last-images keeper, and the settings frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "imaging/tests/TiffTestSupport.h"
#include "foundation/tests/TestSupport.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/xray_modules/MxSensDuerr/DuerrModule.h"
#include "plugins/xray_modules/MxSensDuerr/DuerrVddsImagesDlg.h"
#include "plugins/xray_modules/MxSensDuerr/DuerrVistaSoftCfgFrame.h"
#include "plugins/xray_modules/common/ModuleLibrary.h"
#include "plugins/xray_modules/common/tests/ModuleTestDoubles.h"
#include "viewer/window/LastImageKeeperIntf.h"

namespace orbenta::MxSensDuerr::test {
namespace {

namespace fs = std::filesystem;

// Records what the module hands the last-images keeper.
class TKeeper : public THvxInterfacedObject, public ISaveLastImage {
public:
    // This keeper answers for ISaveLastImage, the interface through which the link hands it out.
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<ISaveLastImage>(this, iid, obj); }
    // The other save methods record just their names, so an image that took the wrong route shows
    // up in Calls.
    void SaveImage(const void*, size_t, TDateTime) override { Calls.push_back("SaveImage"); }
    void SaveImageWithPixelSize(const void*, size_t, double, TDateTime) override { Calls.push_back("SaveImageWithPixelSize"); }
    void SaveRaw16(const void* Pixels, int32_t Width, TDateTime, double PixelSize, int32_t Height) override
    {
        // Adding 0.5 before the cast rounds the pixel size to whole units, so 24.99 and 25.0 both
        // read 25 in the recorded text.
        Calls.push_back("SaveRaw16 " + std::to_string(Width) + "x" + std::to_string(Height) + " " +
                        std::to_string(static_cast<int>(PixelSize + 0.5)));
        // Two samples are copied during the call, so the test does not depend on how long the
        // caller keeps its buffer.
        TopLeft = static_cast<const uint16_t*>(Pixels)[0];
        // The first pixel of the last row: for 40 x 24 that is index 40 * 23 = 920. Together with
        // TopLeft it reveals whether the rows arrive upside down.
        BottomLeft = static_cast<const uint16_t*>(Pixels)[static_cast<size_t>(Width) * (Height - 1)];
    }
    void CopyImageFile(const std::string&) override { Calls.push_back("CopyImageFile"); }
    void SaveRawTiff(const void*, int32_t, TDateTime, double, int32_t, int32_t) override { Calls.push_back("SaveRawTiff"); }

    std::vector<std::string> Calls;
    uint16_t TopLeft = 0, BottomLeft = 0;
};

// The program's link with the open patient, its keeper and the CT requests.
class TDuerrLink : public MxTest::TRecordingLink, public IConfigLink7, public IConfigLink3 {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        // IConfigLink is named again beside the two added interfaces, because this override
        // replaces the lookup of the base class.
        return QueryInterfaceOf<IConfigLink, IConfigLink7, IConfigLink3>(this, iid, obj);
    }
    int32_t TakeRecording(const std::string& CtID, int32_t Parameter) override
    {
        // Kept as text with its arguments, in one list with StopAuto2DImport, so a test can
        // compare both the requests and their order.
        Requests.push_back("TakeRecording(" + CtID + "," + std::to_string(Parameter) + ")");
        return 1;
    }
    void StopAuto2DImport() override { Requests.push_back("StopAuto2DImport"); }
    // Hands out the link's own member, which lets a test read KeeperObject.Calls after the
    // delivery; the pointer is good as long as the link lives.
    void GetLastImagesKeeper(ISaveLastImage*& Keeper) override { Keeper = &KeeperObject; }
    int32_t GetClinicID() override { return 1; }
    // These values return in the PATDATIMPORT call that the exposure test expects: Ann, Doe, the
    // birth date as 19700305, the sex F as W, and the ID 123.
    void GetFirstName(std::string& Text) override { Text = "Ann"; }
    void GetLastName(std::string& Text) override { Text = "Doe"; }
    TDateTime GetBirthDate() override { return EncodeDate(1970, 3, 5); }
    void GetGender(std::string& Text) override { Text = "F"; }
    void GetSsn(std::string& Text) override { Text.clear(); }
    int32_t GetSsnFlag() override { return 0; }
    void GetPatientIdText(std::string& Text) override { Text = "123"; }

    std::vector<std::string> Requests;
    TKeeper KeeperObject;
};

// Types 3 and 4 have sets of their own, and the others tried here, 0 and 5 among them, fall back
// to Intra. For the sex, just the single letters f and v in either case give W; a whole word such
// as "female" or an empty text gives M.
TEST(DuerrImageTypesTest, TheTypeNumberChoosesThePreFilterSetAndTheSexTextTheCode)
{
    for (const auto& [type, modality] : std::vector<std::pair<int, std::string>>{
             {1, "Intra"}, {2, "Intra"}, {8, "Intra"}, {5, "Intra"}, {0, "Intra"}, {3, "Pan"}, {4, "Ceph"}})
        EXPECT_EQ(modality, VddsTypeModality(type)) << type;
    for (const auto& [sex, code] : std::vector<std::pair<std::string, std::string>>{
             {"f", "W"}, {"F", "W"}, {"v", "W"}, {"V", "W"}, {"M", "M"}, {"female", "M"}, {"", "M"}})
        EXPECT_EQ(code, VddsSexCode(sex)) << sex;
}

class DuerrModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs its application object before a widget or timer is created.
        orbenta::testing::TestApp();
        fs::create_directories(temp_.PathOf("locks"));
        fs::create_directories(temp_.PathOf("common"));
        fs::create_directories(temp_.PathOf("vistasoft"));
        link_.LockFolder = temp_.PathOf("locks");
        // The macro holds the program to run; the environment variable of the same name, set by
        // fake_ below, holds the folder with its lists and its call log.
        const std::string program = OB_FAKE_VISTASOFT;
        temp_.WriteFile("common/VDDS_MMI.INI", "[BVS]\r\nNAME1=DUERR_DENTAL_VISTASOFT\r\n[DUERR_DENTAL_VISTASOFT]\r\n"
                                               "NAME=VistaSoft\r\nPATDATIMPORT=" + program + "\r\nMMOINFEXPORT=" + program +
                                               "\r\nMMOEXPORT=" + program + "\r\nSUPPORTNEW=1\r\n");
        // The library gets its link before the module is created and opened.
        MxModuleBase::InitModuleLibrary(nullptr, &link_, {});
        module_ = IntfPtr<IXRayModule>(new TDuerrModule(&host_));
        ASSERT_TRUE(module_->OpenModule());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the instance before its module, and the
        // library after both.
        instance_.reset();
        module_.reset();
        MxModuleBase::ExitModuleLibrary();
    }
    TXRayModule& Module() const { return *static_cast<TXRayModule*>(module_->GetModuleObject()); }
    TDuerrVistaSoftDevice& Device()
    {
        // A further call replaces instance_, so a reference from an earlier call must not be used
        // after it.
        instance_ = module_->CreateDeviceInstance(DuerrVistaSoftDeviceID);
        instance_->Activate();
        return *static_cast<TDuerrVistaSoftDevice*>(static_cast<TXRayDeviceInstance*>(instance_->GetInstanceObject()));
    }
    TDuerrVistaSoftConnection& Connection() const
    {
        return *static_cast<TDuerrVistaSoftConnection*>(Module().DevicesInfo.Item(0));
    }
    std::vector<std::string> Calls() const
    {
        std::ifstream in(temp_.PathOf("vistasoft/calls.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Declared first because the environment values below are built from its paths; members are
    // destroyed in reverse, so the variables are restored before the folder object goes. They are
    // in place before SetUp runs.
    testing_support::TTempFolder temp_{"duerr"};
    testing_support::TScopedEnv common_{"ORBENTA_COMMON_DATA", temp_.PathOf("common")};
    testing_support::TScopedEnv cache_{"XDG_CACHE_HOME", temp_.PathOf("cache")};
    testing_support::TScopedEnv fake_{"OB_FAKE_VISTASOFT", temp_.PathOf("vistasoft")};
    TCoreTestDouble core_;
    // The link and the host are declared before the module and so outlive it.
    TDuerrLink link_;
    MxTest::TRecordingHost host_;
    IntfPtr<IXRayModule> module_;
    IntfPtr<IXrayDeviceInstance> instance_;
};

TEST_F(DuerrModuleTest, ATomographyStartAsksForTheCtRecordingAndStartsNoVddsAcquisition)
{
    Device();
    // The category is set on the module, not on the device, and has to be in place before
    // StartXray.
    Module().DeviceCategory = TXrayDeviceCategory::dtTomo;
    module_->GetDeviceInfo(0)->StartXray(0, 0);
    EXPECT_EQ((std::vector<std::string>{"TakeRecording(DuerrVistasoft,4)", "StopAuto2DImport"}), link_.Requests);
    EXPECT_TRUE(Calls().empty());
    // The existence test comes first, so that the state is read only when there is an acquisition;
    // one that exists but is idle is accepted too.
    EXPECT_FALSE(DuerrAcquisitionExists() && DuerrAcquisition().State() != vdaNone);
}

TEST_F(DuerrModuleTest, AnExposureOpensThePatientAndDeliversVistaSoftsSixteenBitImageOnce)
{
    // 40 x 24, 16 bits, 400 pixels per centimetre (25 micrometres); the top rows bright.
    orbenta::testing::TTiffFixture tiff;
    tiff.Width = 40;
    tiff.Height = 24;
    tiff.BitsPerSample = 16;
    tiff.XResolution = tiff.YResolution = 400;
    tiff.ResolutionUnit = RESUNIT_CENTIMETER;
    // Each row falls or rises by 100 per pixel: 60000 down to 56100 in the top half, 1000 up to
    // 4900 below. All values fit 16 bits, and the left corners differ clearly, so a flipped image
    // would fail.
    tiff.Sample = [](uint32_t x, uint32_t y, uint32_t) { return y < 12 ? 60000u - x * 100 : 1000u + x * 100; };
    const std::string image = temp_.PathOf("vistasoft/M1.tif");
    orbenta::testing::WriteTiffFixture(image, tiff);
    // TYPENR=3 is what makes the image panoramic later on, and DATE and TIME are what its
    // acquisition time is checked against.
    temp_.WriteFile("vistasoft/list1.ini", "[MMOS]\r\nCOUNT=1\r\n[MMO1]\r\nMMOID=M1\r\nTYPENR=3\r\nDATE=20240301\r\n"
                                           "TIME=10:30\r\nFILE=" + image + "\r\n");
    TDuerrVistaSoftDevice& device = Device();
    // Replaces the default waits of 5000 and 2000 ms.
    device.WaitTimeAfterOpenPatient = 10;
    device.PollInterval = 10;
    Connection().PrepareAcquisition();
    module_->GetDeviceInfo(0)->StartXray(0, 0);
    // The acquisition proceeds through this thread's event loop, so the test serves events instead
    // of sleeping. The 30 seconds are only an upper limit; the loop ends with the first image.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (host_.Images.empty() && std::chrono::steady_clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // An assertion rather than an expectation, because the next line reads the first image; on
    // failure the logged messages are printed.
    ASSERT_EQ(1u, host_.Images.size()) << ::testing::PrintToString(core_.LogsAt(3));
    const TMxImageRecord& record = host_.Images[0].Record;
    EXPECT_EQ(static_cast<uint8_t>(TXrayDeviceCategory::dtPan), record.Category) << "type 3 is a panoramic image";
    // 400 pixels per centimetre make 10000 / 400 = 25 micrometres; the tolerance allows for
    // rounding in the conversion.
    EXPECT_NEAR(25.0, record.PixelSizeX, 0.01);
    EXPECT_NEAR(25.0, record.PixelSizeY, 0.01);
    // The time VistaSoft lists for the image, not the moment of its delivery.
    EXPECT_DOUBLE_EQ(EncodeDate(2024, 3, 1) + EncodeTime(10, 30, 0, 0), record.AcquisitionTime);
    // The keeper got the raw pixels once, top row first, and no 8-bit copy.
    EXPECT_EQ(std::vector<std::string>{"SaveRaw16 40x24 25"}, link_.KeeperObject.Calls);
    EXPECT_EQ(60000, link_.KeeperObject.TopLeft);
    EXPECT_EQ(1000, link_.KeeperObject.BottomLeft);
    const std::vector<std::string> calls = Calls();
    // Exactly two commands: opening the patient and exporting the image, without the MMOINFEXPORT
    // the images dialog uses for its list.
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("PATDATIMPORT PATID=123 LASTNAME=Doe FIRSTNAME=Ann SEX=W BIRTHDAY=19700305 DATE=NEW MAKEMMOS=1", calls[0]);
    EXPECT_EQ("MMOEXPORT M1", calls[1]);
}

// Takes the settings through the form into the device, then through an ini file and back.
TEST_F(DuerrModuleTest, TheFrameKeepsTheSettingsAndGivesWaitsThatAreNoNumberTheirDefaults)
{
    TDuerrVistaSoftDevice& device = Device();
    TDuerrVddsVistaSoftCfgFrame frame(nullptr);
    // Set by hand here, as no device dialog does it; without it LoadFromObject would leave the
    // form as it is.
    frame.EditedInstance = &device;
    frame.LoadFromObject();
    EXPECT_EQ("DUERR_DENTAL_VISTASOFT", frame.cbImageServer->currentText().toStdString());
    EXPECT_TRUE(frame.UseVddsNewRadioButton->isChecked());
    EXPECT_FALSE(frame.FirstWaitTimeEdit->isEnabled()) << "the waits belong to polling";
    // Checking this button unchecks the other, whose toggled signal then enables the waits.
    frame.PollForImagesRadioButton->setChecked(true);
    EXPECT_TRUE(frame.PollIntervalEdit->isEnabled());
    // No such section is registered, yet the frame stores the text as typed.
    frame.cbImageServer->setEditText("OTHER");
    // Two ways of being no number, an empty text and letters; they give the defaults 5000 and 2000
    // checked below.
    frame.FirstWaitTimeEdit->setText("");
    frame.PollIntervalEdit->setText("abc");
    frame.SaveToObject();
    EXPECT_EQ("OTHER", device.VddsId);
    EXPECT_FALSE(device.UseVddsNew);
    EXPECT_EQ(5000, device.WaitTimeAfterOpenPatient);
    EXPECT_EQ(2000, device.PollInterval);
    frame.PollIntervalEdit->setText("750");
    frame.SaveToObject();
    EXPECT_EQ(750, device.PollInterval);
    // The settings come back from the device's section, pre-filters included.
    TMemIniFile ini("duerr.ini");
    device.SaveSettings(ini);
    // Resets the device between saving and loading, so the values expected afterwards can only
    // come from the ini file.
    device.InitDefaults();
    device.LoadSettings(ini);
    EXPECT_EQ("OTHER", device.VddsId);
    EXPECT_FALSE(device.UseVddsNew);
    EXPECT_EQ(750, device.PollInterval);
    // Asserted first because the next line reads the third entry.
    ASSERT_EQ(3, device.PreFilters.Count());
    EXPECT_EQ("Ceph", device.PreFilters.Item(2)->Name);
}


TEST(DuerrImageTypesTest, OnlyTheXrayTypesOfVddsAreListed)
{
    std::vector<int> listed;
    // Runs from below the lowest type to beyond the highest, so the gaps are covered as well. Type
    // 5, for one, is not listed, although VddsTypeModality has a set for it.
    for (int type = -1; type <= 40; ++type)
        if (IsVddsXrayType(type)) listed.push_back(type);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 7, 8, 9, 19, 20, 21, 29, 30, 32}), listed);
}

// The program list drops down with the registered imaging programs after an empty item; closing it
// on the empty item keeps the typed section; the filters button edits the device's own list.
TEST_F(DuerrModuleTest, TheFrameOffersTheRegisteredProgramsAndEditsTheDevicesPreFilters)
{
    TDuerrVistaSoftDevice& device = Device();
    TDuerrVddsVistaSoftCfgFrame frame(nullptr);
    frame.EditedInstance = &device;
    frame.LoadFromObject();
    frame.show();
    // Typed before the list drops down, to show that filling the list does not lose it.
    frame.cbImageServer->setEditText("TYPED");
    frame.cbImageServer->showPopup();
    ASSERT_EQ(2, frame.cbImageServer->count());
    EXPECT_EQ("", frame.cbImageServer->itemText(0).toStdString());
    EXPECT_EQ("DUERR_DENTAL_VISTASOFT", frame.cbImageServer->itemText(1).toStdString());
    frame.cbImageServer->setCurrentIndex(0);
    frame.cbImageServer->hidePopup();
    EXPECT_EQ("TYPED", frame.cbImageServer->currentText().toStdString());

    std::string title;
    int pages = 0;
    // The click further down does not return while the modal dialog is open, so the steps inside
    // the dialog are queued beforehand and run from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // A failed assertion in here leaves only the lambda, not the test.
        ASSERT_NE(nullptr, dialog);
        title = dialog->windowTitle().toStdString();
        // Without the tab control pages stays 0 and the check after the click fails.
        if (auto* tabs = dialog->findChild<QTabWidget*>("Pages")) pages = tabs->count();
        // Closes the dialog; otherwise the click on the filters button would not return.
        dialog->findChild<QPushButton*>("CancelBtn")->click();
    });
    frame.FiltersBtn->click();
    EXPECT_EQ("Pre-filters configuration", title);
    EXPECT_EQ(3, pages) << "Intra, Pan and Ceph";
}

// The images dialog as the input form's images command opens it through the connection.
class DuerrImagesDialogTest : public DuerrModuleTest {
protected:
    // VistaSoft's list: an intra-oral image of March, a panoramic one of May, a photo (type 10,
    // not listed), a ceph of January and one without a date; only the panoramic one has a file.
    void WriteList()
    {
        orbenta::testing::TTiffFixture tiff;
        tiff.Width = 30;
        tiff.Height = 20;
        tiff.BitsPerSample = 8;
        // Stays within 8 bits: 250 down to 221 in the top half, 10 up to 39 below.
        tiff.Sample = [](uint32_t x, uint32_t y, uint32_t) { return y < 10 ? 250u - x : 10u + x; };
        const std::string image = temp_.PathOf("vistasoft/P1.tif");
        orbenta::testing::WriteTiffFixture(image, tiff);
        // The entries stand in neither the order of types nor that of dates, so the orders
        // expected in the tests must come from the dialog's sorting.
        temp_.WriteFile("vistasoft/list1.ini",
                        "[MMOS]\r\nCOUNT=5\r\n"
                        "[MMO1]\r\nMMOID=I1\r\nTYPE=Intraoral\r\nTYPENR=1\r\nTEETH=11,12\r\nDATE=20240301\r\nTIME=09:00\r\n"
                        "[MMO2]\r\nMMOID=P1\r\nTYPE=Panoramic\r\nTYPENR=3\r\nDATE=20240510\r\nTIME=10:30\r\n"
                        "XRAYCOMMENT=after treatment\r\nFILE=" + image + "\r\n"
                        "[MMO3]\r\nMMOID=F1\r\nTYPE=Photo\r\nTYPENR=10\r\nDATE=20240601\r\n"
                        "[MMO4]\r\nMMOID=C1\r\nTYPE=Ceph\r\nTYPENR=4\r\nDATE=20240115\r\nTIME=08:15\r\n"
                        "[MMO5]\r\nMMOID=B1\r\nTYPE=Bitewing\r\nTYPENR=32\r\n");
    }
    // Runs LoadImages; Act gets the dialog once its list is shown.
    bool WithImagesDialog(const std::function<void(TDuerrVddsImagesForm&)>& Act)
    {
        // LoadImages blocks while its modal dialog is open, so a repeating timer looks for the
        // dialog from within that event loop. The result stays false when the command is refused
        // and no dialog appears.
        bool shown = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* form = dynamic_cast<TDuerrVddsImagesForm*>(QApplication::activeModalWidget());
            // The cast skips other modal windows, and the panel must be visible before Act may
            // rely on the list. Act itself can serve events, as a download does, so the timer may
            // fire again meanwhile; shown, set before the call, keeps Act from running twice.
            if (form == nullptr || !form->MainPanel->isVisible() || shown) return;
            shown = true;
            Act(*form);
            // Ends the modal dialog, which lets LoadImages return.
            form->CloseBtn->click();
        });
        poll.start(20);
        const IntfPtr<IXRayLoadImages> command = Supports<IXRayLoadImages>(module_->GetDeviceInfo(0).get());
        EXPECT_TRUE(command);
        // Called only when the interface is there, so a module without it fails the expectation
        // above instead of crashing the test.
        if (command) command->LoadImages();
        return shown;
    }
    static std::vector<std::string> Column(const QTreeWidget& Tree, int Index)
    {
        std::vector<std::string> texts;
        // Read from top to bottom as the tree shows them, so the result reflects the current
        // sorting.
        for (int i = 0; i < Tree.topLevelItemCount(); ++i) texts.push_back(Tree.topLevelItem(i)->text(Index).toStdString());
        return texts;
    }
};

// Walks through the sort states in one dialog: as opened, two clicks on the time column, then
// another column. Each step builds on the one before, so their order matters.
TEST_F(DuerrImagesDialogTest, TheXrayImagesAreListedByTypeAndTheHeaderSortsThem)
{
    WriteList();
    Device();
    const bool shown = WithImagesDialog([&](TDuerrVddsImagesForm& Form) {
        const QTreeWidget& tree = *Form.ImagesListView;
        // Descending by type name as the dialog opens. The photo is missing; by its name it would
        // stand at the top.
        EXPECT_EQ((std::vector<std::string>{"Panoramic", "Intraoral", "Ceph", "Bitewing"}), Column(tree, 1));
        EXPECT_EQ("", Column(tree, 0)[3]) << "no date, no time";
        EXPECT_EQ("after treatment", Column(tree, 3)[0]);
        EXPECT_EQ(std::set<int>{1}, Form.ShadedColumns());
        // The opening sort does not count as the user's choice, which is why the first click below
        // leaves its shade alone.
        EXPECT_EQ(-1, Form.SortColumn());
        EXPECT_FALSE(Form.DownloadBtn->isEnabled()) << "nothing is selected yet";
        // The first click on "Time": newest first; the type column keeps its shade, as no
        // column was chosen before.
        Form.ImagesListView->header()->sectionClicked(0);
        // May, March, January, then the undated one. This happens to equal the opening order, so
        // it is the shade and the reversal by the next click that show the time sort at work.
        EXPECT_EQ((std::vector<std::string>{"Panoramic", "Intraoral", "Ceph", "Bitewing"}), Column(tree, 1));
        EXPECT_EQ((std::set<int>{0, 1}), Form.ShadedColumns());
        Form.ImagesListView->header()->sectionClicked(0);
        // The second click on the same column turns the order round, and the undated image moves
        // to the top.
        EXPECT_EQ((std::vector<std::string>{"Bitewing", "Ceph", "Intraoral", "Panoramic"}), Column(tree, 1));
        // Another column: ascending, case-sensitive, and the time column loses its shade.
        Form.ImagesListView->header()->sectionClicked(2);
        EXPECT_EQ(2, Form.SortColumn());
        EXPECT_EQ(Qt::AscendingOrder, Form.SortOrder());
        // Column 0 was the user's previous choice and gives up its shade to column 2; column 1
        // still has the one from the opening sort.
        EXPECT_EQ((std::set<int>{1, 2}), Form.ShadedColumns());
        // Only the intra-oral image names teeth, and empty texts sort before it when ascending.
        EXPECT_EQ("11,12", Column(tree, 2).back());
    });
    EXPECT_TRUE(shown);
    const std::vector<std::string> calls = Calls();
    // Asserted because front() needs an entry. In the next check, rfind from position 0 equals 0
    // exactly when the line starts with the command.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(0u, calls.front().rfind("MMOINFEXPORT", 0)) << calls.front();
    // Listing and sorting alone hand nothing to the host.
    EXPECT_TRUE(host_.Images.empty());
}

// Downloads twice from one open dialog, once an image with a file and once one without, and checks
// that only the first reaches the host.
TEST_F(DuerrImagesDialogTest, ASelectedImageIsFetchedAndDeliveredWhileTheDialogStaysOpen)
{
    WriteList();
    Device();
    const bool shown = WithImagesDialog([&](TDuerrVddsImagesForm& Form) {
        // The top row is the panoramic P1, the one entry with a file; selecting it enables the
        // button.
        Form.ImagesListView->setCurrentItem(Form.ImagesListView->topLevelItem(0));
        ASSERT_TRUE(Form.DownloadBtn->isEnabled());
        Form.DownloadBtn->click();
        EXPECT_TRUE(Form.isVisible());
        // No waiting loop is needed, as the click returns only after the VDDS command has finished
        // and the image has been passed on.
        ASSERT_EQ(1u, host_.Images.size()) << ::testing::PrintToString(link_.Messages);
        const TMxImageRecord& record = host_.Images[0].Record;
        EXPECT_EQ(static_cast<uint8_t>(TXrayDeviceCategory::dtPan), record.Category);
        // The date and time of P1 in the list, as with an image just taken.
        EXPECT_DOUBLE_EQ(EncodeDate(2024, 5, 10) + EncodeTime(10, 30, 0, 0), record.AcquisitionTime);
        // An image VistaSoft exports no file for delivers nothing.
        Form.ImagesListView->setCurrentItem(Form.ImagesListView->topLevelItem(1));
        Form.DownloadBtn->click();
        // The count stays at one, the image from the first download.
        EXPECT_EQ(1u, host_.Images.size());
    });
    EXPECT_TRUE(shown);
    const std::vector<std::string> calls = Calls();
    // Searched for rather than compared by position, since each activation of the window may add a
    // listing command to the log. The export of I1 shows that VistaSoft was asked even though
    // nothing came back.
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "MMOEXPORT P1"));
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "MMOEXPORT I1"));
}

// Two refusals in one test; in both the dialog does not appear and the user gets a message
// instead.
TEST_F(DuerrImagesDialogTest, TheCommandIsRefusedWhileAnAcquisitionRunsAndWithoutARegisteredProgram)
{
    WriteList();
    TDuerrVistaSoftDevice& device = Device();
    // A minute is far longer than the steps up to Stop take.
    device.WaitTimeAfterOpenPatient = 60000;
    Connection().PrepareAcquisition();
    module_->GetDeviceInfo(0)->StartXray(0, 0);
    // States above vdaStopping are those of a running acquisition; without one the refusal below
    // would not be put to the test.
    ASSERT_LT(vdaStopping, DuerrAcquisition().State());
    EXPECT_FALSE(WithImagesDialog([](TDuerrVddsImagesForm&) {}));
    EXPECT_EQ(std::vector<std::string>{"Cannot load images: please stop acquitision first."}, link_.Messages);
    // Ended first, so that the next refusal can only come from the missing program and not from
    // the acquisition again.
    DuerrAcquisition().Stop(vdaNone);

    // VDDS_MMI.INI has no such section, so the dialog's Execute raises its error, which arrives as
    // a message of the link.
    device.VddsId = "OTHER";
    EXPECT_FALSE(WithImagesDialog([](TDuerrVddsImagesForm&) {}));
    ASSERT_EQ(2u, link_.Messages.size());
    EXPECT_EQ("VistaSoft not registered for VDDS", link_.Messages.back());
}

// VistaSoft's error is shown once: the closed box activates the dialog again, which must not ask
// (and fail) again and again.
TEST_F(DuerrImagesDialogTest, AFailedListingShowsVistaSoftsErrorOnceAndAnEmptyList)
{
    WriteList();
    // Names the command that is to fail, an error code and the text that the user is expected to
    // see.
    temp_.WriteFile("vistasoft/fail", "MMOINFEXPORT 3 Database locked\n");
    Device();
    const bool shown = WithImagesDialog([&](TDuerrVddsImagesForm& Form) {
        EXPECT_EQ(0, Form.ImagesListView->topLevelItemCount());
        // Stands for the activation after the message box closes: once a listing has failed, a
        // reload must not ask VistaSoft again.
        Form.ReloadImageList();
    });
    EXPECT_TRUE(shown);
    // A single message, even after the extra reload.
    EXPECT_EQ(std::vector<std::string>{"Database locked"}, link_.Messages);
    const std::vector<std::string> calls = Calls();
    // Counts the lines that start with the listing command; a second one would mean that the
    // reload had asked again.
    EXPECT_EQ(1, std::count_if(calls.begin(), calls.end(), [](const std::string& Call) { return Call.rfind("MMOINFEXPORT", 0) == 0; }));
}

}  // namespace
}  // namespace orbenta::MxSensDuerr::test
