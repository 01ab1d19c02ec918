// The Kodak CT image manager against a host that names a data folder: importing the SDK's volume
// folders into the store (the stitched one, or all in order), listing the store with the summed
// slice sizes, what stays when the host cannot take CT recordings or names no folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/interfaces/AppIntfForDriverPackages.h"
#include "foundation/tests/TestSupport.h"
#include "model/records/AcquisitionValues.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakCtImageMgr.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

namespace fs = std::filesystem;
using ObDrvAcqBase::testing::TRecordingLog;

// The host's table with its data-folder query answering Folder.
class TDataFolderHost : public THvxInterfacedObject, public IAppIntfForDriverPackagesEx {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        // A query for IID_Notify is answered with the extended host interface, looked up under
        // that interface's own IID; every other id goes through the ordinary lookup below.
        if (iid == IID_Notify) return QueryInterfaceOf<IAppIntfForDriverPackagesEx>(this, IAppIntfForDriverPackagesEx::IID, obj);
        return QueryInterfaceOf<IAppIntfForDriverPackages, IAppIntfForDriverPackagesEx>(this, iid, obj);
    }
    void PackageNotify(int32_t, IInterface*) override {}
    void GetAppInfo(TObAppInfo&) override {}
    // Hands out the one shared log, so whatever the manager writes there can be read back by the
    // fixture's Messages().
    void GetApplicationLog(IntfPtr<IApplicationLog>& Out) override { Out = Log; }
    void GetProgressIndicator(IntfPtr<IProgressIndicator>& Out) override { Out.reset(); }
    uint32_t GetLanguageLcid() override { return 0x0409; }
    void GetHintIndicator(IntfPtr<IHintIndicator>& Out) override { Out.reset(); }
    // Each call makes a new value set of the given name, and SetCommonValues drops what it gets,
    // so no settings carry over from one call to the next.
    void GetCommonValues(const std::string& Name, IntfPtr<IPersistentValues>& Values) override
    {
        Values = TPersistentValues::Create(Name);
    }
    void SetCommonValues(const std::string&, IPersistentValues*) override {}
    void GetCurrentDentistValues(IntfPtr<IPersistentValues>& Values) override { Values.reset(); }
    void GetCurrentPatientValues(IntfPtr<IPersistentValues>& Values) override { Values.reset(); }
    std::string QueryText1() override { return {}; }
    // This is the query that names the data folder. An empty Folder stands for a host that names
    // none.
    std::string QueryText2() override { return Folder; }
    std::string QueryText3() override { return {}; }
    void GetUserValues(const std::string& Name, IntfPtr<IPersistentValues>& Values) override
    {
        Values = TPersistentValues::Create(Name);
    }
    void SetUserValues(const std::string&, IPersistentValues*) override {}
    void UpdateCommonDriverSettings(IPersistentValues*) override {}
    uint32_t GetLocaleId() override { return 0x0409; }
    bool IsFunctionAllowed(int32_t, int32_t) override { return true; }

    std::string Folder;
    IntfPtr<TRecordingLog> Log = MakeIntf<TRecordingLog>();
};

