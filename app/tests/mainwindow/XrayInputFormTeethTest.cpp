// The tooth chart of the X-ray input form reached from the real main window on a real embedded
// database, with the test module MxProbe found in the program's module folder: the numbering the
// program keeps, the patient's dentition, importing a tooth status and dropping a list entry on
// the chart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/XrayManager.h"
#include "acquisition/blocks/MxBlockCopies.h"
#include "acquisition/interfaces/MxIntf.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/tooth/ToothStatus.h"
#include "acquisition/ui/InputFormMx.h"
#include "acquisition/ui/SideDialogs.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/tests/mainwindow/ModalFormDriver.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "app/tests/mainwindow/XrayBindingSupport.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/tests/CodecTestSupport.h"
#include "model/fields/ToothUtils.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/ProgramFiles.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/status/O3ToothStatus.h"

namespace orbenta::window_flow_test {
namespace {

class XrayInputFormTeethTest : public WindowOnDatabaseTest {
protected:
    // One MxProbe sensor in the stored binding, run in simulation; the program started again to
    // take it, and a patient opened.
    void StartWorkstation()
    {
        StartWindow();
        {
            const IntfPtr<IO3DbMxSettingsConnection> store = StorageOf<IO3DbMxSettingsConnection>(window->Controller());
            ASSERT_TRUE(store);
            orbenta::testing::SetUpProbeSensor(*store, OB_MX_MODULE_FILE, temp.PathOf("plugins"),
                                               "state:3;dib:64x32;state:0");
        }
        RestartProgram();
        OpenNewPatient("T-1");
    }
    TXrayManager& Xray() { return window->Components().Xray().Manager(); }
    TMxXRayModuleManager& Modules() { return *Xray().ModuleManager(); }

    // Runs Body on the form of the first X-ray button; the form is closed afterwards.
    void WithForm(const std::function<void(TInputFormMx&)>& Body)
    {
        EXPECT_TRUE(WithModalForm<TInputFormMx>([&] { Item("NewPhoto1Btn")->trigger(); }, Body)) << "no form";
        ASSERT_FALSE(Xray().HasInputForm());
    }
    static TTooth& Tooth(TInputFormMx& Form, const std::string& Code)
    {
        TToothList& teeth = Form.ToothChart().ActiveList();
        for (int i = 0; i < teeth.Count(); ++i)
            if (teeth.Items(i)->Code == Code) return *teeth.Items(i);
        throw std::runtime_error("no tooth " + Code);
    }
    // A module's gray image of Category (and, for category 0, the tooth position Position), as
    // the manager hands it to the form.
    static void Deliver(TInputFormMx& Form, uint8_t Category, const std::string& Position = "")
    {
        TMxImageRecord record;
        MxInitImageRecord(record);
        record.Size = sizeof(TMxImageRecord);
        record.Format = MxFormatDib;
        size_t bytes = 0;
        HGLOBAL dib = DibCreateGrayHandle(64, 32, 8, bytes);
        record.Memory = MxBlockCopyOfGlobal(dib);
        GlobalFree(dib);
        record.Category = Category;
        MxSetText(record.ToothPosition, Position);
        record.PixelSizeX = record.PixelSizeY = 40;
        Form.NewImage(nullptr, record);
    }
    static bool Checked(TInputFormMx& Form, const char* Name) { return Form.findChild<QAction*>(Name)->isChecked(); }
    std::string PatientExtSize()
    {
        const std::vector<std::string> rows = Rows("select octet_length(EXT) from PATIENT where PATIENTID = " +
                                                   UnpadIdKey(window->CurrentPatient().PatientID) + ";");
        return rows.size() == 1 ? Trim(rows.front()) : "rows: " + std::to_string(rows.size());
    }
    // The next open dialog of the program takes File (empty: cancelled); its first file type is noted.
    void PickFile(const std::string& File, std::string* Filter = nullptr)
    {
        QTimer::singleShot(0, [File, Filter] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            if (Filter != nullptr) *Filter = dialog->nameFilters().value(0).toStdString();
            if (File.empty()) return static_cast<QDialog*>(dialog)->reject();
            // Selected, not typed: the dialog opens in the working folder, where a file of the
            // suggested name may already stand selected.
            dialog->selectFile(QString::fromStdString(File));
            static_cast<QDialog*>(dialog)->accept();
        });
    }
};

// The numbering items ask first: Cancel keeps the numbering in force, OK makes the picked one the
// program's for this user, the chart names the teeth in it, and the program reads it at its next start.
TEST_F(XrayInputFormTeethTest, AConfirmedNumberingIsWhatTheProgramReadsAfterwards)
{
    StartWorkstation();
    const std::string usa = GetLangStr(1127);
    WithForm([&](TInputFormMx& Form) {
        EXPECT_TRUE(Checked(Form, "TnFdiItem"));
        EXPECT_EQ(usa, Form.findChild<QAction*>("TnUsaItem")->text().toStdString());
        const std::string fdiName = Tooth(Form, "18").Caption;

        answers = {mrCancel};
        Form.findChild<QAction*>("TnUsaItem")->trigger();
        EXPECT_EQ(std::vector<std::string>{Format(GetLangStr(1123), usa)}, boxes);
        EXPECT_TRUE(Checked(Form, "TnFdiItem"));
        EXPECT_FALSE(Checked(Form, "TnUsaItem"));
        EXPECT_EQ(0, GdSettings->DefToothNumberMode);
        EXPECT_EQ(fdiName, Tooth(Form, "18").Caption);

        answers = {mrOk};
        Form.findChild<QAction*>("TnUsaItem")->trigger();
        EXPECT_TRUE(Checked(Form, "TnUsaItem"));
        EXPECT_FALSE(Checked(Form, "TnFdiItem"));
        EXPECT_EQ(1, GdSettings->DefToothNumberMode);
        // Tooth 18 is the first of the universal numbering.
        EXPECT_EQ("1", Tooth(Form, "18").Caption);
        EXPECT_NE(fdiName, Tooth(Form, "18").Caption);
    });
    {
        const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
        EXPECT_EQ(1, user->ReadInteger("Options", "DefToothNumberMode", -1));
    }
    RestartProgram();
    EXPECT_EQ(1, GdSettings->DefToothNumberMode);
    OpenNewPatient("T-2");
    WithForm([&](TInputFormMx& Form) {
        EXPECT_TRUE(Checked(Form, "TnUsaItem"));
        EXPECT_EQ("1", Tooth(Form, "18").Caption);
    });
}

// Tooth codes typed after a switch of the numbering in the form are read in the new numbering:
// universal 19 is stored as FDI 36 (isql-fb reads the row).
TEST_F(XrayInputFormTeethTest, ToothCodesAreStoredFromTheNumberingChosenInTheForm)
{
    StartWorkstation();
    WithForm([&](TInputFormMx& Form) {
        answers = {mrOk};
        Form.findChild<QAction*>("TnUsaItem")->trigger();
        ASSERT_EQ(1, GdSettings->DefToothNumberMode);
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Modules().GetCurrentAcquireState() == 3; }, std::chrono::seconds(30)));
        Form.findChild<QAction*>("SimulationTriggerItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(30))) << FirstBox();
        Form.findChild<QLineEdit*>("ToothCodesEdit")->setText("19");
        Form.findChild<QPushButton*>("InsertBtn")->click();
        EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
    });
    const std::vector<std::string> rows = Rows("select TOOTHCODES from IMAGE where PATIENTID = " +
                                               UnpadIdKey(window->CurrentPatient().PatientID) + ";");
    ASSERT_EQ(1u, rows.size()) << FirstBox();
    EXPECT_EQ("36", Trim(rows[0]));
}

// The selected tooth entry's own settings apply to the image it receives: its rotation turns the
// picture, its scale factor divides the sensor's pixel size, its compression is the one stored
// (isql-fb reads the stored row: ZIP-coded, 20 / 2 micrometres).
TEST_F(XrayInputFormTeethTest, TheSelectedToothsRotationScaleFactorAndCompressionApply)
{
    StartWorkstation();
    WithForm([&](TInputFormMx& Form) {
        TTooth& tooth = Tooth(Form, "36");
        tooth.Status.Rotation = 1;
        tooth.Status.ScaleFactor = 2.0;
        tooth.Status.CompressionDefault = false;
        tooth.Status.Compression = 2;
        Form.SelectTeethByText("36");
        ASSERT_EQ("36", Form.SelectedToothText());
        if (Modules().GetCurrentAcquireState() != 3) Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Modules().GetCurrentAcquireState() == 3; }, std::chrono::seconds(30)));
        Form.findChild<QAction*>("SimulationTriggerItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(30))) << FirstBox();
        const void* dib = GlobalLock(Form.ShownDib());
        EXPECT_EQ(32, DibWidth(dib));
        EXPECT_EQ(64, DibHeight(dib));
        GlobalUnlock(Form.ShownDib());
        EXPECT_DOUBLE_EQ(10, Form.CurrentPhoto().Display.XMuPerD);
        EXPECT_EQ("36", Form.findChild<QLineEdit*>("ToothCodesEdit")->text().toStdString());
        Form.findChild<QPushButton*>("InsertBtn")->click();
        EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
    });
    const std::vector<std::string> rows = Rows("select IMAGEFMT, XMUPERD, TOOTHCODES from IMAGE where PATIENTID = " +
                                               UnpadIdKey(window->CurrentPatient().PatientID) + ";");
    ASSERT_EQ(1u, rows.size()) << FirstBox();
    EXPECT_TRUE(rows[0].starts_with("3|10.0") && Trim(rows[0]).ends_with("|36")) << rows[0];
}

// The dentition buttons and items switch the chart; the patient's flag follows and is stored
// (isql-fb sees the patient's stored record carry it and lose it again), the main window's
// patient menu follows, and the next form starts on the patient's dentition.
TEST_F(XrayInputFormTeethTest, ADentitionSwitchIsStoredForThePatientAndTheMainWindowFollows)
{
    StartWorkstation();
    const std::string patient = window->CurrentPatient().PatientID;
    struct TSwitch {
        const char* Command;
        bool Primary;
    };
    const auto switchTo = [&](TInputFormMx& Form, const std::vector<TSwitch>& Steps) {
        TO3ToothStatus& chart = Form.ToothChart();
        for (const TSwitch& step : Steps) {
            SCOPED_TRACE(step.Command);
            Form.findChild<QAction*>(step.Command)->trigger();
            EXPECT_EQ(step.Primary, chart.Primary());
            EXPECT_EQ(step.Primary, chart.ActiveList().Count() == PrimaryRecordCount);
            EXPECT_EQ(step.Primary, Checked(Form, "DentitionPrimaryItem"));
            EXPECT_EQ(!step.Primary, Checked(Form, "DentitionPermanentItem"));
            EXPECT_EQ(step.Primary, Checked(Form, "SetDentitionPrimaryBtn"));
            EXPECT_EQ(!step.Primary, Checked(Form, "SetDentitionPermanentBtn"));
            EXPECT_EQ(step.Primary, window->CurrentPatient().ShowChildStatus);
            EXPECT_EQ(step.Primary, Item("PatientDentitionPrimaryItem")->isChecked());
            EXPECT_EQ(!step.Primary, Item("PatientDentitionPermanentItem")->isChecked());
        }
    };
    // The program again on the stored patient, once isql-fb has read the row.
    const auto patientRecordSize = [&] {
        const std::vector<std::string> rows =
            Rows("select octet_length(EXT) from PATIENT where PATIENTID = " + UnpadIdKey(patient) + ";");
        StartWindow();
        EXPECT_TRUE(window->OpenPatient(patient, false, true, true, true, true, true));
        return rows.size() == 1 ? std::stoi(Trim(rows.front())) : -1;
    };

    WithForm([&](TInputFormMx& Form) {
        EXPECT_FALSE(Form.ToothChart().Primary());
        EXPECT_TRUE(Checked(Form, "SetDentitionPermanentBtn"));
        EXPECT_EQ(GetLangStr(2080), Form.findChild<QAction*>("SetDentitionPrimaryBtn")->statusTip().toStdString());
        switchTo(Form, {{"SetDentitionPrimaryBtn", true}, {"SetDentitionPermanentBtn", false},
                        {"DentitionPrimaryItem", true}});
    });
    const int primarySize = patientRecordSize();
    EXPECT_TRUE(window->CurrentPatient().ShowChildStatus);
    WithForm([&](TInputFormMx& Form) {
        EXPECT_TRUE(Form.ToothChart().Primary());
        EXPECT_TRUE(Checked(Form, "SetDentitionPrimaryBtn"));
        switchTo(Form, {{"DentitionPermanentItem", false}});
    });
    const int permanentSize = patientRecordSize();
    EXPECT_FALSE(window->CurrentPatient().ShowChildStatus);
    EXPECT_LT(0, permanentSize);
    EXPECT_LT(permanentSize, primarySize);
    EXPECT_TRUE(boxes.empty()) << FirstBox();
}

