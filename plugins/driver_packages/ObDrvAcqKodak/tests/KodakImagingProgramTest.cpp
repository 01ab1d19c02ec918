// The vendor's imaging program started for an acquisition: the files it writes into its private
// database folder while it runs reach the host once each, processed, with the modality their
// extension names; without the administrator's entry for it nothing starts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/TestSupport.h"
#include "model/records/ObImageData.h"
#include "model/records/ObPersistentValuesClass.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakImagingDriver.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakPackageDrivers.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

namespace fs = std::filesystem;

// Lets a shell script play the vendor's imaging program and follows its files to a fake
// acquisition manager. WriteProgram creates the script, a scoped program list names it as the
// administrator's entry, and Acquire starts it with the database folder as its first argument. The
// tests look at the manager's images as soon as Acquire returns, so it has to have handled the
// script's files by then. The fake processing libraries are installed first, because each file is
// processed on its way to the host. The last test checks the choice of modality alone, without a
// program.
class KodakImagingProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orbenta::testing::TestApp();
        // The data version the host runs with, which the images are read back in.
        SetProgramDataVersion(DataModelVersion.Major, DataModelVersion.Minor);
        const fs::path sdk = VendorSdkFolder("trophy");
        fs::create_directories(sdk);
        fs::copy_file(OB_FAKE_TROPHY_PROCESSING, sdk / "processings2D.so", fs::copy_options::overwrite_existing);
        fs::copy_file(OB_FAKE_TROPHY_PRESETS, sdk / "presets.so", fs::copy_options::overwrite_existing);
        // The one image that the script copies under each requested name; its type id stays RVG_6,
        // so a modality other than Intra cannot come from the content.
        folder_.WriteFile("image.txt", "TypeId=RVG_6\nTypeNumber=16\nWidth=3\nHeight=2\nPixels=10,20,30,40,50,60\n");
    }
    // The stand-in of the imaging program: records its arguments, writes Files (names) into the
    // folder of its -P argument one after another, then ends.
    std::string WriteProgram(const std::vector<std::string>& Files)
    {
        // Each argument goes on its own line of args.txt. The shell then strips -P from the first
        // argument to get the folder, so the script works only while -P comes first.
        std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + folder_.PathOf("args.txt") +
                             "'\nfolder=${1#-P}\n";
        // The pause follows each copy, the last one too, so the program is still running for 0.6
        // seconds after a file appears; three files take about 1.8 seconds.
        for (const std::string& file : Files) script += "cp '" + folder_.PathOf("image.txt") + "' \"$folder/" + file + "\"\nsleep 0.6\n";
        const std::string path = folder_.WriteFile("imaging.sh", script);
        ::chmod(path.c_str(), 0755);
        return path;
    }
    void TearDown() override { fs::remove_all(fs::path(VendorSdkFolder("trophy")).parent_path()); }
    std::vector<std::string> Arguments() const
    {
        // If the script never ran, the file is missing and the list is empty.
        std::ifstream in(folder_.PathOf("args.txt"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    static std::string ModalityOf(const IntfPtr<IPersistentValues>& Values)
    {
        // Rebuilds the image data from the values the host received, so the modality is checked as
        // it was stored.
        return TObImageData::CreateFromValues(Values.get())->GetImageMeta().GetModality();
    }

    testing_support::TTempFolder folder_{"kodak-imaging"};
    // Takes its path from folder_ and so must be declared after it; standing before device_, it
    // has the cache variable set by the time the device is made.
    testing_support::TScopedEnv cache_{"XDG_CACHE_HOME", folder_.PathOf("cache")};
    TCoreTestDouble core_;
    IntfPtr<TKodakImagingProgramDevice> device_ = MakeIntf<TKodakImagingProgramDevice>(nullptr);
    IntfPtr<ObDrvAcqBase::testing::TFakeAcquisitionMgr> mgr_ = MakeIntf<ObDrvAcqBase::testing::TFakeAcquisitionMgr>();
};

TEST_F(KodakImagingProgramTest, TheProgramsFilesReachTheHostOnceEachWithTheModalityOfTheirExtension)
{
    // The extensions cover a lower-case one, an upper-case one and one that names no modality,
    // which falls back on what the host acquires.
    const std::string program = WriteProgram({"IMG1.rvg", "IMG2.PANO", "IMG3.dat"});
    // The path is put in double quotes within the entry, so that a space in it would not split the
    // command.
    testing_support::TScopedProgramList programs(folder_.PathOf("admin"), {{"KodakImaging", "\"" + program + "\""}});
    mgr_->Modality = "Ceph";
    ASSERT_TRUE(device_->Acquire(0, 0, mgr_.get()));
    // Must stop the test on a wrong count, since the images are indexed below; the logged errors
    // are printed to help find the cause.
    ASSERT_EQ(3u, mgr_->Images.size()) << ::testing::PrintToString(core_.LogsAt(3));
    EXPECT_EQ("Intra", ModalityOf(mgr_->Images[0]));
    EXPECT_EQ("Pan", ModalityOf(mgr_->Images[1]));
    EXPECT_EQ("Ceph", ModalityOf(mgr_->Images[2])) << "any other extension while the host acquires Ceph";
    const std::vector<std::string> arguments = Arguments();
    ASSERT_EQ(4u, arguments.size());
    const std::string database = TKodakImagingDriver::Shared().DatabaseFolder;
    EXPECT_EQ("-P" + database, arguments[0]);
    // Compares all nine permission bits, so access for the group or others fails as much as a
    // missing right of the owner.
    EXPECT_EQ((fs::status(database).permissions() & fs::perms::all), fs::perms::owner_all) << "a private folder";
    EXPECT_FALSE(TKodakImagingDriver::Shared().ImageFileHandler) << "the handler is taken back";

    // A later acquisition: the files already taken stay behind; one written again comes anew.
    const std::string again = WriteProgram({"IMG1.rvg"});
    testing_support::TScopedProgramList second(folder_.PathOf("admin"), {{"KodakImaging", "\"" + again + "\""}});
    // The fake manager collects images across acquisitions, so the first three must go before the
    // new one is counted.
    mgr_->Images.clear();
    mgr_->Modality = "Pan";
    ASSERT_TRUE(device_->Acquire(0, 0, mgr_.get()));
    ASSERT_EQ(1u, mgr_->Images.size());
    // The host now acquires Pan, yet the extension still decides.
    EXPECT_EQ("Intra", ModalityOf(mgr_->Images[0]));
}

TEST_F(KodakImagingProgramTest, WithoutTheAdministratorsEntryNothingStartsAndTheUserIsTold)
{
    testing_support::TScopedProgramList programs(folder_.PathOf("admin"), {});
    // Acquire returns true although nothing was started; the missing entry shows only in the
    // logged message and the empty image list.
    ASSERT_TRUE(device_->Acquire(0, 0, mgr_.get()));
    EXPECT_EQ(std::vector<std::string>{"Kodak Vozeduz Program not found"}, core_.LogsAt(3));
    EXPECT_TRUE(mgr_->Images.empty());
    EXPECT_FALSE(fs::exists(folder_.PathOf("args.txt")));
}

TEST(KodakImagingFileModalityTest, TheExtensionNamesTheModalityElseTheHostsCephOrPan)
{
    // A known extension wins over the host in any letter case. Otherwise only the host's Ceph
    // counts, also written "ceph", and is returned as "Ceph"; any other host value gives Pan, so
    // d.dcm under Intra becomes Pan. A name without an extension takes the same way.
    for (const auto& [file, host, modality] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"a.rvg", "Pan", "Intra"}, {"a.RVG", "Ceph", "Intra"}, {"b.pano", "Intra", "Pan"}, {"c.Ceph", "Intra", "Ceph"},
             {"d.dcm", "Ceph", "Ceph"}, {"d.dcm", "ceph", "Ceph"}, {"d.dcm", "Intra", "Pan"}, {"noext", "Pan", "Pan"}})
        EXPECT_EQ(modality, KodakImagingFileModality(file, host)) << file << " " << host;
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak
