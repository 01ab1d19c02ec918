// Transport packages through the real main window on the real database: the file command, the
// import wizard, and what isql-fb finds stored afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "exchange/import/ImportObdWizardForm.h"
#include "app/images/NewImageStore.h"
#include "exchange/mail/EmailAddressBook.h"
#include "exchange/mail/EmailOptions.h"
#include "exchange/mail/PackageMail.h"
#include "exchange/mail/PhotoTransport.h"
#include "exchange/tests/mail/MailServers.h"
#include "foundation/lang/HvxLang.h"
#include "model/storage_api/DbRecordConnections.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta::window_flow_test {
namespace {

class TransportImportTest : public WindowOnDatabaseTest {
protected:
    // A clinic of the archive that knows the sender by its location ID under another name.
    int32_t AddKnownSenderClinic()
    {
        auto insert = window->Controller()->GetInterface<IO3DbInsertConnection>();
        TDbClinic clinic;
        clinic.Data()->ClinicName = "Nord (Überweiser)";
        clinic.Data()->ClinicLocID = 4711;
        int32_t id = 0;
        insert->InsertClinic(clinic, true, id);
        return id;
    }

    // A package of Praxis Nord (location 4711) with patient P-17 (or PatientNumber) "Anna Berg"
    // and three JPEG images made by ImageMagick, written to a file.
    // ClaimedExtra: bytes the size field claims beyond the image data the package holds.
    std::string WritePackage(int32_t ClaimedExtra = 0, const std::string& PatientNumber = "P-17")
    {
        TPhotoTransport transport;
        TDentistData sender;
        sender.ClinicName = "Praxis Nord";
        sender.ClinicLocID = 4711;
        transport.SetSenderClinic(sender, "Bitte Zahn 11 ansehen");
        auto pkg = std::make_unique<TPatientPkg>();
        TPatientData patient;
        patient.PatientSrcID = PatientNumber;
        patient.FirstName = "Anna";
        patient.LastName = "Berg";
        pkg->SetPatientData(patient, DefaultSendFlags);
        for (int i = 0; i < 3; ++i) {
            const std::string jpeg = temp.PathOf("sent" + std::to_string(i) + ".jpg");
            const auto made = testing_support::RunToolCapture(
                {"convert", "-size", std::to_string(40 + 8 * i) + "x30", "gradient:black-white", "-depth", "8",
                 "-type", "Grayscale", "jpg:" + jpeg});
            EXPECT_EQ(0, made.ExitCode) << made.Output;
            const std::vector<uint8_t> bytes = ReadFileBytes(jpeg);
            sentImages.push_back(std::string(bytes.begin(), bytes.end()));
            HGLOBAL block = GlobalAlloc(GHND, bytes.size());
            std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
            GlobalUnlock(block);
            auto photo = std::make_unique<TPhoto>();
            photo->PhotoData().ImageGuid = "{7E57A000-0000-4000-8000-00000000000" + std::to_string(i) + "}";
            photo->PhotoData().ToothCodes = std::to_string(11 + i);
            photo->PhotoData().CreatedTime = EncodeDate(2026, 12, 1 + i);
            photo->SetImageData(block, int32_t(bytes.size()) + ClaimedExtra, PhotoFormatJpeg);
            pkg->AppendPhoto(std::move(photo));
        }
        transport.PatientPackages().push_back(std::move(pkg));
        const std::string path = temp.PathOf("Nord.obd");
        transport.SaveToFile(path, 1);
        return path;
    }

    // The file command with Path typed into its dialog; Wizard runs on the wizard once it shows.
    // True when the wizard showed.
    // Command, when given, starts the import instead of the file command.
    bool ImportThroughFileCommand(const std::string& Path, const std::function<void(TImportObdWizardForm&)>& Wizard,
                                  const std::function<void()>& Command = {})
    {
        struct TPollState {
            bool ran = false;
            bool stopped = false;
            int polls = 0;
            std::function<void()> poll;
        };
        auto state = std::make_shared<TPollState>();
        TPollState* s = state.get();
        s->poll = [s, state = std::weak_ptr<TPollState>(state), Path, Wizard] {
            if (s->stopped) return;
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(Path));
                static_cast<QDialog*>(dialog)->accept();
            } else if (auto* form = dynamic_cast<TImportObdWizardForm*>(modal); form != nullptr && form->isVisible()) {
                s->ran = true;
                Wizard(*form);
                if (form->isVisible()) form->CancelBtn->click();
                return;
            }
            if (++s->polls < 3000) {
                if (auto held = state.lock()) QTimer::singleShot(10, [held] { held->poll(); });
            }
        };
        QTimer::singleShot(0, [state] { state->poll(); });
        if (Command) {
            // Handled once the event loop runs again: wait until the wizard has come and gone.
            Command();
            orbenta::testing::ProcessEventsUntil(
                [s] { return s->ran && QApplication::activeModalWidget() == nullptr; }, std::chrono::seconds(30));
        } else {
            Item("FromDisketteItem")->trigger();
        }
        s->stopped = true;
        return s->ran;
    }

    static std::string Text(QLabel* Label) { return Label->text().toStdString(); }

    std::vector<std::string> sentImages;
};

// The first import finds the clinic by its location ID, creates the patient once the user agrees
// and stores every image as sent; the second finds the patient by its link and skips every image by
// its GUID. isql-fb judges the rows.
TEST_F(TransportImportTest, FirstImportStoresEverythingAndTheSecondSkipsAllByGuid)
{
    StartWindow();
    const int32_t known = AddKnownSenderClinic();
    const std::string path = WritePackage();

    answers = {mrYes};  // the question whether to create the patient
    const bool shown = ImportThroughFileCommand(path, [&](TImportObdWizardForm& wizard) {
        EXPECT_EQ("Praxis Nord", wizard.ViewImagesFrame->FromEdit->text().toStdString());
        EXPECT_NE(std::string::npos,
                  wizard.ViewImagesFrame->NotesMemo->toPlainText().toStdString().find("Bitte Zahn 11 ansehen"));
        EXPECT_EQ(3, wizard.ViewImagesFrame->PhotoListBox->Count());
        wizard.NextBtn->click();
        ASSERT_EQ(1, wizard.Page());
        // No patient is open: only the automatic choice and picking one are offered.
        EXPECT_TRUE(wizard.InsertOptionsFrame->AutoCreatePatBtn->isChecked());
        EXPECT_FALSE(wizard.InsertOptionsFrame->CurrentPatientPatBtn->isEnabled());
        EXPECT_EQ("&Import", wizard.NextBtn->text().toStdString());
        wizard.NextBtn->click();
        ASSERT_EQ(3, wizard.Page()) << FirstBox();
        EXPECT_EQ("3", Text(wizard.ImagesInsertedFrame->ImportedLbl));
        EXPECT_EQ("0", Text(wizard.ImagesInsertedFrame->SkippedLbl));
        EXPECT_EQ("Finish", wizard.NextBtn->text().toStdString());
        wizard.NextBtn->click();
    });
    ASSERT_TRUE(shown);
    // One question, naming the patient; none about the clinic, which was found.
    ASSERT_EQ(1u, boxes.size()) << FirstBox();
    EXPECT_NE(std::string::npos, boxes[0].find("Anna")) << boxes[0];
    EXPECT_EQ(known, window->CurrentClinic().ClinicID);
    ASSERT_TRUE(window->IsPatientOpen());
    EXPECT_EQ("P-17", window->CurrentPatient().PatientSrcID);
    ASSERT_EQ(3, window->PhotoList()->Count());
    // Stored as sent, byte for byte (no recompression), and djpeg reads it.
    for (int row = 0; row < 3; ++row) {
        int32_t kind = 0;
        const std::string stored = StoredBytes(*window->PhotoList()->GetItem(row), kind);
        EXPECT_EQ(PhotoFormatJpeg, kind);
        EXPECT_NE(sentImages.end(), std::find(sentImages.begin(), sentImages.end(), stored)) << row;
        EXPECT_EQ(30, Djpeg(stored).Height);
    }

    boxes.clear();
    ASSERT_TRUE(ImportThroughFileCommand(path, [&](TImportObdWizardForm& wizard) {
        wizard.NextBtn->click();
        wizard.NextBtn->click();
        ASSERT_EQ(3, wizard.Page()) << FirstBox();
        EXPECT_EQ("0", Text(wizard.ImagesInsertedFrame->ImportedLbl));
        EXPECT_EQ("3", Text(wizard.ImagesInsertedFrame->SkippedLbl));
        wizard.NextBtn->click();
    }));
    EXPECT_TRUE(boxes.empty()) << FirstBox();

    const std::string patient = UnpadIdKey(window->CurrentPatient().PatientID);
    EXPECT_EQ(std::vector<std::string>{"2"}, Rows("select count(*) from CLINIC;"));
    EXPECT_EQ((std::vector<std::string>{"1|" + std::to_string(known)}),
              fbtest::IsqlRows(DatabaseFile(), "select count(*), max(CLINICID) from PATIENT;"));
    EXPECT_EQ((std::vector<std::string>{"{7E57A000-0000-4000-8000-000000000000}|1",
                                        "{7E57A000-0000-4000-8000-000000000001}|1",
                                        "{7E57A000-0000-4000-8000-000000000002}|1"}),
              fbtest::IsqlRows(DatabaseFile(), "select IMAGEGUID, IMAGEFMT from IMAGE where PATIENTID = " + patient +
                                                   " order by IMAGEGUID;"));
    // The receiving clinic's notes begin with the header and the sender's note (added by both
    // imports, the second one in front).
    const std::vector<std::string> note = fbtest::IsqlRows(
        DatabaseFile(), "select position('---- Received ' in TRANSPORTLOG), position(ascii_char(10) || 'Bitte Zahn 11 ansehen' || "
                        "ascii_char(13) || ascii_char(10) || '---- Received ' in TRANSPORTLOG) from CLINIC "
                        "where CLINICID = " +
                            std::to_string(known) + ";");
    ASSERT_EQ(1u, note.size());
    EXPECT_EQ(0u, note[0].find("1|")) << note[0];
    EXPECT_NE("1|0", note[0]);
}