// An acquisition manager that takes CT recordings (or, with Accepts off, one that does not); with
// TakesFiles also the files of a patient's CT recording, which it keeps in Handed.
class TCtAcquisitionMgr : public THvxInterfacedObject, public IAcquisitionMgr3, public IAcquisitionMgr3D {
public:
    explicit TCtAcquisitionMgr(bool Accepts, bool TakesFiles = false) : accepts_(Accepts), takesFiles_(TakesFiles) {}
    // The class implements all the interfaces, but what a caller can reach is decided here. With
    // accepts_ off only the basic IAcquisitionMgr is found, which makes this a host without CT
    // support. With it on, the versions up to IAcquisitionMgr3 are found, and IAcquisitionMgr3D
    // only when takesFiles_ is on too; takesFiles_ has no effect while accepts_ is off.
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        if (!accepts_) return QueryInterfaceOf<IAcquisitionMgr>(this, iid, obj);
        if (takesFiles_)
            return QueryInterfaceOf<IAcquisitionMgr, IAcquisitionMgr2, IAcquisitionMgr3, IAcquisitionMgr3D>(this, iid, obj);
        return QueryInterfaceOf<IAcquisitionMgr, IAcquisitionMgr2, IAcquisitionMgr3>(this, iid, obj);
    }
    // Keeps the source name and the file list of each call in call order; the first argument and
    // the time are dropped.
    void Add3DImages(IInterface*, const std::string& SourceName, const std::vector<std::string>& Files, TDateTime) override
    {
        Handed.emplace_back(SourceName, Files);
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> Handed;
    void AcquisitionReserved1() override {}
    void AcquisitionReserved2() override {}
    IntfPtr<IPersistentValues> GetSequenceStep() override { return {}; }
    std::string GetModality() override { return "Ct"; }
    IntfPtr<IPersistentValues> GetElements() override { return {}; }
    IntfPtr<IPersistentValues> GetDentist() override { return {}; }
    int32_t GetStepIndex() override { return 0; }
    bool IsAcquisitionDone() override { return true; }
    void AcquisitionReserved9() override {}
    IntfPtr<IPersistentValues> GetPatient() override { return {}; }
    int32_t GetStepCount() override { return 1; }
    void AddImage(IInterface*, IPersistentValues*) override {}
    void NextStep() override {}
    void PrevStep() override {}
    bool GetAutoClose() override { return true; }
    void AcquisitionReserved16() override {}
    void AcquisitionReserved17() override {}

private:
    bool accepts_;
    bool takesFiles_;
};

// A minimal driver package whose only driver is the CT image manager under test. It keeps a typed
// pointer to that manager beside the registered one, because the tests call methods of the
// concrete class.
class TTestPackage : public ObDrvAcqBase::TDriverPackage {
public:
    TTestPackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings) : TDriverPackage(AppIntf, Settings)
    {
        Manager = MakeIntf<TKodakCtImageMgr>(this);
        AddDriver(Manager);
    }
    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return true; }
    std::string GetPackageName() override { return "Kodak"; }

    IntfPtr<TKodakCtImageMgr> Manager;
};

// Gives each test a temporary folder with two sides: "root" plays the SDK's output folder with its
// volumes, and "data/Kodak" is the manager's store. Tests put volumes in with Volume(), scan them
// with Scanned(), import them, and read the store back with Listed().
class KodakCtImageMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        // The data folder is only named here and not created, so a test can tell from its absence
        // that the manager made no store.
        host_->Folder = folder_.PathOf("data");
        package_ = ObDrvAcqBase::TDriverPackage::CreatePackage<TTestPackage>(host_.get(), nullptr);
        ASSERT_TRUE(package_);
        fs::create_directories(Root());
    }
    // The cast holds because SetUp creates the package as a TTestPackage; the reference is good
    // for as long as package_ is held.
    TKodakCtImageMgr& Manager() { return *static_cast<TTestPackage*>(package_->GetObject())->Manager; }
    std::string Root() const { return folder_.PathOf("root"); }
    std::string Store() const { return folder_.PathOf("data") + "/Kodak"; }
    // A volume folder of the SDK with slices of the given sizes and a file that is no slice.
    void Volume(const std::string& Name, const std::vector<size_t>& Sizes)
    {
        fs::create_directories(Root() + "/" + Name);
        // Each size becomes a file of that many bytes: {100, 23} gives 3DSlice0.dcm with 100 bytes
        // and 3DSlice1.dcm with 23. The content is plain filler and no DICOM, which is enough
        // where only names and sizes count.
        for (size_t i = 0; i < Sizes.size(); ++i)
            std::ofstream(Root() + "/" + Name + "/3DSlice" + std::to_string(i) + ".dcm") << std::string(Sizes[i], 's');
        std::ofstream(Root() + "/" + Name + "/notes.txt") << "not a slice";
    }
    TKodakImagesFolders Scanned()
    {
        TKodakImagesFolders folders;
        int32_t temporary = 0;
        // The scan also reports a number through its second argument; it is dropped, as no test
        // here asks for it.
        folders.Scan(Root(), temporary);
        return folders;
    }
    // The store's recordings as ListCtImages gives them.
    std::vector<TCtImage> Listed(IPersistentValues* Values)
    {
        // The answer of ListCtImages has to agree with the list itself: true exactly when at least
        // one recording was added. Callers pass a new, empty value set, so the count covers this
        // listing alone.
        const bool listed = Manager().ListCtImages(Values);
        EXPECT_EQ(Values->GetCount() != 0, listed);
        std::vector<TCtImage> images(static_cast<size_t>(Values->GetCount()));
        for (int32_t i = 0; i < Values->GetCount(); ++i) images[i].SetValues(Values->GetValuesAt(i, false).get(), false);
        return images;
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        // Copies the texts of all lines logged since the fixture was made, oldest first, so back()
        // is the latest message.
        for (const auto& line : host_->Log->Lines) texts.push_back(line.Text);
        return texts;
    }

    // Members are destroyed in reverse order, so the package goes first, then the fixture's hold
    // on the host, and the temporary folder last, when the other two no longer need its files.
    testing_support::TTempFolder folder_{"kodakct"};
    IntfPtr<TDataFolderHost> host_ = MakeIntf<TDataFolderHost>();
    IntfPtr<IDriverPackage> package_;
};

