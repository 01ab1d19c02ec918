/*
 * Checks how an image dragged out of the viewer gets its file name and how the file is written
 * into a private folder. Names come from the record's ids with unsuitable characters replaced. The
 * writing test puts a symbolic link where the file should go and expects a refusal, then removes
 * it and expects the file.
 */
#include "viewer/window/DragOutFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/lang/HvxLang.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {
namespace {

TEST(DragOutFile, NamesAreSafeFileNameComponents) {
    struct Case {
        const char* Text;
        const char* Safe;
    };
    for (const Case& C : {Case{"A/B", "A_B"}, Case{"..", "_."}, Case{".hidden", "_hidden"}, Case{"a\nb\x7f", "a_b_"},
                          Case{"C:\\x", "C:_x"}, Case{"M\xc3\xbcller 7", "M\xc3\xbcller 7"}, Case{"", ""}}) {
        EXPECT_EQ(SafeFileNameComponent(C.Text), C.Safe) << C.Text;
    }
    EXPECT_EQ(DragOutBaseName(nullptr), "Orbenta");
    auto Record = TPhotoData::CreateFor(" 12/3 ", "../../etc", 0, nullptr);
    Record->ClinicId = 7;
    // Clinic, patient and image id joined by dashes. The spaces round 12/3 are dropped, slashes
    // become underscores, and so does the leading dot of the image id.
    EXPECT_EQ(DragOutBaseName(Record.get()), "7-12_3-_._.._etc");
}

TEST(DragOutFile, TheFolderIsPrivateAndNoFileIsWrittenThroughALink) {
    const std::string& Folder = DragOutFolder();
    struct stat Info {};
    // lstat does not follow links, so a link to a folder would fail the next check.
    ASSERT_EQ(::lstat(Folder.c_str(), &Info), 0);
    EXPECT_TRUE(S_ISDIR(Info.st_mode));
    EXPECT_EQ(Info.st_mode & 0777, 0700u);
    EXPECT_EQ(Info.st_uid, ::geteuid());

    size_t Size = 0;
    HGLOBAL Dib = DibCreateGrayHandle(8, 8, 8, Size);
    const std::string Victim = Folder + "/victim.txt";
    std::ofstream(Victim) << "keep";
    const std::string Name = Folder + "/Orbenta.bmp";
    std::filesystem::create_symlink(Victim, Name);
    EXPECT_THROW(WriteDragOutFile(Dib, nullptr, "bmp"), EFCreateError);
    std::ifstream In(Victim);
    std::string Kept;
    In >> Kept;
    EXPECT_EQ(Kept, "keep");
    std::filesystem::remove(Name);
    std::filesystem::remove(Victim);

    // The handle is used again after the failed call and freed below, so it stays with the caller.
    // BMP leads to the same lower-case name as bmp.
    const std::string Written = WriteDragOutFile(Dib, nullptr, "BMP");
    EXPECT_EQ(Written, Name);
    EXPECT_GT(std::filesystem::file_size(Written), 64u);
    std::filesystem::remove(Written);
    GlobalFree(Dib);
}

}  // namespace
}  // namespace orbenta
