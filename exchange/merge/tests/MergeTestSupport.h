// The fixture of the merge tests: the storage controller over a fresh embedded Firebird database
// (as the program opens it), a clinic with two patients of ten images each, their folders in a
// file database of the test's (named as the program names a patient's folder: by its database
// key), a shared locks folder, the stored settings in files, and a CT driver of the test that
// keeps recordings as subfolders of a patient's "CTREC" folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "exchange/merge/MergeCtDriver.h"
#include "exchange/merge/MergePatientFolders.h"
#include "exchange/merge/MergePatientsPersistent.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "foundation/util/PatientFolders.h"
#include "foundation/util/RecordKeys.h"
#include "model/storage_api/DbRecordConnections.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/DbImage2D.h"
#include "storage/firebird/ui/tests/DialogTestSupport.h"

namespace orbenta::mergetest {

namespace fs = std::filesystem;

class TFolderCtRecording : public IMergeCtRecording {
public:
    explicit TFolderCtRecording(fs::path Folder) : folder_(std::move(Folder)), name_(folder_.filename().string()) {}
    std::string FolderName() override { return name_; }
    void SetFolderName(const std::string& Name) override { name_ = Name; }
    void SetPatientId(const std::string& Id) override { patient_ = Id; }
    fs::path folder_;
    std::string name_;
    std::string patient_;
};

class TFolderCtDriver : public IMergeCtDriver {
public:
    std::string CtId() override { return "FOLDERCT"; }
    std::string Name() override { return "Folder CT"; }
    std::string RootFolder() override { return "CTREC"; }
    uint32_t Capabilities() override { return MergeCtFolderCapability; }
    bool CanMoveRecordings() override { return true; }
    std::vector<std::shared_ptr<IMergeCtRecording>> ScanRecordings(const std::string& PatientKey) override
    {
        std::vector<std::shared_ptr<IMergeCtRecording>> found;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(PatientKey) / "CTREC", error))
            if (entry.is_directory()) found.push_back(std::make_shared<TFolderCtRecording>(entry.path()));
        return found;
    }
    bool MoveRecording(IMergeCtRecording& Recording, int32_t, const std::string& PatientFolder, const std::string&,
                       const std::string& NewFolderName) override
    {
        auto& recording = dynamic_cast<TFolderCtRecording&>(Recording);
        const fs::path target = fs::path(PatientFolder) / "CTREC" / NewFolderName;
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        fs::rename(recording.folder_, target, error);
        if (error) return false;
        // The driver leaves no empty store behind.
        fs::remove(recording.folder_.parent_path(), error);
        recording.folder_ = target;
        ++Moves;
        return true;
    }
    int Moves = 0;
};

inline void WriteMergeTestFile(const fs::path& Path, const std::string& Text)
{
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

inline std::string ReadMergeTestFile(const fs::path& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MergeTest : public dialogtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        InstallDbImageRecordHooks();
        fs::create_directories(fdb / "1");
        fs::create_directories(locks);
        fs::create_directories(settingsFolder);
        clinic = AddClinic("Main");
        ann = AddPatient(clinic, "Ann", "Alder", "A1");
        ben = AddPatient(clinic, "Ben", "Birch", "B2");
        for (int i = 0; i < 10; ++i) AddImage(ann, i);
        for (int i = 0; i < 10; ++i) AddImage(ben, 100 + i);
        WriteMergeTestFile(Folder("A1") / "a.jpg", "ann a");
        WriteMergeTestFile(Folder("A1") / "notes.txt", "ann notes");
        WriteMergeTestFile(Folder("A1") / "sub" / "x.txt", "ann x");
        WriteMergeTestFile(Folder("A1") / ".hidden", "ann hidden");
        WriteMergeTestFile(Folder("A1") / "CTREC" / "rec1" / "data.dcm", "ann ct");
        WriteMergeTestFile(Folder("B2") / "a.jpg", "ben a");
        WriteMergeTestFile(Folder("B2") / "sub" / "y.txt", "ben y");
    }

    // The folder of the patient with the practice ID (its locked folder for "<ID>_merge") as the
    // program names it; a name no patient has is taken as it stands.
    fs::path Folder(const std::string& Name)
    {
        const bool locked = Name.ends_with(MergeLockedFolderSuffix);
        const std::string link = locked ? Name.substr(0, Name.size() - std::string_view(MergeLockedFolderSuffix).size()) : Name;
        std::string key;
        const IntfPtr<IO3DbPatientLinkConnection> links = controller->GetInterface<IO3DbPatientLinkConnection>();
        const bool found = links && (links->GetPatientIDByLink(clinic, link, key) || links->GetPatientIDByLink(clinic, link + "~", key));
        const std::string folder = found ? UnpadIdKey(key) + (locked ? MergeLockedFolderSuffix : "") : Name;
        return PatientFolderOf(fdb.string(), clinic, folder);
    }

    void AddImage(const std::string& Patient, int Number)
    {
        TDbImage2D image(GlobalLangManager.get());
        image.SetClinicId(clinic);
        image.SetPatientId(Patient);
        image.SetPixelSizeX(100);
        image.SetPixelSizeY(100);
        image.PhotoData().Notes = "image " + std::to_string(Number);
        size_t size = 0;
        HGLOBAL dib = DibCreateGrayHandle(32 + Number % 7, 24, 8, size);
        image.SetImageBitmap({0, DbBlobImage, dib, static_cast<int32_t>(size), 2});
        std::string id, guid;
        int32_t number = 0;
        controller->InsertImage2D(image, false, ifSetCreatedTime, id, guid, number);
    }

    std::unique_ptr<TMergePatientsPersistent> NewMerge(const std::string& Workplace = "Workstation-1")
    {
        return std::make_unique<TMergePatientsPersistent>(GlobalLangManager.get(), Workplace, TMergeCtDrivers{ct},
                                                          locks.string(), fdb.string(), *controller, settingsMgr);
    }

    // isql-fb's rows; the controller steps aside meanwhile.
    std::vector<std::string> Isql(const std::string& Select)
    {
        controller->SetActive(false);
        std::vector<std::string> rows = fbtest::IsqlRows(db.Path(), Select);
        controller->SetConnected(true);
        return rows;
    }
    // "link|first name|number of not deleted images" of every patient of the clinic, by link.
    std::vector<std::string> PatientsAndImageCounts()
    {
        return Isql("select p.PATIENTLINK, p.FIRST_NAME, (select count(*) from IMAGE i where i.PATIENTID = p.PATIENTID"
                    " and i.IMAGEDELETED is not true) from PATIENT p order by 1;");
    }
    // How often each image GUID is stored (not deleted), as "guid|count", and how many there are.
    std::vector<std::string> GuidCounts()
    {
        return Isql("select IMAGEGUID, count(*) from IMAGE where IMAGEDELETED is not true group by 1 order by 1;");
    }
    // Every file under the clinic folder (relative path = content), hidden ones included; a
    // patient's folder shows as its practice ID (the first sources' IDs also after they are gone).
    std::set<std::string> Files()
    {
        std::map<std::string, std::string> links = {{UnpadIdKey(ann), "A1"}, {UnpadIdKey(ben), "B2"}};
        for (const std::string& row : Isql("select PATIENTID, PATIENTLINK from PATIENT;")) {
            const size_t bar = row.find('|');
            std::string link = row.substr(bar + 1);
            if (link.ends_with('~')) link.pop_back();
            links[row.substr(0, bar)] = link;
        }
        std::set<std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fdb / "1")) {
            if (!entry.is_regular_file()) continue;
            std::string path = fs::relative(entry.path(), fdb / "1").string();
            const size_t slash = path.find('/');
            std::string folder = path.substr(0, slash);
            const bool locked = folder.ends_with(MergeLockedFolderSuffix);
            if (locked) folder.resize(folder.size() - std::string_view(MergeLockedFolderSuffix).size());
            if (const auto known = links.find(folder); known != links.end())
                path = known->second + (locked ? MergeLockedFolderSuffix : "") + path.substr(slash);
            files.insert(path + "=" + ReadMergeTestFile(entry.path()));
        }
        return files;
    }
    std::unique_ptr<TCustomIniFile> StoredState() { return settingsMgr.OpenDbIni("mergepat", 11); }

    testing_support::TTempFolder files{"merge"};
    fs::path fdb = files.Path() / "fdb";
    fs::path locks = files.Path() / "locks";
    fs::path settingsFolder = files.Path() / "settings";
    TSettingsMgrTestDouble settingsMgr{settingsFolder.string()};
    std::shared_ptr<TFolderCtDriver> ct = std::make_shared<TFolderCtDriver>();
    int32_t clinic = 0;
    std::string ann, ben;
};

// The state of the example before any merge.
inline const std::vector<std::string> UnmergedPatients = {"A1|Ann|10", "B2|Ben|10"};
inline const std::set<std::string> UnmergedFiles = {"A1/.hidden=ann hidden", "A1/CTREC/rec1/data.dcm=ann ct",
                                                    "A1/a.jpg=ann a",        "A1/notes.txt=ann notes",
                                                    "A1/sub/x.txt=ann x",    "B2/a.jpg=ben a",
                                                    "B2/sub/y.txt=ben y"};

}  // namespace orbenta::mergetest
