// Feeds arbitrary bytes to the Xdb record readers as a patient record ("PatInfo.ini") and as an
// image record ("Img1.ini") of a database folder: every input must read (defaults where it holds
// nothing usable), never crash, leak or hang; what was read is written again and must read back
// the same.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/base/AppMessageDlg.h"
#include "model/annotations/AnnotItem.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbRecordConnections.h"
#include "storage/xdb/XdbImageFiles.h"
#include "storage/xdb/XdbPatientFiles.h"

using namespace orbenta;

namespace {

// A database folder of this process with one patient folder, removed at exit.
struct TScratchDb {
    TScratchDb()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ob-fuzz-xdb-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) abort();
        Folder = pattern;
        std::filesystem::create_directory(Folder + "/v1");
    }
    ~TScratchDb()
    {
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }
    std::string Folder;
};

const std::string& DbFolder()
{
    static const TScratchDb db;
    return db.Folder;
}

void WriteRecord(const std::string& Name, const uint8_t* Data, size_t Size)
{
    std::ofstream(DbFolder() + "/v1/" + Name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16) return 0;
    MessageDlgHook = [](const std::string&, TMsgDlgType, TMsgDlgButtons, int32_t) { return mrOk; };
    WriteRecord("PatInfo.ini", data, size);
    WriteRecord("Img1.ini", data, size);

    TDbPatient patient;
    if (!TXdbPatientReader().ReadPatient(DbFolder(), "v1", false, patient, 1)) abort();
    TDbImage2D image(nullptr);
    TXdbImageReader().ReadImage(DbFolder(), "v1", rmFullRecord, image, "1");

    // What was read is stored again; from then on a store and a read change nothing.
    TDbPatient once, twice;
    image.SetImageId("1");
    TDbImage2D imageOnce(nullptr), imageTwice(nullptr);
    for (auto [patientRead, imageRead] : {std::pair{&once, &imageOnce}, std::pair{&twice, &imageTwice}}) {
        TXdbPatientWriter().WritePatient(DbFolder(), patient, false);
        if (!TXdbPatientReader().ReadPatient(DbFolder(), "v1", false, *patientRead, 1)) abort();
        patient.Data().Assign(patientRead->Data());
        TXdbImageWriter().WriteImage(DbFolder(), image, true, false);
        TXdbImageReader().ReadImage(DbFolder(), "v1", rmFullRecord, *imageRead, "1");
        imageRead->SetImageId("1");
        image.GetAnnotations().ClearItems();
        TXdbImageReader().ReadImage(DbFolder(), "v1", rmFullRecord, image, "1");
    }
    if (twice.Data().LastName != once.Data().LastName || twice.Data().Notes != once.Data().Notes ||
        twice.GetSavedViewCount() != once.GetSavedViewCount() ||
        twice.Data().LastView.ImageIds != once.Data().LastView.ImageIds)
        abort();
    if (imageTwice.GetAnnotations().GetCount() != imageOnce.GetAnnotations().GetCount() ||
        imageTwice.GetToothCodes() != imageOnce.GetToothCodes() || imageTwice.GetNotes() != imageOnce.GetNotes())
        abort();
    MessageDlgHook = nullptr;
    return 0;
}
