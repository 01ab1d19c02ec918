// The e-mail and export selection from the real main window on an X server: its e-mail button
// opens it; the clinic menu offers the other clinics that have addresses; link commands are
// refused while it sends; the images prepared for a drag or the clipboard are real JPEG files
// (judged by djpeg) under stable names that go when the window closes, and another X program
// pastes them; the hand-over to the outside communication program empties and fills only the
// patient's own document folder.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/images/NewImageStore.h"
#include "app/mainwindow/StatusPages.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "platform/ui/tests/CutTexts.h"
#include "exchange/export/EPrepSelectionForm.h"
#include "exchange/export/ExternalComProgramsCfg.h"
#include "exchange/export/tests/ExquiseStandIn.h"
#include "exchange/mail/EmailAddressBook.h"
#include "exchange/mail/EmailOptions.h"
#include "exchange/mail/PhotoTransport.h"
#include "foundation/util/SystemFolders.h"
#include "imaging/dib/DibHelpers.h"
#include "links/tests/programs/ProgramRecord.h"
#include "model/fields/PocketIndex.h"
#include "model/storage_api/DbRecordConnections.h"
#include "viewer/status/O3StatView.h"
#include "viewer/status/StatusView.h"

namespace orbenta::window_flow_test {
namespace {

// Drives the selection form as a child of the running main window: a test stores its clinics,
// address book or options, opens the form from the e-mail button and triggers the actions of its
// menus. Menu items are addressed by index, so their order is part of what the tests rely on.
// Results are read where a user or another program would find them: in message boxes, in files on
// disk, on the clipboard and in the arguments of a started program. The form is destroyed some
// time after it closes, so tests that close it hold it in a QPointer and process events until that
// is null.
class EPrepSelectionTest : public PatientFlowsTest {
protected:
    void SetUp() override
    {
        PatientFlowsTest::SetUp();
        // The window already runs when a test body begins, so whatever a test stores has to take
        // effect without a restart.
        StartWindow();
    }
    // Patient 7 with two imported images.
    void OpenPatientWithImages()
    {
        // One 40 x 30 bitmap is imported twice and yields two images with IDs of their own, which
        // the tests tell apart by ImageId.
        OpenNewPatient("7");
        const std::string bitmap = MakeBitmap(temp.PathOf("gray.bmp"));
        Import(bitmap);
        Import(bitmap);
    }
    // Null until the form has been opened, and again once it is destroyed.
    TEPrepSelectionForm* Form() const { return window->findChild<TEPrepSelectionForm*>("EPrepSelectionForm"); }
    // The window opened from the e-mail button with the patient's images added.
    TEPrepSelectionForm& OpenForm()
    {
        Item("EmailBtn")->trigger();
        TEPrepSelectionForm* form = Form();
        // ASSERT needs a function returning void, so this one, which returns the form, uses
        // EXPECT.
        EXPECT_NE(nullptr, form);
        EXPECT_TRUE(form->isVisible());
        form->findChild<QToolButton*>("AddAllBtn")->click();
        // The second click has to add nothing: two entries are expected, not four.
        form->findChild<QToolButton*>("AddAllBtn")->click();
        EXPECT_EQ(2u, form->Photos().size()) << "an image is listed once";
        // The address book is read once the window shows.
        EXPECT_TRUE(ProcessEventsUntil([&] { return form->AddressBook() != nullptr; }, std::chrono::seconds(10)));
        return *form;
    }
    // Writes the clinic straight through the database connection, without any dialog. Email may
    // hold several addresses separated by semicolons, and an empty one is accepted too.
    int32_t AddClinic(const std::string& Name, const std::string& Email)
    {
        auto insert = window->Controller()->GetInterface<IO3DbInsertConnection>();
        TDbClinic clinic;
        clinic.Data()->ClinicName = Name;
        clinic.Data()->Email = Email;
        int32_t id = 0;
        insert->InsertClinic(clinic, true, id);
        return id;
    }
    // Takes the items as the menu holds them, hidden ones included, with "----" for a separator.
    static std::vector<std::string> Captions(QMenu& Menu)
    {
        std::vector<std::string> captions;
        for (const QAction* item : Menu.actions())
            captions.push_back(item->isSeparator() ? "----" : item->text().toStdString());
        return captions;
    }
    // The items a user sees.
    static std::vector<std::string> ShownCaptions(QMenu& Menu)
    {
        // Hidden items are skipped, so a position in this list need not be the item's index in
        // Menu.actions().
        std::vector<std::string> captions;
        for (const QAction* item : Menu.actions())
            if (item->isVisible()) captions.push_back(item->isSeparator() ? "----" : item->text().toStdString());
        return captions;
    }
    static std::vector<std::string> LocalFiles(const QMimeData& Data)
    {
        std::vector<std::string> files;
        // toLocalFile() gives an empty string for a URL that is no local file; such an entry stays
        // in the list and fails the later checks.
        for (const QUrl& url : Data.urls()) files.push_back(url.toLocalFile().toStdString());
        return files;
    }
    // Each file decodes with djpeg to the imported image's size; Stamped: with the patient stamp's
    // band below it.
    void ExpectJpegImages(const std::vector<std::string>& Files, bool Stamped)
    {
        // An empty list passes, so callers check the number or names of the files themselves.
        for (const std::string& file : Files) {
            ASSERT_TRUE(fs::exists(file)) << file;
            const orbenta::testing::TPnm decoded = Djpeg(testing_support::ReadWholeFile(file));
            EXPECT_EQ(40, decoded.Width) << file;
            // The band adds rows below the 30 of the image and leaves the width at 40. Its own
            // height is not fixed here, so any height above 30 will do.
            if (Stamped) {
                EXPECT_GT(decoded.Height, 30) << file;
            } else {
                EXPECT_EQ(30, decoded.Height) << file;
            }
        }
    }
    static QAction* MenuItem(TEPrepSelectionForm& Form, const char* Menu, int Index)
    {
        // The index counts separators and hidden items as well.
        return Form.findChild<QMenu*>(Menu)->actions().at(Index);
    }
};

// A first opening, with no place stored, shows every part of the window at its size in the middle
// of the screen, no text cut.
TEST_F(EPrepSelectionTest, TheWindowFirstOpensAtItsPartsSizeInTheMiddleOfTheScreen)
{
    OpenPatientWithImages();
    TEPrepSelectionForm& form = OpenForm();
    // Lets pending show and layout events through before the geometry is measured.
    QApplication::processEvents();
    EXPECT_GE(form.width(), form.sizeHint().width());
    EXPECT_GE(form.height(), form.sizeHint().height());
    const QRect screen = form.screen()->availableGeometry();
    // The Manhattan length adds both offsets: 25 pixels across and 15 down still pass, 25 and 20
    // do not. The frame is measured with its borders, against the screen area that panels leave
    // free.
    EXPECT_LE((form.frameGeometry().center() - screen.center()).manhattanLength(), 40)
        << form.frameGeometry().x() << "," << form.frameGeometry().y();
    // Compared with an empty list rather than counted, so a failure prints the texts that are cut.
    EXPECT_EQ(std::vector<std::string>{}, orbenta::testing::CutTexts(form));
}

TEST_F(EPrepSelectionTest, TheClinicMenuOffersOtherClinicsWithAddressesInGroupsOfThree)
{
    // With an address of its own, the current clinic can be missing from the menu just for being
    // the current one, not for lack of an address.
    window->CurrentClinic().Email = "own@example.org";
    // Two addresses in one field must give two groups under a single clinic heading.
    AddClinic("Praxis Nord", "a@example.org;b@example.org");
    AddClinic("Without address", "");
    OpenPatientWithImages();
    TEPrepSelectionForm& form = OpenForm();
    form.SendToClinicMenuPopup();
    const std::string single = "Attach to e-mail...\tSingle files (original) - ";
    const std::string processed = "Attach to e-mail...\tSingle files (processed) - ";
    const std::string package = "Attach to e-mail...\tOrbenta format - ";
    // Index 0 is the heading, 1 to 3 serve the first address, 4 is the separator and 5 to 7 serve
    // the second.
    EXPECT_EQ((std::vector<std::string>{"- Praxis Nord -", single + "a@example.org", processed + "a@example.org",
                                        package + "a@example.org", "----", single + "b@example.org",
                                        processed + "b@example.org", package + "b@example.org"}),
              Captions(*form.SendToClinicMenu()));
    // The heading is an action like the others and has to be disabled so that it cannot be chosen.
    EXPECT_FALSE(form.SendToClinicMenu()->actions().front()->isEnabled());
    // The status tip carries clinic and address joined by "|"; item 7 is the package for the
    // second address.
    EXPECT_EQ("Praxis Nord|b@example.org", form.SendToClinicMenu()->actions().at(7)->statusTip().toStdString());
    // Opened again, the menu holds the same and no more.
    form.SendToClinicMenuPopup();
    EXPECT_EQ(8u, Captions(*form.SendToClinicMenu()).size());
}

// The referral items (the fixed one and the book's referral recipients) are offered only while
// the installation lists the link program; the fixed one then hands the listed images over to it.
TEST_F(EPrepSelectionTest, TheSendMenuOffersTheFormatsTheBooksRecipientsAndCTaktOnlyWhenListed)
{
    {
        // This book is a separate object on the same database and is gone before the form opens
        // and loads its own.
        std::unique_ptr<TObEmailList> book = CreateEmailAddressBook(window->Controller(), false);
        ASSERT_TRUE(book->Load());
        // The kind of each entry decides the format named after it in the menu: processed files,
        // the secure package or the referral.
        book->AddEntry(std::make_unique<TEmailEntry>("Dr. Nord", "nord@example.org", ekSingleFilesDisplayed, "", 3));
        book->AddEntry(std::make_unique<TEmailEntry>("Labor Süd", "sued@example.org", ekTransportPgp, "key", 3));
        book->AddEntry(std::make_unique<TEmailEntry>("Kieferchirurgie", "kc@example.org", ekCtaktReferral, "", 3));
    }
    OpenPatientWithImages();
    TEPrepSelectionForm& form = OpenForm();
    const std::vector<std::string> formats{"Send to...\tSingle files (original)", "Send to...\tSingle files (processed)",
                                           "Send to...\tOrbenta format", "Send to...\tOrbenta format (secure)"};
    const std::vector<std::string> recipients{"Dr. Nord\t Single files (processed)",
                                              "Labor Süd\t Orbenta format (secure)"};
    // The popup call brings the menu up to date, so it has to come before the items are read.
    const auto offered = [&] {
        form.SendToMenuPopup();
        return ShownCaptions(*form.SendToMenu());
    };
    // The book's default entry ("@") is not offered; the direct method (the default) sends.
    for (int twice = 0; twice < 2; ++twice) {
        std::vector<std::string> expected = formats;
        expected.push_back("----");
        expected.insert(expected.end(), recipients.begin(), recipients.end());
        EXPECT_EQ(expected, offered());
    }

    const std::string record = temp.PathOf("ctakt.record");
    const testing_support::TScopedEnv recordEnv("OB_ARGV_RECORD", record);
    // From here on the link program is listed, with the argument recorder in its place. The form
    // stays open, so the next popup has to notice the change by itself.
    const testing_support::TScopedProgramList programs(temp.PathOf("etc"),
                                                       {{"C-takt", "\"" OB_ARGV_RECORDER "\" --referral"}});
    std::vector<std::string> expected = formats;
    // Comes right after the four formats, which makes it index 4, the item triggered below.
    expected.push_back("C-takt (no address)...\tSingle files (original)");
    expected.push_back("----");
    // The book keeps its entries in name order.
    expected.insert(expected.end(), {recipients[0], "Kieferchirurgie\t C-takt", recipients[1]});
    EXPECT_EQ(expected, offered());

    // The hand-over closes the form, after which the reference must not be used; the QPointer
    // turns null instead.
    QPointer<TEPrepSelectionForm> closing = &form;
    form.SendToMenu()->actions().at(4)->trigger();
    // The recorder is a process of its own, so its record appears some time after the trigger.
    const std::optional<testing_support::TProgramRecord> started = testing_support::WaitForProgramRecord(record);
    ASSERT_TRUE(started.has_value()) << FirstBox();
    // One argument comes from the program list's command line, then the path and three fixed ones.
    // The exact count also guards the indexes below.
    ASSERT_EQ(5u, started->Arguments.size());
    EXPECT_EQ("--referral", started->Arguments[0]);
    EXPECT_EQ((std::vector<std::string>{"version=2", "removefiles=2", "caller=\"Orbenta\""}),
              std::vector<std::string>(started->Arguments.begin() + 2, started->Arguments.end()));
    // path="<envelope>": the envelope carries both listed images.
    const std::string& pathArgument = started->Arguments[1];
    ASSERT_EQ(0u, pathArgument.find("path=\""));
    // Cuts off the six characters path=" in front and the quote at the end, hence size minus 7:
    // path="/t/e.xml" has 15 characters and leaves the 8 of /t/e.xml.
    const std::string envelope = pathArgument.substr(6, pathArgument.size() - 7);
    const std::string content = testing_support::ReadWholeFile(envelope);
    size_t images = 0;
    // Searching on from at + 1 steps past the match just counted, so the loop ends when no further
    // tag is found.
    for (size_t at = content.find("<Image>"); at != std::string::npos; at = content.find("<Image>", at + 1)) ++images;
    EXPECT_EQ(2u, images) << content.substr(0, 600);
    EXPECT_NE(std::string::npos, content.find("<PatientLastName>Berg</PatientLastName>"));
    EXPECT_TRUE(ProcessEventsUntil([&] { return closing.isNull(); }, std::chrono::seconds(10)))
        << "a referral handed over closes the window";
    // The recorder leaves the envelope in place, so the test removes it.
    fs::remove(envelope);
}

TEST_F(EPrepSelectionTest, ADirectSendWithoutRecipientAsksForTheAddress)
{
    OpenPatientWithImages();
    {
        // Stored before the form opens, in a scope of its own, so that just the saved options
        // count.
        TLocalEmailOptions options;
        options.EmailMode = emDirect;
        options.SaveToStorage();
    }
    TEPrepSelectionForm& form = OpenForm();
    QAction* original = form.SendToMenu()->actions().at(0);
    EXPECT_EQ("Send to...\tSingle files (original)", original->text().toStdString());
    // Each call triggers the command again, types the address into the dialog and closes it by OK
    // or Cancel. The result tells whether the dialog appeared at all.
    const auto answerWith = [&](const char* Address, bool Accept) {
        return WithModalForm<QDialog>([&] { original->trigger(); }, [&](QDialog& Dialog) {
            EXPECT_EQ("Enter email address", Dialog.windowTitle().toStdString());
            Dialog.findChild<QLineEdit*>()->setText(QString::fromUtf8(Address));
            if (Accept) {
                Dialog.accept();
            } else {
                Dialog.reject();
            }
        });
    };
    EXPECT_TRUE(answerWith("anna@example.org", false));
    // Two blanks count as no address, even with OK.
    EXPECT_TRUE(answerWith("  ", true));
    EXPECT_TRUE(boxes.empty()) << "cancelled or empty: nothing is sent";
    // Now the address is valid and the confirmation does appear; answering it with Cancel keeps
    // anything from being sent.
    answer = mrCancel;
    EXPECT_TRUE(answerWith("anna@example.org", true));
    ASSERT_EQ(1u, boxes.size());
    // With an address but no name, the address stands in both places of the text.
    EXPECT_EQ("Confirm sending '7: Anna Berg' with 2 images to\r\n'anna@example.org' <anna@example.org>", boxes[0]);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(EPrepSelectionTest, ToDiskWritesAPackageOfThePatientAndTheListedImagesAndCloses)
{
    OpenPatientWithImages();
    TEPrepSelectionForm& form = OpenForm();
    // Taken before the click, since the form may already be gone by the time it is looked at
    // again.
    QPointer<TEPrepSelectionForm> closing = &form;
    const std::string file = temp.PathOf("package.obd");
    // Queued before the click, which does not return while the file dialog is modal; the timer
    // runs in that dialog's event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ("Save Orbenta-package as", dialog->windowTitle().toStdString());
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(file));
        // QFileDialog declares accept() protected, while it is public in QDialog. The call is
        // virtual, so the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    form.findChild<QToolButton*>("ToDiskBtn")->click();
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    ASSERT_TRUE(ProcessEventsUntil([&] { return closing.isNull(); }, std::chrono::seconds(10)))
        << "a written package closes the window";
    // The package is read back by a new object, so the check rests on the file alone.
    TPhotoTransport read;
    ASSERT_TRUE(read.LoadFromFile(file));
    // Has to stop the test on failure, as front() below needs an element.
    ASSERT_EQ(1u, read.PatientPackages().size());
    const TPatientPkg& package = *read.PatientPackages().front();
    EXPECT_EQ("7", package.PatientData().PatientSrcID);
    EXPECT_EQ("Berg", package.PatientData().LastName);
    ASSERT_EQ(2u, package.Photos().size());
    // Added from the last listed image to the first.
    EXPECT_EQ(Photo(1)->ImageId, package.Photos()[0]->PhotoData().ImageId);
    EXPECT_EQ(Photo(0)->ImageId, package.Photos()[1]->PhotoData().ImageId);
}

TEST_F(EPrepSelectionTest, LinkCommandsAreRefusedWhileASendRuns)
{
    AddClinic("Praxis Nord", "nord@example.org");
    OpenPatientWithImages();
    {
        // Direct sending asks before it sends.
        TLocalEmailOptions options;
        options.EmailMode = emDirect;
        options.SaveToStorage();
    }
    TEPrepSelectionForm& form = OpenForm();
    form.SendToClinicMenuPopup();
    int32_t result = 0;
    std::string during;
    // Runs while the confirmation box is up, which is in the middle of a send. That makes it
    // possible to try a link command at that moment without a second thread.
    whileBoxShows = [&] {
        EXPECT_TRUE(window->LaterServices().IsSending());
        EXPECT_FALSE(window->ExecuteLinkCommand("%OBCMD%=getxrayinfo|40~Dentist", true, result, during));
    };
    // Cancel ends the send at the confirmation, so no mail leaves the test.
    answer = mrCancel;
    form.SendToClinicMenu()->actions().at(3)->trigger();  // the package to nord@example.org
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("<nord@example.org>")) << boxes[0];
    EXPECT_EQ("Orbenta is sending images", during);
    // The callback expects a running send and would fail at any later box, so it is taken out
    // first.
    whileBoxShows = {};
    // A cancelled send has to clear the sending state too, or link commands would stay refused.
    EXPECT_FALSE(window->LaterServices().IsSending());
    std::string after;
    window->ExecuteLinkCommand("%OBCMD%=getxrayinfo|40~Dentist", true, result, after);
    // Just the refusal is ruled out; what the command answers otherwise is not part of this test.
    EXPECT_NE("Orbenta is sending images", after);
    EXPECT_TRUE(form.isVisible()) << "a send that did not happen leaves the window open";
}

// With the X-ray status view shown, "Add all images" lists the image each position shows (of the
// positions that hold images); otherwise every image of the patient.
TEST_F(EPrepSelectionTest, WithTheStatusViewShownAddAllListsTheImageEachPositionShows)
{
    OpenNewPatient("7");
    // Half a day on top of the date gives noon on 4 March 2025, the same for all three images.
    const TDateTime day = EncodeDate(2025, 3, 4) + 0.5;
    for (const int32_t pocket : {302, 302, 448}) {  // two images in one position, one in another
        size_t size = 0;
        HGLOBAL dib = DibCreateGrayHandle(40, 30, 8, size);
        ASSERT_TRUE(InsertPhotoFromDib(window->ImageHost(), dib, 2, pocket, day, PocketIndexToPosition(pocket), ""))
            << (boxes.empty() ? "" : boxes.back());
    }
    Item("SvXraysItem")->trigger();
    TStatusView& view = window->StatusPages()->StatusView();
    // The IDs are read from the boxes themselves, so the test does not presume which of the two
    // images at position 302 is on show.
    const std::vector<std::string> shown = {view.Panel(TStatPanelId::XrMain).Box(0).CurrentPhoto()->ImageId,
                                            view.Panel(TStatPanelId::XrMain).Box(2).CurrentPhoto()->ImageId};
    Item("EmailBtn")->trigger();
    TEPrepSelectionForm* form = Form();
    ASSERT_NE(nullptr, form);
    auto listed = [&] {
        std::vector<std::string> ids;
        for (const auto& photo : form->Photos()) ids.push_back(photo->ImageId);
        // Sorted on both sides, because the order of the list is not what is tested here.
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    form->findChild<QToolButton*>("AddAllBtn")->click();
    std::vector<std::string> expected = shown;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, listed());

    // Leaves the status view, so the same button now takes in the image that was covered at its
    // position: 2 listed + 1 = 3.
    Item("SvCompareItem")->trigger();
    form->findChild<QToolButton*>("AddAllBtn")->click();
    EXPECT_EQ(3u, listed().size()) << "the third image is added, the listed ones are not again";
}

// The thumbnail list's "Send to" item opens the window with the list's selected image.
TEST_F(EPrepSelectionTest, TheThumbnailListsSendItemListsItsSelectedImage)
{
    OpenPatientWithImages();
    window->PhotoList()->SetItemIndex(1);
    // Noted before the command runs, to compare with the one image the form then lists out of the
    // patient's two.
    const std::string selected = window->PhotoList()->CurrentPhoto()->ImageId;
    QAction* send = Item("FlbSendToItem");
    ASSERT_NE(nullptr, send);
    EXPECT_TRUE(send->isEnabled());
    send->trigger();
    TEPrepSelectionForm* form = Form();
    ASSERT_NE(nullptr, form);
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(1u, form->Photos().size());
    EXPECT_EQ(selected, form->Photos().front()->ImageId);
}

TEST_F(EPrepSelectionTest, PreparedImagesAreJpegFilesForADragAndTheClipboardThatGoWithTheWindow)
{
    OpenPatientWithImages();
    TEPrepSelectionForm& form = OpenForm();
    // Item 0 prepares the original images. The panel from which they can be dragged shows once
    // they are ready.
    MenuItem(form, "DragImagesPopupMenu", 0)->trigger();
    ASSERT_TRUE(form.DragPanel()->isVisible());
    EXPECT_EQ("Click, hold and drag 2 original images from here", form.DragPanel()->text().toStdString());
    std::vector<std::string> dragged;
    // Receives the finished drag, so the test needs no drop target. The file names are copied out
    // here, while the drag object is at hand.
    form.ExecDrag = [&](QDrag& Drag) { dragged = LocalFiles(*Drag.mimeData()); };
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), form.DragPanel()->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.DragPanel(), &press);
    // Four times the distance at which Qt takes a movement for a drag: with a distance of 10 the
    // pointer goes from x = 5 to x = 45.
    const QPointF away(5 + 4 * QApplication::startDragDistance(), 5);
    // A move event has no button of its own, hence NoButton, but it reports the left one as still
    // held, which marks it as a drag.
    QMouseEvent move(QEvent::MouseMove, away, form.DragPanel()->mapToGlobal(away), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(form.DragPanel(), &move);
    ASSERT_EQ(2u, dragged.size());
    ExpectJpegImages(dragged, true);
    // The parent folder is compared exactly, so a file in a subfolder would fail as well.
    const std::string privateTemp = SystemFolderPath(TSystemFolder::Temp);
    for (const std::string& file : dragged) EXPECT_EQ(privateTemp, fs::path(file).parent_path().string()) << file;

    // Emptied so that the single box counted below is the one about the clipboard.
    boxes.clear();
    MenuItem(form, "CopyImagesToClipboardPopupMenu", 1)->trigger();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Copied 2 processed images to the clipboard", boxes[0]);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(nullptr, copied);
    const std::vector<std::string> files = LocalFiles(*copied);
    EXPECT_EQ(dragged, files) << "the same images keep their names";
    ExpectJpegImages(files, true);
    // Another program of the desktop pastes the same files.
    QProcess paste;
    paste.start(OB_XCLIP, {"-o", "-selection", "clipboard", "-t", "text/uri-list"});
    // Events have to be processed during the wait: this process owns the clipboard and answers
    // xclip's request from its event loop. A blocking wait would leave xclip without its data.
    ASSERT_TRUE(ProcessEventsUntil([&] { return paste.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
    EXPECT_EQ(0, paste.exitCode()) << paste.readAllStandardError().toStdString();
    std::vector<std::string> pasted;
    // Lines of a URI list end in CR LF. Splitting at LF leaves the CR, which trimmed() removes,
    // and the empty piece after the last line is skipped.
    for (const QByteArray& line : paste.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty()) pasted.push_back(QUrl(QString::fromUtf8(line.trimmed())).toLocalFile().toStdString());
    EXPECT_EQ(files, pasted);

    QPointer<TEPrepSelectionForm> closing = &form;
    form.close();
    // Waits for the form to be destroyed, not just hidden, before looking for the files.
    ASSERT_TRUE(ProcessEventsUntil([&] { return closing.isNull(); }, std::chrono::seconds(10)));
    for (const std::string& file : files) EXPECT_FALSE(fs::exists(file)) << file;
}

TEST_F(EPrepSelectionTest, TheHandOverEmptiesAndFillsOnlyThePatientsDocumentFolder)
{
    const std::string data = temp.PathOf("exquise data");
    // Patient ID 7 becomes the folder name 000007, filled with zeros to six digits.
    const std::string target = data + "/ExtDoc/000007/Orbenta";
    // Creates the target along with the subfolder. The subfolder and the file beside the target
    // must survive the hand-over, the old file in the target must not.
    fs::create_directories(target + "/kept folder");
    testing_support::WriteWholeFile(target + "/earlier.jpg", "old");
    testing_support::WriteWholeFile(data + "/ExtDoc/000007/beside.txt", "stays");
    {
        // Stored before the form opens, as the export button checked below is meant to be on offer
        // there.
        TLocalExternalComProgramsCfg cfg;
        cfg.ExtMailEnabled = true;
        cfg.DataFolder = data;
        cfg.SaveToStorage();
    }
    // Without the stamp the written files keep the image's own height, which the call with Stamped
    // false expects to be exactly 30.
    GdSettings->StampImagesEnabled = false;
    OpenPatientWithImages();
    TEPrepSelectionForm& form = OpenForm();
    // isHidden() asks about the button itself, whether or not the window around it is on screen.
    ASSERT_FALSE(form.findChild<QToolButton*>("ExportExquiseToolBtn")->isHidden());
    MenuItem(form, "SendToExquiseMenu", 1)->trigger();
    // The message is evaluated just on failure, when there is a box, so front() is not reached on
    // an empty list.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    std::vector<std::string> written;
    // Counts files alone, as the kept folder lies in the same place.
    for (const auto& entry : fs::directory_iterator(target))
        if (entry.is_regular_file()) written.push_back(entry.path().string());
    EXPECT_EQ(2u, written.size()) << "the earlier file is gone";
    ExpectJpegImages(written, false);
    EXPECT_TRUE(fs::is_directory(target + "/kept folder"));
    EXPECT_TRUE(fs::exists(data + "/ExtDoc/000007/beside.txt"));

    // Item 2 writes the ObData.dat package, which then serves as the witness that the refused
    // hand-over below empties nothing.
    MenuItem(form, "SendToExquiseMenu", 2)->trigger();
    EXPECT_TRUE(fs::file_size(target + "/ObData.dat") > 0);

    // An ID that would name another folder is refused before anything is emptied.
    window->CurrentPatient().PatientSrcID = "../../x";
    // Put after ExtDoc, "../../x" would climb out of the data folder and name a folder beside it.
    MenuItem(form, "SendToExquiseMenu", 0)->trigger();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ("The patient ID \"../../x\" cannot name a document folder", boxes.back());
    EXPECT_TRUE(fs::exists(target + "/ObData.dat"));
}

TEST_F(EPrepSelectionTest, WithoutAFolderSetTheHandOverGoesToTheFolderOfTheRunningProgram)
{
    const testing_support::TExquiseStandInTurn turn;
    {
        // DataFolder is left unset, so the target has to be found from the running program.
        TLocalExternalComProgramsCfg cfg;
        cfg.ExtMailEnabled = true;
        cfg.SaveToStorage();
    }
    OpenPatientWithImages();
    TEPrepSelectionForm& form = OpenForm();
    // With no such program running the command ends in a message.
    MenuItem(form, "SendToExquiseMenu", 0)->trigger();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Exquise is not started", boxes[0]);

    const std::string data = temp.PathOf("running exquise");
    fs::create_directories(data);
    testing_support::WriteWholeFile(data + "/NetUse.dat", "");
    // The shell opens NetUse.dat on descriptor 3 and holds it while it runs. That open file is
    // what ties the process to the data folder, which is not set anywhere else. The quotes are
    // needed for the blank in the path.
    const testing_support::TExquiseStandIn running(temp.Path().string(), "exec 3<'" + data + "/NetUse.dat'");
    MenuItem(form, "SendToExquiseMenu", 0)->trigger();
    // Still the one box from the first attempt, so the second one raised none.
    EXPECT_EQ(1u, boxes.size()) << boxes.back();
    const std::string target = data + "/ExtDoc/000007/Orbenta";
    ASSERT_TRUE(fs::is_directory(target));
    // Counts every entry of the new folder: the two images and nothing beside them.
    EXPECT_EQ(2, std::distance(fs::directory_iterator(target), fs::directory_iterator()));
}

}  // namespace
}  // namespace orbenta::window_flow_test