TEST_F(KodakCtImageMgrTest, TheStitchedVolumeIsImportedListedWithItsSummedSizeAndDeleted)
{
    // An ordinary volume beside the stitched one, there to be passed over: with the last argument
    // of ImportVolumes false, only the stitched volume is taken.
    Volume("VOL_0001", {10});
    Volume("VOL_STITCH_0002", {100, 23});
    const IntfPtr<TCtAcquisitionMgr> mgr = MakeIntf<TCtAcquisitionMgr>(true);
    const std::vector<std::string> imported =
        Manager().ImportVolumes(static_cast<IAcquisitionMgr*>(mgr.get()), Scanned(), false);
    EXPECT_EQ((std::vector<std::string>{"VOL_STITCH_0002"}), imported);
    // An imported volume leaves the SDK's folder, while the one passed over stays where it was.
    EXPECT_FALSE(fs::exists(Root() + "/VOL_STITCH_0002"));
    EXPECT_TRUE(fs::exists(Root() + "/VOL_0001"));
    const IntfPtr<IPersistentValues> values = TPersistentValues::Create("TCtImages");
    const std::vector<TCtImage> listed = Listed(values.get());
    ASSERT_EQ(1u, listed.size());
    const std::string id = listed[0].GetRecordingID();
    // The store gives the recording an id of its own, 32 hexadecimal digits, instead of keeping
    // the volume's folder name.
    EXPECT_EQ(32u, id.size());
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }));
    // The sum of the two slices, 100 + 23. The 11 bytes of notes.txt would have made it 134.
    EXPECT_EQ(123u, listed[0].GetCtSize());
    EXPECT_NE(0, listed[0].GetImageTime());
    EXPECT_EQ("KodakCTImageMgr", listed[0].GetDriverID());
    EXPECT_EQ("CareStream CT image manager", listed[0].GetDriverDescription());
    // Only the slices were copied.
    EXPECT_FALSE(fs::exists(Store() + "/" + id + "/notes.txt"));
    // The second slice is checked by name, which shows that the copy did not stop after the first
    // and that the file names are kept.
    EXPECT_TRUE(fs::is_regular_file(Store() + "/" + id + "/3DSlice1.dcm"));
}

// The main program's input form takes the files of a patient's CT recording as well: it gets the
// slices of the store's copy, which stays when the host could not keep them.
TEST_F(KodakCtImageMgrTest, AHostThatTakesFilesGetsTheSlicesOfTheStoredRecording)
{
    Volume("VOL_STITCH_0002", {100, 23});
    const IntfPtr<TCtAcquisitionMgr> mgr = MakeIntf<TCtAcquisitionMgr>(true, true);
    // This manager also answers for IAcquisitionMgr3D, so the import has a way to hand over files
    // and Add3DImages gets called.
    ASSERT_EQ(1u, Manager().ImportVolumes(static_cast<IAcquisitionMgr3*>(mgr.get()), Scanned(), false).size());
    const IntfPtr<IPersistentValues> values = TPersistentValues::Create("TCtImages");
    const std::vector<TCtImage> listed = Listed(values.get());
    ASSERT_EQ(1u, listed.size());
    const std::string recording = Store() + "/" + listed[0].GetRecordingID();
    ASSERT_EQ(1u, mgr->Handed.size());
    EXPECT_EQ("Kodak", mgr->Handed[0].first);
    // The paths point into the store and not into the SDK's folder, which is gone after the
    // import. The comparison is exact, so it also fixes the order of the slices and that notes.txt
    // is not handed over.
    EXPECT_EQ((std::vector<std::string>{recording + "/3DSlice0.dcm", recording + "/3DSlice1.dcm"}), mgr->Handed[0].second);
    EXPECT_TRUE(fs::is_regular_file(recording + "/3DSlice0.dcm"));
    EXPECT_FALSE(fs::exists(Root() + "/VOL_STITCH_0002"));
}