// A package mailed by another practice through the real Postfix arrives through the real Dovecot:
// the window's receive command, with POP3 chosen in this practice's mail options, runs the import
// wizard, which stores every image as it was sent.
TEST_F(TransportImportTest, APackageMailedByAnotherPracticeIsImportedThroughTheReceiveCommand)
{
    mail_test::TMailServers servers;
    OB_REQUIRE_MAIL_SERVERS(servers);
    StartWindow();
    const int32_t known = AddKnownSenderClinic();
    TPhotoTransport package;
    ASSERT_TRUE(package.LoadFromFile(WritePackage()));

    // The other practice sends directly through its SMTP server.
    TLocalEmailOptions sender;
    sender.EmailMode = emDirect;
    sender.ConnectUsingLan = true;
    sender.SmtpHost = "localhost";
    sender.SmtpServerPort = servers.SmtpPort();
    sender.SMTPAuthentification = true;
    sender.SmtpEncryption = true;
    sender.UserName = servers.User();
    sender.UserPassword = servers.Password();
    sender.ReturnAddress = "nord@orbenta.test";
    sender.CaFile = servers.CaFile();
    const TEmailEntry us("Praxis Süd", "anna@orbenta.test", ekTransport, "", DefaultSendFlags);
    ASSERT_TRUE(SendByMail(package, TMailSendContext{}, &us, "P-17", sender)) << FirstBox();
    ASSERT_TRUE(servers.WaitForMails(1));

    // This practice receives over POP3, as its mail settings say.
    TLocalEmailOptions options;
    options.EmailModeR = emDirect;
    options.ConnectUsingLan = true;
    options.PopHost = "localhost";
    options.PopPort = servers.Pop3Port();
    options.UserName = servers.User();
    options.UserPassword = servers.Password();
    options.CaFile = servers.CaFile();
    options.SaveToStorage();

    answers = {mrYes};  // the question whether to create the patient
    const bool shown = ImportThroughFileCommand(
        "",
        [&](TImportObdWizardForm& wizard) {
            EXPECT_EQ("Praxis Nord", wizard.ViewImagesFrame->FromEdit->text().toStdString());
            // The receive and its wizard hold the patient: a practice program's patient command waits.
            int32_t result = 0;
            std::string answer;
            EXPECT_FALSE(window->ExecuteLinkCommand("%OBCMD%=newpat|100~M1|101~Otto|102~Zeller", true, result, answer));
            EXPECT_NE(std::string::npos, window->PatientHolds().Holders().find("Receive mail"))
                << window->PatientHolds().Holders();
            wizard.NextBtn->click();
            wizard.NextBtn->click();
            ASSERT_EQ(3, wizard.Page()) << FirstBox();
            EXPECT_EQ("3", Text(wizard.ImagesInsertedFrame->ImportedLbl));
            wizard.NextBtn->click();
        },
        [&] { Item("FromInternetItem")->trigger(); });
    ASSERT_TRUE(shown) << FirstBox();
    EXPECT_EQ(known, window->CurrentClinic().ClinicID);
    ASSERT_TRUE(window->IsPatientOpen());
    EXPECT_EQ("P-17", window->CurrentPatient().PatientSrcID);
    ASSERT_EQ(3, window->PhotoList()->Count());
    std::vector<std::string> stored;
    for (int row = 0; row < 3; ++row) {
        int32_t kind = 0;
        stored.push_back(StoredBytes(*window->PhotoList()->GetItem(row), kind));
    }
    std::sort(stored.begin(), stored.end());
    std::sort(sentImages.begin(), sentImages.end());
    EXPECT_EQ(sentImages, stored);
}

