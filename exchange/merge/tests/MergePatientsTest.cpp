// The merge of patients on the real embedded database, judged by isql-fb, and on real folders.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "exchange/merge/FdbMergePatientsManager.h"
#include "exchange/merge/MergeErrors.h"
#include "exchange/merge/MergePatientFolders.h"
#include "exchange/merge/MergePatientsProgressForm.h"
#include "exchange/merge/tests/MergeTestSupport.h"
#include "foundation/system/LockFiles.h"
#include "foundation/util/RecordKeys.h"

namespace orbenta::mergetest {

namespace {

// Turns the outcome of Action into one number: 0 when it returns, the code carried by a merge
// exception, -1 for another standard exception. Message keeps its old value when nothing was
// thrown, so a test that reads it should also check the code.
int32_t MergeErrorCode(const std::function<void()>& Action, std::string* Message = nullptr)
{
    try {
        Action();
    } catch (const EMergePatientsException& e) {
        if (Message) *Message = e.Message;
        return e.ErrorCode;
    } catch (const std::exception& e) {
        if (Message) *Message = e.what();
        return -1;
    }
    return 0;
}

}  // namespace

TEST_F(MergeTest, MergesTwoPatientsWithTheirImagesFoldersAndRecordings)
{
    // Two patients with ten images each give 20 rows of "guid|count". The same list after the
    // merge shows that no GUID was lost, doubled or replaced while the images changed patient.
    const std::vector<std::string> guidsBefore = GuidCounts();
    ASSERT_EQ(20u, guidsBefore.size());
    std::string key;
    std::vector<uint8_t> states;
    {
        // The inner scope destroys the merge object before the checks, so what follows is read
        // from the database, the folders and the stored settings and not from the object. The list
        // of states is declared outside because the handler writes to it.
        auto merge = NewMerge();
        merge->OnStateChange = [&](uint8_t, uint8_t New) { states.push_back(New); };
        merge->MergePatients(clinic, "D9", key, {"A1", "B2"});
    }
    EXPECT_FALSE(key.empty());
    // The destination is a copy of the first source's record; the sources are gone.
    EXPECT_EQ((std::vector<std::string>{"D9|Ann|20"}), PatientsAndImageCounts());
    EXPECT_EQ(guidsBefore, GuidCounts()) << "every image once, none lost";
    // The notes sort as text, so Ann's "image 1" is followed by Ben's "image 100". Three rows are
    // therefore enough to see images of both sources.
    EXPECT_EQ((std::vector<std::string>{"image 0", "image 1", "image 100"}),
              Isql("select cast(NOTES as varchar(20)) from IMAGE where IMAGEDELETED is not true order by 1 rows 3;"));
    // Hidden files went with the locked folder; the CT recording moved under a new name.
    std::set<std::string> files = Files();
    // The merge chooses the new name of the recording's folder, so the test finds the file by its
    // prefix and checks its end and content. It is then taken out of the set, which leaves names
    // that can be compared exactly.
    std::string recording;
    for (const std::string& file : files)
        if (file.starts_with("D9/CTREC/")) recording = file;
    EXPECT_TRUE(recording.ends_with("/data.dcm=ann ct")) << recording;
    files.erase(recording);
    // Both sources own an a.jpg. Ann is merged first and keeps the name, Ben's becomes a_1.jpg.
    // The two "sub" folders are joined into one, since their files do not clash.
    EXPECT_EQ((std::set<std::string>{"D9/a.jpg=ann a", "D9/a_1.jpg=ben a", "D9/notes.txt=ann notes",
                                     "D9/sub/x.txt=ann x", "D9/sub/y.txt=ben y"}),
              files);
    EXPECT_EQ(1, ct->Moves);
    // MergePatients goes through locking and execution in one call: 3 is the state that
    // LockPatients alone leaves stored and 10 the one that ExecuteMerge alone leaves. The final 0
    // makes the stored state idle again.
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 10, 0}), states);
    // The default of -1 differs from the expected 0, so a value that was never written fails the
    // check too.
    EXPECT_EQ(0, StoredState()->ReadInteger("mergepat", "State", -1));
    EXPECT_EQ(0, StoredState()->ReadInteger("DbMergeLocks", "LockCount", -1));
    EXPECT_FALSE(fs::exists(locks / MergeJournalFileName));
    EXPECT_FALSE(fs::exists(locks / MergeLockFileName));
}

// The folders move by the patients' own keys: a practice ID that is another patient's key (Cleo's
// ID is Ben's key) names that patient's folder no longer, and Ben's files stay where they are.
TEST_F(MergeTest, APracticeIdEqualToAnotherPatientsKeyLeavesThatPatientsFolderAlone)
{
    // Ben's key without its padding becomes Cleo's practice ID. Cleo's own folder is still named
    // by her own key, and the assertion below makes sure that the two folders differ before the
    // merge is judged.
    const std::string cleoId = UnpadIdKey(ben);
    AddPatient(clinic, "Cleo", "Cole", cleoId);
    WriteMergeTestFile(Folder(cleoId) / "c.txt", "cleo c");
    ASSERT_NE(Folder("B2"), Folder(cleoId));
    std::string key;
    NewMerge()->MergePatients(clinic, "D9", key, {cleoId});
    std::set<std::string> expected = UnmergedFiles;
    expected.insert("D9/c.txt=cleo c");
    EXPECT_EQ(expected, Files());
    // Cleo has no images, so the destination shows her first name with a count of 0, while Ann and
    // Ben keep ten each.
    EXPECT_EQ((std::vector<std::string>{"A1|Ann|10", "B2|Ben|10", "D9|Cleo|0"}), PatientsAndImageCounts());
}

TEST_F(MergeTest, AnExistingDestinationKeepsItsRecordAndGetsTheImages)
{
    // With D9 already in the database no source record is copied: the name stays Dora, and her
    // count goes from 0 to Ben's 10.
    AddPatient(clinic, "Dora", "Dunn", "D9");
    std::string key;
    NewMerge()->MergePatients(clinic, "D9", key, {"B2"});
    EXPECT_EQ((std::vector<std::string>{"A1|Ann|10", "D9|Dora|10"}), PatientsAndImageCounts());
}

TEST_F(MergeTest, LockAndUnlockInSeparateRunsRestoreKeysAndFolders)
{
    // "NOBODY" belongs to no patient. The lock still succeeds and counts the two folders it really
    // locked.
    NewMerge()->LockPatients(clinic, {"A1", "B2", "NOBODY"});
    // A lock shows in two places: the practice ID in the database gets a "~" at its end, and the
    // folder gets the "_merge" suffix. Unlocking has to take back both.
    EXPECT_EQ((std::vector<std::string>{"A1~|Ann|10", "B2~|Ben|10"}), PatientsAndImageCounts());
    EXPECT_TRUE(fs::is_directory(Folder("A1_merge")));
    EXPECT_FALSE(fs::exists(Folder("A1")));
    EXPECT_EQ(3, StoredState()->ReadInteger("mergepat", "State", -1));
    EXPECT_EQ(2, StoredState()->ReadInteger("FdbMergeLocks", "LockCount", -1));
    // A locked folder is known by the patient's folder name, its database key.
    EXPECT_EQ(UnpadIdKey(ann), StoredState()->ReadString("FdbMergeLocks", "Id_0", ""));

    std::string message;
    // The second call comes from a new object, so the refusal must rest on what the first run
    // stored and not on anything held in memory.
    EXPECT_EQ(mpeBusy, MergeErrorCode([&] { NewMerge()->LockPatients(clinic, {"A1"}); }, &message));
    EXPECT_EQ("Already busy locking/merging patients", message);

    // Unlocking takes no clinic and no IDs. The new object has to learn from the stored locks
    // which records and folders to restore.
    NewMerge()->UnlockPatients();
    EXPECT_EQ(UnmergedPatients, PatientsAndImageCounts());
    EXPECT_EQ(UnmergedFiles, Files());
    EXPECT_EQ(0, StoredState()->ReadInteger("mergepat", "State", -1));
}

TEST_F(MergeTest, ALockTakenInOneRunIsExecutedInAnother)
{
    NewMerge()->LockPatients(clinic, {"A1", "B2"});
    // Only the destination is passed here; the clinic and the sources come from the lock that the
    // other object stored.
    NewMerge()->ExecuteMerge("D9");
    EXPECT_EQ((std::vector<std::string>{"D9|Ann|20"}), PatientsAndImageCounts());
    // ExecuteMerge on its own ends in 10, unlike MergePatients, which ends in 0. The next merge
    // below shows that 10 does not count as busy.
    EXPECT_EQ(10, StoredState()->ReadInteger("mergepat", "State", -1));
    // A merged state takes the next lock.
    std::string key;
    NewMerge()->MergePatients(clinic, "E5", key, {"D9"});
    EXPECT_EQ((std::vector<std::string>{"E5|Ann|20"}), PatientsAndImageCounts());
}