// Import tooth status offers the module's ini and ".mxe" files; a picked file gives the chart its
// records, which are stored with the configuration; the module's own file in the program's folder
// and a cancelled dialog change nothing.
TEST_F(XrayInputFormTeethTest, AnImportedToothStatusIsStoredButTheModulesOwnFileChangesNothing)
{
    StartWorkstation();
    const std::string own = ProgramLibraryFolder() + "/MxProbe.ini";
    ASSERT_FALSE(fs::exists(own)) << "left by an earlier run";
    struct TRemoveOwn {
        std::string File;
        ~TRemoveOwn() { fs::remove(File); }
    } removeOwn{own};
    WithForm([&](TInputFormMx& Form) {
        TToothStatusBlock block;
        Form.ToothChart().GetState(block);
        ASSERT_EQ("11", block[0].Code);
        ASSERT_EQ(0, Tooth(Form, "11").Status.Rotation);
        const std::string prefix = Modules().GetCurrentModule()->GetModuleName();
        const auto writeFile = [&](const std::string& File, int32_t Rotation, int32_t Mirror) {
            block[0].Rotation = Rotation;
            block[0].Mirror = Mirror;
            TMemIniFile ini(File);
            SaveToothStatus(ini, prefix, block, 0);
            ini.UpdateFile();
        };
        writeFile(own, 3, 0);
        const std::string picked = temp.PathOf("surgery.mxe");
        writeFile(picked, 2, 1);
        QAction* import = Form.findChild<QAction*>("ImportToothStatusItem");
        EXPECT_EQ(GetLangStr(1682) + "...", import->text().toStdString());

        std::string filter;
        PickFile("", &filter);
        import->trigger();
        EXPECT_EQ(0u, filter.find("Tooth status settings (MxProbe.ini;*.mxe)")) << filter;
        PickFile(own);
        import->trigger();
        EXPECT_EQ(0, Tooth(Form, "11").Status.Rotation);
        PickFile(picked);
        import->trigger();
        EXPECT_EQ(2, Tooth(Form, "11").Status.Rotation);
        EXPECT_EQ(1, Tooth(Form, "11").Status.Mirror);
    });
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    RestartProgram();
    OpenNewPatient("T-2");
    WithForm([&](TInputFormMx& Form) {
        EXPECT_EQ(2, Tooth(Form, "11").Status.Rotation);
        EXPECT_EQ(1, Tooth(Form, "11").Status.Mirror);
    });
}