// A package never adds a clinic or a patient unseen: the user declines and nothing is stored; the
// wizard stays on its page for another choice.
TEST_F(TransportImportTest, DecliningTheCreationStoresNothing)
{
    StartWindow();
    const std::string path = WritePackage();
    answers = {mrNo};  // the unknown sender clinic
    ASSERT_TRUE(ImportThroughFileCommand(path, [&](TImportObdWizardForm& wizard) {
        wizard.NextBtn->click();
        wizard.NextBtn->click();
        EXPECT_EQ(1, wizard.Page());
        EXPECT_EQ(0, wizard.InsertedCount());
    }));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("Praxis Nord")) << boxes[0];
    EXPECT_EQ(std::vector<std::string>{"1"}, Rows("select count(*) from CLINIC;"));
    EXPECT_EQ(std::vector<std::string>{"0"}, fbtest::IsqlRows(DatabaseFile(), "select count(*) from PATIENT;"));
    EXPECT_EQ(std::vector<std::string>{"0"}, fbtest::IsqlRows(DatabaseFile(), "select count(*) from IMAGE;"));
}

// A damaged file is refused with a box naming it, and the wizard does not open.
TEST_F(TransportImportTest, DamagedFileIsRefusedWithItsName)
{
    StartWindow();
    const std::string path = WritePackage();
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    bytes.resize(bytes.size() / 2);
    {
        TFileStream cut(path, fmCreate);
        cut.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    }
    EXPECT_FALSE(ImportThroughFileCommand(path, [](TImportObdWizardForm&) {}));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find(path)) << boxes[0];
    EXPECT_EQ(std::vector<std::string>{"0"}, Rows("select count(*) from IMAGE;"));
}