TEST_F(MergeTest, RefusalsNameTheirCode)
{
    struct TCase {
        const char* Name;
        std::function<void(TMergePatientsPersistent&)> Run;
        int32_t Code;
        const char* Message;
    };
    std::string key;
    const TCase cases[] = {
        {"execute without lock", [](auto& m) { m.ExecuteMerge("D9"); }, mpeNotLocked, "Patients must be locked before merging"},
        {"no source", [&](auto& m) { m.MergePatients(1, "D9", key, {}); }, mpeNoSource,
         "At least one source patient ID has to be passed"},
        {"no destination", [&](auto& m) { m.MergePatients(1, "", key, {"A1"}); }, mpeNoDestination,
         "Destination patient ID cannot be empty"},
        {"lock without source", [](auto& m) { m.LockPatients(1, {}); }, mpeNoSource,
         "At least one source patient ID has to be passed"},
    };
    // Each case gets a new merge object, so nothing held in one object reaches the next case. The
    // patients and files are compared once after the loop, where a change left by any of the cases
    // would show.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string message;
        EXPECT_EQ(c.Code, MergeErrorCode([&] { c.Run(*NewMerge()); }, &message));
        EXPECT_EQ(c.Message, message);
    }
    EXPECT_EQ(UnmergedPatients, PatientsAndImageCounts());
    EXPECT_EQ(UnmergedFiles, Files());
}

TEST_F(MergeTest, HostileIdsAreRefusedBeforeAnythingChanges)
{
    // This empty folder does not disturb the comparison at the end, because Files() lists regular
    // files and no directories.
    fs::create_directories(fdb / "1" / "outside");
    // The IDs cover the parent and the current folder, both kinds of slash, a control character,
    // an absolute path and blanks alone. The control character's literal is split because "\x01b"
    // would be read as one longer hex escape, 'b' being a hex digit.
    const std::vector<std::string> hostile = {"..", "a/b", ".", "..\\x", std::string("a\x01") + "b", "/etc", "  "};
    for (const std::string& id : hostile) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(IsValidMergePatientId(id));
        std::string key, message;
        EXPECT_EQ(-1, MergeErrorCode([&] { NewMerge()->MergePatients(clinic, id, key, {"A1"}); }, &message));
        EXPECT_EQ("Invalid patient ID for a merge: '" + id + "'", message);
        // Here the bad ID follows a good one. B2 must not be locked or moved before the whole list
        // has been checked, which the unchanged patients and files confirm at the end.
        EXPECT_EQ(-1, MergeErrorCode([&] { NewMerge()->MergePatients(clinic, "D9", key, {"B2", id}); }));
    }
    std::string key;
    // An empty ID inside the list is refused as well; it is a different case from an empty list,
    // which has a code of its own.
    EXPECT_EQ(-1, MergeErrorCode([&] { NewMerge()->MergePatients(clinic, "D9", key, {""}); }));
    EXPECT_EQ(UnmergedPatients, PatientsAndImageCounts());
    EXPECT_EQ(UnmergedFiles, Files());
    // The default is 0 here, since a refusal this early may leave no stored state at all, and that
    // counts as idle.
    EXPECT_EQ(0, StoredState()->ReadInteger("mergepat", "State", 0));
}

TEST_F(MergeTest, APatientFolderThatLinksOutOfTheClinicIsRefused)
{
    // The target lies beside the file database, so the link named L7 leads out of the clinic's
    // folder. No patient has the ID L7, and Folder() therefore takes the name as it stands.
    fs::create_directories(files.Path() / "elsewhere");
    fs::create_directory_symlink(files.Path() / "elsewhere", Folder("L7"));
    EXPECT_THROW(MergePatientFolder(fdb.string(), 1, "L7"), Exception);
    // The folder the program keeps the patient's files in.
    EXPECT_EQ(Folder("A1").string(), MergePatientFolder(fdb.string(), 1, UnpadIdKey(ann)));
    EXPECT_EQ(PatientFolderOf(fdb.string(), 1, "17"), MergePatientFolder(fdb.string(), 1, "17"));
}

TEST_F(MergeTest, ClashingNamesGetNumbersAddedToTheNameBefore)
{
    // Dora's folder already holds a.jpg and a_1.jpg, so Ann's a.jpg fails twice before it finds a
    // free name.
    AddPatient(clinic, "Dora", "Dunn", "D9");
    WriteMergeTestFile(Folder("D9") / "a.jpg", "dest a");
    WriteMergeTestFile(Folder("D9") / "a_1.jpg", "dest a1");
    std::string key;
    NewMerge()->MergePatients(clinic, "D9", key, {"A1"});
    const std::set<std::string> merged = Files();
    EXPECT_TRUE(merged.count("D9/a.jpg=dest a") && merged.count("D9/a_1.jpg=dest a1"));
    // Each number is added to the name tried last, not to the first one: a.jpg is taken, a_1.jpg
    // is taken, a_1_2.jpg is free.
    EXPECT_TRUE(merged.count("D9/a_1_2.jpg=ann a"));

    WriteMergeTestFile(files.Path() / "names" / "a.jpg", "");
    WriteMergeTestFile(files.Path() / "names" / "a_1.jpg", "");
    WriteMergeTestFile(files.Path() / "names" / "a_1_2.jpg", "");
    WriteMergeTestFile(files.Path() / "names" / "noext", "");
    const struct {
        const char* Name;
        const char* Free;
    } cases[] = {{"a.jpg", "a_1_2_3.jpg"}, {"b.jpg", "b.jpg"}, {"noext", "noext_1"}, {"a_1.jpg", "a_1_1.jpg"}};
    // With a_1_2.jpg taken too, a.jpg goes one step further to a_1_2_3.jpg. The count begins at 1
    // for whatever name is passed, so a_1.jpg gives a_1_1.jpg. A free name comes back unchanged,
    // and without an extension the number stands at the end.
    for (const auto& c : cases) EXPECT_EQ(c.Free, FreeMergeFileName((files.Path() / "names").string(), c.Name)) << c.Name;
}

TEST_F(MergeTest, ASecondWorkstationIsToldWhoIsMerging)
{
    // The locker takes the same lock file in the same shared folder under another owner's name, as
    // a merge on a second machine would.
    TFileLocker other;
    other.FolderSetting = locks.string();
    other.OwnerOverride = "Workstation-2";
    ASSERT_TRUE(other.Init(MergeLockFileName, "merge patients"));
    ASSERT_TRUE(other.Lock());
    std::string key, message;
    EXPECT_EQ(mpeBusy, MergeErrorCode([&] { NewMerge()->MergePatients(clinic, "D9", key, {"A1"}); }, &message));
    // The code is the same as for a lock of one's own, but the text differs and names the owner of
    // the lock file.
    EXPECT_EQ("Another user is already busy locking/merging patients (Workstation-2)", message);
    EXPECT_EQ(UnmergedPatients, PatientsAndImageCounts());
    other.Unlock();
    // The same call succeeds once the other lock is gone, so the refusal left nothing behind that
    // blocks a later merge.
    NewMerge()->MergePatients(clinic, "D9", key, {"A1"});
    EXPECT_EQ((std::vector<std::string>{"B2|Ben|10", "D9|Ann|10"}), PatientsAndImageCounts());
}

// Cancel at a step of the execution undoes inserted images, the created destination, the CT moves
// and the folder moves, and gives every source its key and folder back.
TEST_F(MergeTest, CancelUndoesEverythingTheMergeDid)
{
    const std::vector<std::string> guidsBefore = GuidCounts();
    // The steps cancel while the first source is copied, while the second is copied with all of
    // Ann's images already inserted, and while the folders are merged. The last text is wrapped in
    // std::string so that the list has one element type.
    for (const std::string& step : {"Copying image 4 of 10 of patient '" + UnpadIdKey(ann) + "'",
                                    "Copying image 3 of 10 of patient '" + UnpadIdKey(ben) + "'",
                                    std::string("Merging folder '")}) {
        SCOPED_TRACE(step);
        auto merge = NewMerge();
        TMergePatientsPersistent* m = merge.get();
        // Abort is called from within the progress callback, so it arrives while MergePatients is
        // still running.
        merge->OnProgress = [&](const std::string& Message) {
            if (Message.find(step) != std::string::npos) m->Abort();
        };
        std::string key, message;
        EXPECT_EQ(mpeAborted, MergeErrorCode([&] { merge->MergePatients(clinic, "D9", key, {"A1", "B2"}); }, &message));
        EXPECT_EQ("Aborted", message);
        // The destination's key is handed out by a finished merge; after a cancel it stays empty,
        // because the created record is gone again.
        EXPECT_TRUE(key.empty());
        EXPECT_EQ(msIdle, merge->State());
        EXPECT_EQ(UnmergedPatients, PatientsAndImageCounts());
        EXPECT_EQ(guidsBefore, GuidCounts());
        EXPECT_EQ(UnmergedFiles, Files());
        EXPECT_FALSE(fs::exists(Folder("D9")));
        EXPECT_FALSE(fs::exists(locks / MergeJournalFileName));
    }
    // The driver belongs to the fixture and counts across all three cases. The first two cancel
    // before the recording moves, so the 2 is one move there and one back.
    EXPECT_EQ(2, ct->Moves) << "the recording moved and moved back in the last case";
}

TEST_F(MergeTest, ASourceThatCannotBeDeletedIsAPartialFailure)
{
    // The database refuses to delete the locked Ben.
    controller->SetActive(false);
    // The trigger looks for the locked form "B2~", so it refuses the delete at the end of the
    // merge. "set term" lets the semicolons stand inside the trigger's body, and an empty answer
    // from isql means that the script ran without an error.
    EXPECT_EQ("", fbtest::IsqlExecute(db.Path(), "create exception KEEP_BEN 'Ben stays';\n"
                                                 "set term ^;\n"
                                                 "create trigger KEEP_BEN for PATIENT before delete as begin\n"
                                                 "  if (old.PATIENTLINK = 'B2~') then exception KEEP_BEN;\n"
                                                 "end^\n"
                                                 "set term ;^\n"));
    controller->SetConnected(true);
    std::string key, message;
    EXPECT_EQ(-1, MergeErrorCode([&] { NewMerge()->MergePatients(clinic, "D9", key, {"A1", "B2"}); }, &message));
    EXPECT_EQ("The patients were merged, but these sources could not be deleted: B2", message);
    // Ben keeps his ten images although the destination already has all 20: a source is deleted
    // only after its images have been copied, so a refused delete loses nothing.
    EXPECT_EQ((std::vector<std::string>{"B2~|Ben|10", "D9|Ann|20"}), PatientsAndImageCounts());
    // One lock is left in the database and none on the folders. The leftover lock then refuses the
    // next lock, even for D9, which was not a source.
    EXPECT_EQ(1, StoredState()->ReadInteger("DbMergeLocks", "LockCount", -1));
    EXPECT_EQ(0, StoredState()->ReadInteger("FdbMergeLocks", "LockCount", -1));
    std::string refused;
    EXPECT_EQ(-1, MergeErrorCode([&] { NewMerge()->LockPatients(clinic, {"D9"}); }, &refused));
    EXPECT_EQ("Cannot lock patients in DB, because there are still locked patients", refused);
}

TEST(MergePatientsProgressForm, CancelIsOnlyOfferedWithAHandlerAndSeenWhileTheMergeRuns)
{
    testing::TestApp();
    // The title is compared as English text, so the language must be set before the form is
    // created.
    testing_support::ActivateEnglishGlobTexts();
    TMergePatientsProgressForm form(nullptr);
    EXPECT_EQ("Merge patients", form.windowTitle().toStdString());
    EXPECT_FALSE(form.CancelButton->isEnabled());
    int cancels = 0;
    form.SetOnCancel([&] { ++cancels; });
    EXPECT_TRUE(form.CancelButton->isEnabled());
    form.show();
    form.ShowProgress("first", false);
    EXPECT_EQ("first", form.InfoLabel->text().toStdString());
    // A text that is not forced and comes right after another is dropped, so many quick progress
    // messages do not slow the merge down with repainting.
    form.ShowProgress("too soon", false);
    EXPECT_EQ("first", form.InfoLabel->text().toStdString());
    // A click queued while the merge works arrives with the next text shown.
    QMetaObject::invokeMethod(form.CancelButton, "click", Qt::QueuedConnection);
    // Showing a text lets waiting events run, which is how the queued click reaches the handler
    // although the caller never returns to the event loop.
    form.ShowProgress("forced", true);
    EXPECT_EQ("forced", form.InfoLabel->text().toStdString());
    EXPECT_EQ(1, cancels);
    // An empty handler takes the offer back: the button is disabled again.
    form.SetOnCancel({});
    EXPECT_FALSE(form.CancelButton->isEnabled());
}

}  // namespace orbenta::mergetest