// An entry of the multi-image list dragged over the chart is accepted over a tooth only; dropped
// on tooth 36 it is shown with the rotate-and-save palette at the drop point. Closing the palette
// returns to the chart with nothing stored; its Save stores the image, turned by the palette's
// button, under tooth 36.
TEST_F(XrayInputFormTeethTest, AnEntryDroppedOnAToothIsStoredThereThroughThePalette)
{
    StartWorkstation();
    WithForm([&](TInputFormMx& Form) {
        QAction* multi = Form.findChild<QAction*>("MultiImageItem");
        if (!multi->isChecked()) multi->trigger();
        Form.findChild<QAction*>("AutoAcquireItem")->setChecked(false);
        Form.findChild<QAction*>("XrayNormalItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Modules().GetCurrentAcquireState() == 3; }, std::chrono::seconds(30)));
        Form.findChild<QAction*>("SimulationTriggerItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.MultiImageCount() == 1; }, std::chrono::seconds(30)))
            << FirstBox();
        ASSERT_FALSE(Form.IsImageShown());
        // The entry is selected in the list (showing it), then the chart is back.
        auto* list = Form.findChild<TO3PhotoListBox*>("MultiImgLb");
        list->SetItemIndex(0);
        ASSERT_TRUE(Form.IsImageShown());
        Form.findChild<QPushButton*>("CloseImageBtn")->click();
        ASSERT_FALSE(Form.IsImageShown());

        TO3ToothStatus& chart = Form.ToothChart();
        const TTooth& tooth = Tooth(Form, "36");
        const QPoint onTooth(chart.CenterX() + tooth.X, chart.CenterY() + tooth.Y);
        ASSERT_EQ(&tooth, chart.ToothAt(onTooth.x(), onTooth.y()));
        const QPoint nowhere(1, chart.height() - 2);
        ASSERT_EQ(nullptr, chart.ToothAt(nowhere.x(), nowhere.y()));
        TPhotoDragData drag(*list->GetItem(0), *list);
        QDragEnterEvent enter(nowhere, Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent overNothing(nowhere, Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &overNothing);
        EXPECT_FALSE(overNothing.isAccepted());
        QDragMoveEvent overTooth(onTooth, Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&chart, &overTooth);
        EXPECT_TRUE(overTooth.isAccepted());

        // A drag always enters the chart and moves over it before it drops.
        const auto dropOnTooth = [&] {
            QDragEnterEvent enterAgain(onTooth, Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&chart, &enterAgain);
            QDragMoveEvent move(onTooth, Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&chart, &move);
            QDropEvent drop(QPointF(onTooth), Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&chart, &drop);
        };
        QPoint saveAt;
        ASSERT_TRUE(WithModalForm<TInformRotMirSaveForm>(dropOnTooth, [&](TInformRotMirSaveForm& Palette) {
            EXPECT_TRUE(Form.IsImageShown());
            EXPECT_EQ("36", Form.findChild<QLineEdit*>("ToothCodesEdit")->text().toStdString());
            saveAt = Palette.SaveBtn->mapToGlobal(Palette.SaveBtn->rect().center());
            Palette.reject();
        }));
        // The Save button sits left of the drop point, at its height.
        const QPoint dropAt = chart.mapToGlobal(onTooth);
        EXPECT_LT(saveAt.x(), dropAt.x());
        EXPECT_NEAR(dropAt.y(), saveAt.y(), 30);
        EXPECT_FALSE(Form.IsImageShown());
        EXPECT_EQ(0, Form.SavedCount());
        EXPECT_EQ(1, Form.MultiImageCount());
        EXPECT_EQ("", Form.SelectedToothText());

        ASSERT_TRUE(boxes.empty()) << FirstBox();
        ASSERT_TRUE(WithModalForm<TInformRotMirSaveForm>(dropOnTooth, [&](TInformRotMirSaveForm& Palette) {
            Palette.Rot90Btn->click();
            ASSERT_TRUE(Palette.isVisible()) << "the palette stays open for further turns";
            Palette.SaveBtn->click();
        }));
        EXPECT_EQ(1, Form.SavedCount()) << FirstBox();
        EXPECT_EQ(0, Form.MultiImageCount());
    });
    ASSERT_EQ(1, window->PhotoList()->Count()) << FirstBox();
    const TPhotoData& photo = *window->PhotoList()->GetItem(0);
    EXPECT_EQ("36", Trim(photo.ToothCodes));
    int32_t kind = 0;
    const orbenta::testing::TPnm stored = Djpeg(StoredBytes(photo, kind));
    EXPECT_EQ(32, stored.Width);
    EXPECT_EQ(64, stored.Height);
}

}  // namespace
}  // namespace orbenta::window_flow_test

namespace orbenta::window_flow_test {
namespace {

// On the single-image road a panoramic image that arrives while tooth 36 is selected asks whether
// the selected tooth stays (Yes) or the image's own position is taken (No); an image of the
// selected position asks nothing.
TEST_F(XrayInputFormTeethTest, AnImageOfAnotherPositionThanTheSelectedToothAsksWhichOneHolds)
{
    StartWorkstation();
    struct TCase {
        std::string Selected;
        int Answer;  // the answer to the question; 0: no question is asked
        std::string Stored;
    };
    const std::vector<TCase> cases = {{"36", mrYes, "36"}, {"36", mrNo, "pan"}, {"pan", 0, "pan"}};
    WithForm([&](TInputFormMx& Form) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Selected + " answered " + std::to_string(c.Answer));
            boxes.clear();
            answers = {c.Answer};
            Form.SelectTeethByText(c.Selected);
            Deliver(Form, 1);
            ASSERT_TRUE(Form.IsImageShown()) << FirstBox();
            if (c.Answer == 0) {
                EXPECT_TRUE(boxes.empty()) << FirstBox();
            } else {
                ASSERT_EQ(1u, boxes.size());
                EXPECT_EQ(Format(GetLangStr(2021), c.Selected, "pan"), boxes.front());
            }
            EXPECT_EQ(c.Stored, Form.findChild<QLineEdit*>("ToothCodesEdit")->text().toStdString());
            Form.findChild<QPushButton*>("InsertBtn")->click();
        }
        EXPECT_EQ(3, Form.SavedCount()) << FirstBox();
    });
    // isql-fb: the rows carry the positions the user kept, oldest first.
    const std::vector<std::string> rows = Rows("select TOOTHCODES from IMAGE where PATIENTID = " +
                                               UnpadIdKey(window->CurrentPatient().PatientID) + " order by IMAGEID;");
    ASSERT_EQ(3u, rows.size()) << FirstBox();
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(LowerCase(cases[i].Stored), LowerCase(Trim(rows[i]))) << i;
}

// On the multi-image road an image without a position of its own takes the selected tooth; the
// only entry with a position is shown at once, and once entries wait, each delivered image
// consumes the selection.
TEST_F(XrayInputFormTeethTest, AListEntryTakesTheSelectedToothAndConsumesTheSelection)
{
    StartWorkstation();
    WithForm([&](TInputFormMx& Form) {
        Form.findChild<QAction*>("MultiImageItem")->trigger();
        ASSERT_TRUE(Checked(Form, "MultiImageItem"));
        auto* list = Form.findChild<TO3PhotoListBox*>("MultiImgLb");
        Form.SelectTeethByText("36");
        Deliver(Form, 0);
        ASSERT_EQ(1, list->Count());
        EXPECT_EQ("36", list->GetItem(0)->ToothCodes);
        ASSERT_TRUE(Form.IsImageShown()) << "the one entry with a position is shown";
        Form.findChild<QPushButton*>("CloseImageBtn")->click();
        ASSERT_FALSE(Form.IsImageShown());

        Form.SelectTeethByText("11");
        Deliver(Form, 0);
        ASSERT_EQ(2, list->Count());
        EXPECT_EQ("11", list->GetItem(1)->ToothCodes);
        EXPECT_FALSE(Form.IsImageShown());
        EXPECT_EQ("", Form.SelectedToothText()) << "the selection was not consumed";
        EXPECT_EQ("", Form.findChild<QLineEdit*>("ToothCodesEdit")->text().toStdString());
        EXPECT_TRUE(boxes.empty()) << FirstBox();
        answers = {mrYes};  // the waiting entries are given up when the form closes
    });
}

// The form's import command brings a picked file on the single-image road and the dialog opens
// next time in the folder of that file; a tooth whose acquisition mode is import runs the same
// command when it is selected.
TEST_F(XrayInputFormTeethTest, TheImportCommandAndAToothOfImportModeBringAPickedFile)
{
    StartWorkstation();
    const std::string folder = temp.PathOf("scans");
    fs::create_directories(folder);
    std::string pgm = "P5\n48 24\n255\n";
    for (int i = 0; i < 48 * 24; ++i) pgm += static_cast<char>(i % 200);
    orbenta::testing::WriteBytes(folder + "/scan.pgm", pgm.data(), pgm.size());
    ASSERT_EQ(0, orbenta::testing::RunTool({"cjpeg", "-outfile", folder + "/scan.jpg", folder + "/scan.pgm"}));
    // Picks the file in the next file dialog; the folder the dialog opened in.
    // (Polled: the dialog shows once the command has run up to it.)
    const auto pickNext = [&](std::string& OpenedIn) {
        auto* poll = new QTimer(qApp);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [&OpenedIn, &folder, poll] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            poll->stop();
            poll->deleteLater();
            OpenedIn = dialog->directory().absolutePath().toStdString();
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(folder + "/scan.jpg"));
            static_cast<QDialog*>(dialog)->accept();
        });
        poll->start();
    };
    WithForm([&](TInputFormMx& Form) {
        QAction* import = Form.findChild<QAction*>("ImportItem");
        ASSERT_NE(nullptr, import);
        EXPECT_TRUE(import->isEnabled());
        std::string first;
        pickNext(first);
        import->trigger();
        ASSERT_TRUE(Form.IsImageShown()) << FirstBox();
        const void* dib = GlobalLock(Form.ShownDib());
        EXPECT_EQ(48, DibWidth(dib));
        EXPECT_EQ(24, DibHeight(dib));
        GlobalUnlock(Form.ShownDib());
        Form.findChild<QPushButton*>("InsertBtn")->click();
        ASSERT_EQ(1, Form.SavedCount()) << FirstBox();
        EXPECT_EQ(folder, ObSettingsMgr->OpenDbIni("folders", GROUP_FOLDERSETTINGS)
                              ->ReadString("Settings", "LastImportPathIW", ""));

        Tooth(Form, "36").Status.AcquisitionMode = 4;
        Form.SelectTeethByText("36");
        std::string second;
        pickNext(second);
        Form.findChild<QAction*>("ToothActivateItem")->trigger();
        ASSERT_TRUE(ProcessEventsUntil([&] { return Form.IsImageShown(); }, std::chrono::seconds(10))) << FirstBox();
        EXPECT_EQ(folder, second);
        Form.findChild<QPushButton*>("InsertBtn")->click();
        EXPECT_EQ(2, Form.SavedCount()) << FirstBox();
    });
    // isql-fb: the second image is filed under the tooth that brought it.
    const std::vector<std::string> rows = Rows("select PATIENTID, TOOTHCODES from IMAGE where PATIENTID = " +
                                               UnpadIdKey(window->CurrentPatient().PatientID) + " order by IMAGEID;");
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("", Trim(rows[0].substr(rows[0].find('|') + 1)));
    EXPECT_EQ("36", Trim(rows[1].substr(rows[1].find('|') + 1)));
}

}  // namespace
}  // namespace orbenta::window_flow_test