// The open patient can take the images directly; picking that patient on the selection page
// afterwards finds every image there already. Neither way asks to create anything.
TEST_F(TransportImportTest, OpenAndChosenPatientsReceiveTheImages)
{
    StartWindow();
    TPatientData data;
    data.PatientSrcID = "L-9";
    data.FirstName = "Anna";
    data.LastName = "Berg";
    data.BirthDate = EncodeDate(1980, 2, 1);
    ASSERT_TRUE(window->AddPatient(data, true, false, false, 0)) << FirstBox();
    const std::string patient = window->CurrentPatient().PatientID;
    const std::string path = WritePackage();

    ASSERT_TRUE(ImportThroughFileCommand(path, [&](TImportObdWizardForm& wizard) {
        wizard.NextBtn->click();
        ASSERT_TRUE(wizard.InsertOptionsFrame->CurrentPatientPatBtn->isEnabled());
        wizard.InsertOptionsFrame->CurrentPatientPatBtn->click();
        EXPECT_EQ("&Import", wizard.NextBtn->text().toStdString());
        wizard.NextBtn->click();
        ASSERT_EQ(3, wizard.Page()) << FirstBox();
        EXPECT_EQ("3", Text(wizard.ImagesInsertedFrame->ImportedLbl));
        wizard.NextBtn->click();
    }));
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    EXPECT_EQ(patient, window->CurrentPatient().PatientID);

    ASSERT_TRUE(ImportThroughFileCommand(path, [&](TImportObdWizardForm& wizard) {
        wizard.NextBtn->click();
        wizard.InsertOptionsFrame->SelectExistingPatBtn->click();
        EXPECT_EQ("Next", wizard.NextBtn->text().toStdString());
        wizard.NextBtn->click();
        ASSERT_EQ(2, wizard.Page());
        TSelectPatientFrame& page = *wizard.SelectPatientFrame;
        // The clinics arrive once the page shows; the package's surname finds the one patient.
        ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return page.DentistCbo->count() > 0; },
                                                         std::chrono::seconds(10)));
        EXPECT_EQ("Berg", page.PatFilterEdit->text().toStdString());
        ASSERT_NE(nullptr, page.SelectedPatient());
        EXPECT_EQ(patient, page.SelectedPatient()->PatientID);
        EXPECT_EQ(3, page.ThumbListBox->Count());
        // A text nobody matches empties the selection and the thumbnails.
        page.PatFilterEdit->setText("Nobody");
        page.PatFilterEditChange();
        EXPECT_EQ(nullptr, page.SelectedPatient());
        EXPECT_EQ(0, page.ThumbListBox->Count());
        // A date in another form is matched as the birth date's short form; names without case.
        for (const auto& [search, found] : std::vector<std::pair<std::string, bool>>{
                 {"1.2.1980", true}, {"01/02/1980", true}, {"2.1.1980", false}, {"1980-02-01", true}, {"anna", true}}) {
            page.PatFilterEdit->setText(QString::fromStdString(search));
            page.PatFilterEditChange();
            EXPECT_EQ(found, page.SelectedPatient() != nullptr) << search;
        }
        ASSERT_NE(nullptr, page.SelectedPatient());
        wizard.NextBtn->click();
        ASSERT_EQ(3, wizard.Page()) << FirstBox();
        EXPECT_EQ("0", Text(wizard.ImagesInsertedFrame->ImportedLbl));
        EXPECT_EQ("3", Text(wizard.ImagesInsertedFrame->SkippedLbl));
        // Back returns to the page the patient came from.
        wizard.BackBtn->click();
        EXPECT_EQ(2, wizard.Page());
    }));
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    EXPECT_EQ(std::vector<std::string>{"3"},
              Rows("select count(*) from IMAGE where PATIENTID = " + UnpadIdKey(patient) + ";"));
}

// An unknown sender becomes a new clinic with its location ID once the user agrees, and the patient
// a new patient of it.
TEST_F(TransportImportTest, UnknownSenderBecomesANewClinicOnceConfirmed)
{
    StartWindow();
    const std::string path = WritePackage();
    answers = {mrYes, mrYes};
    ASSERT_TRUE(ImportThroughFileCommand(path, [&](TImportObdWizardForm& wizard) {
        wizard.NextBtn->click();
        wizard.NextBtn->click();
        ASSERT_EQ(3, wizard.Page()) << FirstBox();
        wizard.NextBtn->click();
    }));
    ASSERT_EQ(2u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("Praxis Nord")) << boxes[0];
    EXPECT_NE(std::string::npos, boxes[1].find("Berg")) << boxes[1];
    EXPECT_EQ((std::vector<std::string>{"1|0", "2|4711"}),
              Rows("select CLINICID, CLINICLOCID from CLINIC order by CLINICID;"));
    EXPECT_EQ((std::vector<std::string>{"2|P-17|3"}),
              fbtest::IsqlRows(DatabaseFile(), "select p.CLINICID, p.PATIENTLINK, count(i.IMAGEID) from PATIENT p join "
                                               "IMAGE i on i.PATIENTID = p.PATIENTID group by 1, 2;"));
}

// A size field that claims more than the image data holds never makes the import read past the
// data: exactly the bytes sent are stored.
TEST_F(TransportImportTest, SizeFieldBeyondTheDataStoresOnlyTheData)
{
    StartWindow();
    AddKnownSenderClinic();
    const std::string path = WritePackage(100000);
    answers = {mrYes};
    ASSERT_TRUE(ImportThroughFileCommand(path, [&](TImportObdWizardForm& wizard) {
        wizard.NextBtn->click();
        wizard.NextBtn->click();
        ASSERT_EQ(3, wizard.Page()) << FirstBox();
        wizard.NextBtn->click();
    }));
    ASSERT_EQ(3, window->PhotoList()->Count());
    for (int row = 0; row < 3; ++row) {
        int32_t kind = 0;
        const std::string stored = StoredBytes(*window->PhotoList()->GetItem(row), kind);
        EXPECT_NE(sentImages.end(), std::find(sentImages.begin(), sentImages.end(), stored))
            << row << ": " << stored.size() << " bytes stored";
    }
}

// The wizard comes back in the size the user left it at (within the offscreen screen of 800 x 600).
TEST_F(TransportImportTest, WizardKeepsItsPlacement)
{
    StartWindow();
    const std::string path = WritePackage();
    ASSERT_TRUE(ImportThroughFileCommand(path, [&](TImportObdWizardForm& wizard) { wizard.resize(653, 595); }));
    ASSERT_TRUE(ImportThroughFileCommand(path, [&](TImportObdWizardForm& wizard) {
        EXPECT_EQ(653, wizard.width());
        EXPECT_EQ(595, wizard.height());
    }));
}

// A package named on the command line of a second start runs the same wizard.
TEST_F(TransportImportTest, PackageOnTheCommandLineRunsTheWizard)
{
    StartWindow();
    const int32_t known = AddKnownSenderClinic();
    const std::string path = WritePackage();
    answers = {mrYes};
    ASSERT_TRUE(ImportThroughFileCommand(
        path,
        [&](TImportObdWizardForm& wizard) {
            wizard.NextBtn->click();
            wizard.NextBtn->click();
            ASSERT_EQ(3, wizard.Page()) << FirstBox();
            wizard.NextBtn->click();
        },
        [&] { window->PostCommandLine({path}); }));
    EXPECT_EQ(known, window->CurrentClinic().ClinicID);
    EXPECT_EQ(3, window->PhotoList()->Count());
}

// A package built from the open patient's stored images carries each as the database holds it, or
// re-encoded as JPEG for mailing when asked; an image that cannot be loaded stays out with a box.
TEST_F(TransportImportTest, PhotosAddedFromTheDatabaseCarryTheStoredData)
{
    StartWindow();
    const std::string patient = OpenNewPatient("L-5");
    // A gray bitmap stored uncompressed through the program's store.
    const std::vector<uint8_t> bmp = ReadFileBytes(MakeBitmap(temp.PathOf("gray.bmp")));
    HGLOBAL dib = GlobalAlloc(GHND, bmp.size() - 14);
    std::memcpy(GlobalLock(dib), bmp.data() + 14, bmp.size() - 14);
    GlobalUnlock(dib);
    std::unique_ptr<TPhotoData> record = TPhotoData::CreateFor(patient, "", 0, GlobalLangManager.get());
    record->CreatedTime = Now();
    ASSERT_TRUE(InsertNewPhoto(window->ImageHost(), record, dib, 0, PhotoFormatDib, TCompressionSetting{}, true, false,
                               true, 0))
        << FirstBox();
    ASSERT_EQ(1, window->CurrentPatient().Photos.Count());
    TPhotoData& stored = *window->CurrentPatient().Photos.GetPhotoData(0);
    int32_t storedKind = 0;
    const std::string storedBytes = StoredBytes(stored, storedKind);
    ASSERT_EQ(PhotoFormatDib, storedKind);

    const TTransportImageSource source = window->TransportImageSource();
    TPatientPkg pkg;
    ASSERT_TRUE(pkg.AddPhoto(stored, false, source)) << FirstBox();
    ASSERT_TRUE(pkg.AddPhoto(stored, true, source)) << FirstBox();
    const std::unique_ptr<TPhotoData> missing = TPhotoData::CreateFor(patient, "999999", 77, GlobalLangManager.get());
    EXPECT_FALSE(pkg.AddPhoto(*missing, false, source));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(0u, boxes[0].find("Unexpected error loading image: v77\r\n\r\n")) << boxes[0];
    ASSERT_EQ(2u, pkg.Photos().size());

    const auto bytesOf = [](const TPhoto& Photo) {
        const auto* data = static_cast<const char*>(GlobalLock(Photo.ImageData()));
        std::string copy(data, size_t(Photo.ImageDataSize()));
        GlobalUnlock(Photo.ImageData());
        return copy;
    };
    // As stored: the same bytes and kind.
    EXPECT_EQ(PhotoFormatDib, pkg.Photos()[0]->ImageDataKind());
    EXPECT_EQ(storedBytes, bytesOf(*pkg.Photos()[0]));
    EXPECT_EQ(stored.ImageGuid, pkg.Photos()[0]->PhotoData().ImageGuid);
    // Re-encoded for mailing (the e-mail compression mode is JPEG by default): djpeg reads the
    // bitmap's size.
    EXPECT_EQ(PhotoFormatJpeg, pkg.Photos()[1]->ImageDataKind());
    const orbenta::testing::TPnm picture = Djpeg(bytesOf(*pkg.Photos()[1]));
    EXPECT_EQ(40, picture.Width);
    EXPECT_EQ(30, picture.Height);
}

// Two practices number their patients independently: the package's P-17 "Anna Berg" is taken as
// the stored P-17 only when names and birth date agree too (case and accents apart). Otherwise the
// user is asked: a new patient, choosing one, or nothing; the stored P-17 keeps what it had.
TEST_F(TransportImportTest, AutomaticChoiceTakesAStoredPatientOnlyWhenItIsThePackagesPerson)
{
    const struct {
        const char* Number;  // of the package's patient and the stored one
        const char* First;   // first and last name of the stored one
        const char* Last;
        std::optional<TModalResult> Answer;  // none: no question
        int StoredImages;                    // of the stored patient afterwards
        int Page;                            // where the wizard is then
    } cases[] = {
        {"P-11", "ANNA", "Bérg", std::nullopt, 3, 3},
        {"P-12", "Otto", "Zeller", mrCancel, 0, 1},
        {"P-13", "Otto", "Zeller", mrNo, 0, 2},
        {"P-14", "Otto", "Zeller", mrYes, 0, 3},
        {"P-15", "Anna", "Bergmann", mrCancel, 0, 1},
    };
    StartWindow();
    const int32_t known = AddKnownSenderClinic();
    std::vector<std::string> stored;
    for (const auto& c : cases) {
        ASSERT_TRUE(window->GotoDentist(known, false, true, false, false));
        TPatientData data;
        data.PatientSrcID = c.Number;
        data.FirstName = c.First;
        data.LastName = c.Last;
        ASSERT_TRUE(window->AddPatient(data, true, false, false, 0)) << FirstBox();
        stored.push_back(UnpadIdKey(window->CurrentPatient().PatientID));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.Number);
        ASSERT_TRUE(window->ClosePatient(false));
        const std::string path = WritePackage(0, c.Number);
        boxes.clear();
        answers.clear();
        if (c.Answer) answers = {*c.Answer};
        int page = -1;
        ASSERT_TRUE(ImportThroughFileCommand(path, [&](TImportObdWizardForm& wizard) {
            wizard.NextBtn->click();
            ASSERT_TRUE(wizard.InsertOptionsFrame->AutoCreatePatBtn->isChecked());
            wizard.NextBtn->click();
            page = wizard.Page();
            if (page == 3) wizard.NextBtn->click();
        }));
        EXPECT_EQ(c.Page, page);
        if (c.Answer) {
            ASSERT_EQ(1u, boxes.size());
            EXPECT_NE(std::string::npos, boxes[0].find(std::string(c.First) + " " + c.Last)) << boxes[0];
            EXPECT_NE(std::string::npos, boxes[0].find("Anna Berg")) << boxes[0];
        } else {
            EXPECT_TRUE(boxes.empty()) << FirstBox();
        }
    }
    // isql-fb: each stored patient keeps its name and has only the images taken for it; the one
    // new patient has a number of its own.
    std::string keys;
    for (const std::string& key : stored) keys += (keys.empty() ? "" : ", ") + key;
    std::vector<std::string> expected;
    for (const auto& c : cases)
        expected.push_back(std::string(c.Number) + "|" + c.First + "|" + c.Last + "|" + std::to_string(c.StoredImages));
    EXPECT_EQ(expected, Rows("select p.PATIENTLINK, p.FIRST_NAME, p.LAST_NAME, (select count(*) from IMAGE i where "
                             "i.PATIENTID = p.PATIENTID) from PATIENT p where p.PATIENTID in (" + keys + ") order by 1;"));
    const std::vector<std::string> created = fbtest::IsqlRows(
        DatabaseFile(), "select p.FIRST_NAME, p.LAST_NAME, left(p.PATIENTLINK, 2), (select count(*) from IMAGE i "
                        "where i.PATIENTID = p.PATIENTID) from PATIENT p where p.PATIENTID not in (" + keys + ");");
    ASSERT_EQ(1u, created.size());
    EXPECT_EQ("Anna|Berg|v", created[0].substr(0, 11));
    EXPECT_TRUE(created[0].ends_with("|3")) << created[0];
}

// The wizard holds the patient it works on: a practice program's openpat is refused meanwhile,
// and the images go to the patient that was open when it started.
TEST_F(TransportImportTest, APatientLinkWhileTheWizardRunsLeavesItsPatient)
{
    StartWindow();
    TPatientData data;
    data.PatientSrcID = "L-1";
    data.FirstName = "Otto";
    data.LastName = "Zeller";
    ASSERT_TRUE(window->AddPatient(data, true, false, false, 0)) << FirstBox();
    const std::string other = window->CurrentPatient().PatientID;
    data.PatientSrcID = "L-9";
    ASSERT_TRUE(window->AddPatient(data, true, false, false, 0)) << FirstBox();
    const std::string patient = window->CurrentPatient().PatientID;
    ASSERT_TRUE(ImportThroughFileCommand(WritePackage(), [&](TImportObdWizardForm& wizard) {
        int32_t result = 0;
        std::string answer;
        EXPECT_FALSE(window->ExecuteLinkCommand("%OBCMD%=openpat|100~L-1", true, result, answer));
        EXPECT_EQ("The open patient is in use", answer);
        wizard.NextBtn->click();
        EXPECT_FALSE(window->ExecuteLinkCommand("%OBCMD%=openpat|100~L-1", true, result, answer));
        wizard.InsertOptionsFrame->CurrentPatientPatBtn->click();
        wizard.NextBtn->click();
        ASSERT_EQ(3, wizard.Page()) << FirstBox();
        wizard.NextBtn->click();
    }));
    EXPECT_EQ(patient, window->CurrentPatient().PatientID);
    EXPECT_EQ(std::vector<std::string>{"3"}, Rows("select count(*) from IMAGE where PATIENTID = " + UnpadIdKey(patient) + ";"));
    EXPECT_EQ(std::vector<std::string>{"0"},
              fbtest::IsqlRows(DatabaseFile(), "select count(*) from IMAGE where PATIENTID = " + UnpadIdKey(other) + ";"));
}

}  // namespace
}  // namespace orbenta::window_flow_test