TEST_F(KodakCtImageMgrTest, ImportAllTakesEveryVolumeInListOrder)
{
    Volume("VOL_0001", {10});
    Volume("VOL_STITCH_0002", {20});
    const IntfPtr<TCtAcquisitionMgr> mgr = MakeIntf<TCtAcquisitionMgr>(true);
    const TKodakImagesFolders folders = Scanned();
    // The expected order is taken from the scan itself, so the test requires the import to follow
    // the list without fixing how the list is sorted.
    std::vector<std::string> order;
    for (int32_t i = 0; i < folders.Count(); ++i) order.push_back(folders.Name(i));
    EXPECT_EQ(order, Manager().ImportVolumes(static_cast<IAcquisitionMgr*>(mgr.get()), folders, true));
    // Without this count the comparison above would also hold if the scan had found nothing and
    // both lists were empty.
    EXPECT_EQ(2u, order.size());
    const IntfPtr<IPersistentValues> values = TPersistentValues::Create("TCtImages");
    EXPECT_EQ(2u, Listed(values.get()).size());
}

TEST_F(KodakCtImageMgrTest, AHostThatTakesNoCtRecordingsOrNamesNoFolderImportsNothingAndKeepsTheVolumes)
{
    Volume("VOL_STITCH_0002", {20});
    // Two separate reasons to refuse, one in each pass: first the folder is named but the manager
    // takes no CT recordings, then the manager takes them but the folder is empty.
    for (const bool accepts : {false, true}) {
        SCOPED_TRACE(accepts);
        host_->Folder = accepts ? "" : folder_.PathOf("data");
        const IntfPtr<TCtAcquisitionMgr> mgr = MakeIntf<TCtAcquisitionMgr>(accepts);
        // Importing is asked for with the last argument true, so an empty result cannot come from
        // a volume being passed over in favour of another.
        EXPECT_TRUE(Manager().ImportVolumes(static_cast<IAcquisitionMgr*>(mgr.get()), Scanned(), true).empty());
        EXPECT_TRUE(fs::exists(Root() + "/VOL_STITCH_0002"));
    }
    const std::vector<std::string> messages = Messages();
    // Both reasons log the same text, once in each pass, which makes two.
    EXPECT_EQ(2, std::count(messages.begin(), messages.end(), "Orbenta is unable to receive CT recordings. Please upgrade."));
    // No store folder was made anywhere.
    EXPECT_FALSE(fs::exists(folder_.PathOf("data")));
    // With an empty data folder a store path could turn out relative, and the folder would then
    // appear in the working directory of the test.
    EXPECT_FALSE(fs::exists(fs::current_path() / "Kodak"));
    const IntfPtr<IPersistentValues> values = TPersistentValues::Create("TCtImages");
    // The host's folder is still empty from the second pass, so this checks listing without a data
    // folder.
    EXPECT_FALSE(Manager().ListCtImages(values.get()));
}

TEST_F(KodakCtImageMgrTest, APlainFileInTheStoreIsListedWithoutTimeOrSize)
{
    // Nothing is imported in this test, so the store has to be made by hand before the file can be
    // put in it.
    fs::create_directories(Store());
    std::ofstream(Store() + "/stray.txt") << "x";
    const IntfPtr<IPersistentValues> values = TPersistentValues::Create("TCtImages");
    const std::vector<TCtImage> listed = Listed(values.get());
    ASSERT_EQ(1u, listed.size());
    // The entry's own name serves as the recording id. Size and time stay 0 although the file
    // holds one byte, since it is no recording folder with slices.
    EXPECT_EQ("stray.txt", listed[0].GetRecordingID());
    EXPECT_EQ(0u, listed[0].GetCtSize());
    EXPECT_EQ(0, listed[0].GetImageTime());
}

