// The names of externally stored image files: where a patient's images lie below the root, and
// database values that would name another place refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "storage/common/ExternalImageNames.h"

namespace orbenta {
namespace {

TEST(ExternalImageNamesTest, FilesLieInTheClinicAndPatientFolderNamedByNumberAndGuid)
{
    TExternalImageNames names;
    names.SetRoot("/srv/Images");
    EXPECT_EQ("/srv/Images/1/v12/v7_G.img", names.ImageFile(1, "v12", 7, "G", TExternalImageKind::Image));
    EXPECT_EQ("/srv/Images/1/v12/v7_G_lt.img", names.ImageFile(1, "v12", 7, "G", TExternalImageKind::LargeThumbnail));
    EXPECT_EQ("/srv/Images/3/v12", names.PatientFolder(3, "v12"));
    // A second SetRoot replaces the first. The separator at its end must not be doubled in the
    // names built from it.
    names.SetRoot("/srv/Images/");
    // Only the blanks at the end of "L 5  " go; the one inside belongs to the name.
    EXPECT_EQ("/srv/Images/2/L 5/v1_{A-B}.img", names.ImageFile(2, "L 5  ", 1, "{A-B}", TExternalImageKind::Image))
        << "a root with its separator, trailing blanks gone";
}

TEST(ExternalImageNamesTest, WithoutARootNoNameIsMade)
{
    TExternalImageNames names;
    // Caught by hand because the message is compared as well as the type.
    try {
        names.ImageFile(1, "v12", 7, "G", TExternalImageKind::Image);
        FAIL() << "no exception";
    } catch (const EObDbException& e) {
        EXPECT_STREQ("External images root folder not assigned", e.what());
    }
}

TEST(ExternalImageNamesTest, ThePatientValueBecomesOnePlainFolderName)
{
    // Separators and wildcard characters each become "_", so "12/2024" stays one folder level.
    // Leading blanks, letters outside ASCII and names that merely begin with dots pass unchanged;
    // "." and ".." alone are refused, as the next test shows.
    struct {
        std::string Value;
        std::string Folder;
    } cases[] = {
        {"v12", "v12"},
        {"12/2024", "12_2024"},
        {"a*b:c<d>e?f\\g|h", "a_b_c_d_e_f_g_h"},
        {"Meier, Anna   ", "Meier, Anna"},
        {" lead", " lead"},
        {"...", "..."},
        {"..a", "..a"},
        {"Müller", "Müller"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(c.Folder, PatientFolderName(c.Value));
    }
}

TEST(ExternalImageNamesTest, ValuesThatWouldNameAnotherPlaceAreRefused)
{
    TExternalImageNames names;
    names.SetRoot("/srv/Images");
    // ".. " becomes ".." once its trailing blank is cut. "a/../b" is refused although replacing
    // its slashes would give a plain name, so a ".." between separators counts before any
    // replacement. The explicit length 5 keeps the zero byte and what follows it.
    const std::string patients[] = {"", "   ", ".", "..", ".. ", "a/../b", "../x", "x/..", "a\\..\\b", "..\\",
                                    std::string("v1\0/x", 5)};
    for (const std::string& patient : patients) {
        SCOPED_TRACE("patient '" + patient + "'");
        EXPECT_THROW(names.PatientFolder(1, patient), EUnsafeImageFileName);
        EXPECT_THROW(names.ImageFile(1, patient, 1, "G", TExternalImageKind::Image), EUnsafeImageFileName);
    }
    // Separators in a GUID are refused and not replaced as in a patient value: "a/b" raises, while
    // patient "12/2024" becomes "12_2024".
    const std::string guids[] = {"../../etc/x", "a/b", "a\\b", std::string("G\0x", 3)};
    for (const std::string& guid : guids) {
        SCOPED_TRACE("GUID '" + guid + "'");
        EXPECT_THROW(names.ImageFile(1, "v12", 1, guid, TExternalImageKind::LargeThumbnail), EUnsafeImageFileName);
    }
    EXPECT_EQ("/srv/Images/1/v12/v1_.img", names.ImageFile(1, "v12", 1, "", TExternalImageKind::Image))
        << "an image without a GUID still has a plain name";
}

TEST(ExternalImageNamesTest, AFileNameGivesBackItsNumberAndTheGuidsItMayBeOf)
{
    struct TCase {
        std::string Name;
        bool Parsed;
        int32_t VNumber;
        std::vector<std::string> Guids;
    };
    // "_lt" is ambiguous: v7_{G}_lt.img may be the thumbnail of {G} or the image of a GUID {G}_lt,
    // so both come back, the longer first. A negative number is accepted, but 99999999999 exceeds
    // the int32_t maximum of 2147483647 and is rejected.
    const TCase cases[] = {
        {"v7_{G}.img", true, 7, {"{G}"}},
        {"v7_{G}_lt.img", true, 7, {"{G}_lt", "{G}"}},
        {"v12_.img", true, 12, {""}},
        {"v12__lt.img", true, 12, {"_lt", ""}},
        {"v-3_G.img", true, -3, {"G"}},
        {"v_G.img", false, 0, {}},
        {"vx_G.img", false, 0, {}},
        {"v1G.img", false, 0, {}},
        {"v1_G.jpg", false, 0, {}},
        {"w1_G.img", false, 0, {}},
        {"v99999999999_G.img", false, 0, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<TImageFileNameParts> parts = ParseImageFileName(c.Name);
        ASSERT_EQ(c.Parsed, parts.has_value());
        // For rejected names the number and GUIDs of the row are only placeholders and are not
        // compared.
        if (!parts) continue;
        EXPECT_EQ(c.VNumber, parts->VNumber);
        EXPECT_EQ(c.Guids, parts->ImageGuids);
    }
    // Every name ImageFileName gives reads back.
    for (const TExternalImageKind kind : {TExternalImageKind::Image, TExternalImageKind::LargeThumbnail}) {
        // The "_lt" inside the braces is not at the end of the GUID, so it must not be cut off as
        // a suffix.
        const std::optional<TImageFileNameParts> parts = ParseImageFileName(ImageFileName(42, "{A_lt}", kind));
        ASSERT_TRUE(parts);
        EXPECT_EQ(42, parts->VNumber);
        // The GUID's place differs by kind, first for the image and second for the thumbnail, so
        // only its presence is checked.
        EXPECT_NE(parts->ImageGuids.end(), std::find(parts->ImageGuids.begin(), parts->ImageGuids.end(), "{A_lt}"));
    }
}

}  // namespace
}  // namespace orbenta
