/*
 * Checks IsCtDicomFile and FindRepresentativeCtFile on DICOM files that MakeDicom builds from dump
 * lines in a temporary folder. Two tests walk tables of cases: one shows which attributes make a
 * file count, the other which date and time pair comes back through the caller's variable. The
 * last test lays out whole recording folders and asks which file stands for the recording. The
 * dump2dcm program must be on the search path, since MakeDicom runs it for every file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "platform/rtl/DateTime.h"
#include "platform/tests/TestSupport.h"
#include "plugins/ct_drivers/common/CtDicomFile.h"
#include "plugins/ct_drivers/common/tests/CtTestFiles.h"

namespace orbenta::CtPlugin {
namespace {

using ct_files::MakeDicom;

class CtDicomFileTest : public ::testing::Test {
protected:
    std::string Folder(const std::string& Name)
    {
        // The closing slash lets the tests join folder and file name with a plain +, and the
        // expected paths are built the same way.
        const std::string path = temp.PathOf(Name) + "/";
        std::filesystem::create_directories(path);
        return path;
    }
    TCoreTestDouble core;
    testing_support::TTempFolder temp{"ct-dicom"};
};

TEST_F(CtDicomFileTest, CtSlicesAndDxSeriesAreToldFromOtherDicomFiles)
{
    const std::string thickness = "(0018,0050) DS [0.2]";
    // Each doubled backslash is one backslash in the file, DICOM's separator between values, so
    // this attribute holds six values.
    const std::string orientation = "(0020,0037) DS [1\\0\\0\\0\\1\\0]";
    // AcceptDx is passed on as the second argument and Counts is the expected answer. The
    // multi-frame row has no orientation and counts through its 40 frames; the MR row sets
    // AcceptDx to show that the flag admits no further modality.
    const struct {
        const char* Name;
        std::vector<std::string> Lines;
        bool AcceptDx;
        bool Counts;
    } cases[] = {
        {"ct with thickness and orientation", {"(0008,0060) CS [CT]", thickness, orientation}, false, true},
        {"lower-case modality", {"(0008,0060) CS [ct]", thickness, orientation}, false, true},
        {"ct multi-frame", {"(0008,0060) CS [CT]", thickness, "(0028,0008) IS [40]"}, false, true},
        {"ct without thickness", {"(0008,0060) CS [CT]", orientation}, false, false},
        {"ct with two thickness values", {"(0008,0060) CS [CT]", "(0018,0050) DS [0.2\\0.3]", orientation}, false, false},
        {"ct with five orientation values", {"(0008,0060) CS [CT]", thickness, "(0020,0037) DS [1\\0\\0\\0\\1]"}, false, false},
        {"dx of two images, dx refused", {"(0008,0060) CS [DX]", "(0020,1002) IS [2]"}, false, false},
        {"dx of two images, dx accepted", {"(0008,0060) CS [DX]", "(0020,1002) IS [2]"}, true, true},
        {"dx of one image", {"(0008,0060) CS [DX]", "(0020,1002) IS [1]"}, true, false},
        {"mr slice", {"(0008,0060) CS [MR]", thickness, orientation}, true, false},
        {"enhanced ct, thickness in the shared pixel measures",
         {"(0008,0060) CS [CT]", "(0028,0008) IS [40]", "(5200,9229) SQ (Sequence with undefined length)",
          "(fffe,e000) na (Item with undefined length)", "(0028,9110) SQ (Sequence with undefined length)",
          "(fffe,e000) na (Item with undefined length)", thickness, "(fffe,e00d)", "(fffe,e0dd)", "(fffe,e00d)",
          "(fffe,e0dd)"},
         false, true},
        {"enhanced ct without pixel measures",
         {"(0008,0060) CS [CT]", "(0028,0008) IS [40]", "(5200,9229) SQ (Sequence with undefined length)",
          "(fffe,e000) na (Item with undefined length)", "(fffe,e00d)", "(fffe,e0dd)"},
         false, false},
    };
    for (const auto& c : cases) {
        const std::string file = temp.PathOf("case.dcm");
        MakeDicom(file, c.Lines);
        // A value other than 0, so that a call which merely resets the date is noticed as well.
        TDateTime when = 7;
        EXPECT_EQ(c.Counts, IsCtDicomFile(file, c.AcceptDx, when)) << c.Name;
        EXPECT_EQ(7, when) << c.Name << ": a file without dates leaves the caller's value";
    }
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // file is read.
    std::ofstream(temp.PathOf("text.dcm")) << "not a dicom file";
    TDateTime when = 7;
    // DX is accepted here, the wider setting, so the refusal comes from the file being unreadable
    // or absent.
    EXPECT_FALSE(IsCtDicomFile(temp.PathOf("text.dcm"), true, when));
    EXPECT_FALSE(IsCtDicomFile(temp.PathOf("missing.dcm"), true, when));
}

TEST_F(CtDicomFileTest, TheContentDateComesBeforeTheSeriesDateAndAHalfDateIsPassedOver)
{
    // These lines count as a CT slice by themselves, so a failure below can only come from the
    // dates.
    const std::vector<std::string> slice = {"(0008,0060) CS [CT]", "(0018,0050) DS [0.2]", "(0020,0037) DS [1\\0\\0\\0\\1\\0]"};
    const struct {
        const char* Name;
        std::vector<std::string> Dates;
        // A TDateTime counts days, with the time of day as the fraction: 10:15 adds 10.25 / 24,
        // about 0.42708.
        TDateTime Expected;
    } cases[] = {
        {"both", {"(0008,0021) DA [20200101]", "(0008,0031) TM [080000]", "(0008,0023) DA [20240305]", "(0008,0033) TM [101500]"},
         EncodeDate(2024, 3, 5) + EncodeTime(10, 15, 0, 0)},
        {"series only", {"(0008,0021) DA [20200101]", "(0008,0031) TM [080000]"}, EncodeDate(2020, 1, 1) + EncodeTime(8, 0, 0, 0)},
        {"content date without time", {"(0008,0023) DA [20240305]", "(0008,0021) DA [20200101]", "(0008,0031) TM [080000]"},
         EncodeDate(2020, 1, 1) + EncodeTime(8, 0, 0, 0)},
        // A date that is none (the 30th of February) gives no date; the slice still counts.
        {"no valid content date", {"(0008,0023) DA [20240230]", "(0008,0033) TM [101500]", "(0008,0021) DA [20200101]",
                                   "(0008,0031) TM [080000]"},
         EncodeDate(2020, 1, 1) + EncodeTime(8, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, otherwise the dates of earlier cases would pile up in the
        // file.
        std::vector<std::string> lines = slice;
        lines.insert(lines.end(), c.Dates.begin(), c.Dates.end());
        const std::string file = temp.PathOf("dated.dcm");
        MakeDicom(file, lines);
        TDateTime when = 0;
        // The date means something only for a file that counts, so the test ends here if this one
        // does not.
        ASSERT_TRUE(IsCtDicomFile(file, false, when)) << c.Name;
        // The tolerance of 1e-6 day is about 0.09 seconds, enough for rounding in the fraction but
        // far below one second.
        EXPECT_NEAR(c.Expected, when, 1e-6) << c.Name;
    }
}

// A slice of Study/Series, optionally of Frames frames.
void MakeSlice(const std::string& File, const std::string& Study, const std::string& Series, int Frames = 0)
{
    // Orientation is left out; the folder search is expected to choose such files all the same.
    std::vector<std::string> lines = {"(0008,0060) CS [CT]", "(0018,0050) DS [0.2]", "(0020,000d) UI [" + Study + "]",
                                      "(0020,000e) UI [" + Series + "]"};
    // With Frames at 0 the attribute is missing altogether, which is not the same as a count of 0.
    if (Frames > 0) lines.push_back("(0028,0008) IS [" + std::to_string(Frames) + "]");
    MakeDicom(File, lines);
}

TEST_F(CtDicomFileTest, TheViewerIsGivenAMultiFrameFileOrTheFirstFileOfTheFirstSeriesOfTwo)
{
    {
        const std::string folder = Folder("multi");
        MakeSlice(folder + "a.dcm", "1.1", "1.1.1");
        // The 300 frames decide: b.dcm wins although a.dcm and c.dcm make a pair of one series.
        MakeSlice(folder + "b.dcm", "1.1", "1.1.2", 300);
        MakeSlice(folder + "c.dcm", "1.1", "1.1.1");
        EXPECT_EQ(folder + "b.dcm", FindRepresentativeCtFile(folder));
    }
    {
        // The series of a1/a3 reaches two files first; b1 of another study never counts.
        const std::string folder = Folder("series");
        // Sorts before the slices but cannot be read, so the study has to be taken from a1.dcm.
        std::ofstream(folder + "a0.dcm") << "unreadable";
        MakeSlice(folder + "a1.dcm", "1.1", "1.1.1");
        MakeSlice(folder + "a2.dcm", "1.1", "1.1.2");
        // The upper-case extension matters: were this file passed over, a4.dcm would complete the
        // series of a2.dcm first and the answer would be a2.dcm.
        MakeSlice(folder + "a3.DCM", "1.1", "1.1.1");
        MakeSlice(folder + "a4.dcm", "1.1", "1.1.2");
        MakeSlice(folder + "b1.dcm", "2.2", "2.2.1", 10);
        EXPECT_EQ(folder + "a1.dcm", FindRepresentativeCtFile(folder));
    }
    {
        const std::string folder = Folder("otherstudy");
        // Fixes the study as 1.1 but stays the only file of its series, so it is no answer itself,
        // and the pair in study 2.2 is not considered.
        MakeSlice(folder + "a1.dcm", "1.1", "1.1.1");
        MakeSlice(folder + "b1.dcm", "2.2", "2.2.1");
        MakeSlice(folder + "b2.dcm", "2.2", "2.2.1");
        EXPECT_EQ("", FindRepresentativeCtFile(folder)) << "only the first readable file's study counts";
    }
    const std::string empty = Folder("empty");
    std::ofstream(empty + "notes.txt") << "x";
    EXPECT_EQ("", FindRepresentativeCtFile(empty));
}

}  // namespace
}  // namespace orbenta::CtPlugin