// The store's recording opens in the administrator's 3D viewer on its first slice, run in the
// viewer's folder and waited for; a recording without slices, or a name that leaves the store,
// starts nothing.
TEST_F(KodakCtImageMgrTest, ARecordingOpensInTheListedViewerOnItsFirstSlice)
{
    Volume("VOL_STITCH_0002", {20, 30});
    const IntfPtr<TCtAcquisitionMgr> mgr = MakeIntf<TCtAcquisitionMgr>(true);
    ASSERT_EQ(1u, Manager().ImportVolumes(static_cast<IAcquisitionMgr*>(mgr.get()), Scanned(), false).size());
    const IntfPtr<IPersistentValues> values = TPersistentValues::Create("TCtImages");
    const std::vector<TCtImage> listed = Listed(values.get());
    ASSERT_EQ(1u, listed.size());
    const std::string id = listed[0].GetRecordingID();
    TCtImage record;
    const IntfPtr<IPersistentValues> recordValues = TPersistentValues::Create("TCtImage");
    // Ties the record to recordValues: each SetRecordingID below shows up in the value set that is
    // passed to OpenCtImage.
    record.SetValues(recordValues.get(), false);

    // Without the administrator's entry.
    {
        // The empty program list lasts until the end of this block. It has to be gone before the
        // list with the viewer is set up below, as both use the same admin folder.
        testing_support::TScopedProgramList none(folder_.PathOf("admin"), {});
        record.SetRecordingID(id);
        EXPECT_FALSE(Manager().OpenCtImage(recordValues.get()));
        EXPECT_EQ("Kodak 3D visualisation program not installed", Messages().back());
    }
    fs::create_directories(folder_.PathOf("viewer"));
    const std::string viewer = folder_.WriteFile("viewer/view3d.sh", "#!/bin/sh\npwd > '" + folder_.PathOf("ran.txt") +
                                                                          "'\nprintf '%s\\n' \"$@\" >> '" + folder_.PathOf("ran.txt") + "'\n");
    ::chmod(viewer.c_str(), 0755);
    testing_support::TScopedProgramList programs(folder_.PathOf("admin"), {{"Kodak3DViewer", "\"" + viewer + "\""}});
    EXPECT_TRUE(Manager().OpenCtImage(recordValues.get()));
    // The file can be read straight after the call only because OpenCtImage waits for the viewer
    // to end.
    std::ifstream ran(folder_.PathOf("ran.txt"));
    std::string workingFolder, argument;
    std::getline(ran, workingFolder);
    std::getline(ran, argument);
    // The expected path has its symbolic links resolved, so a temporary folder reached through a
    // link can still match what the script's pwd prints.
    EXPECT_EQ(fs::canonical(folder_.PathOf("viewer")).string(), workingFolder);
    // The volume has two slices, and the viewer gets the full path of the first one in the store.
    EXPECT_EQ(Store() + "/" + id + "/3DSlice0.dcm", argument);

    for (const std::string& outside : {std::string("../data"), std::string("missing")}) {
        // The file left by the previous start is removed first, so finding none after the call
        // shows that no viewer ran.
        fs::remove(folder_.PathOf("ran.txt"));
        record.SetRecordingID(outside);
        // A recording without files still answers true and only logs a message, unlike the missing
        // viewer program above, which answers false.
        EXPECT_TRUE(Manager().OpenCtImage(recordValues.get())) << outside;
        // Position 0 means the message begins with this text; the path that follows differs from
        // pass to pass and is left unchecked.
        EXPECT_EQ(0u, Messages().back().find("No Kodak CT files found:\r\n\r\nPath: ")) << Messages().back();
        EXPECT_FALSE(fs::exists(folder_.PathOf("ran.txt"))) << outside;
    }
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak
