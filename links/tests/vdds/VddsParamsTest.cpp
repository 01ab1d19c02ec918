// The VDDS-media parameter files: the write modes, the date and time encodings, the validation
// order of each request, and what the requests write and read back.
#include "links/vdds/VddsParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/testing/CoreTestDouble.h"
#include "links/vdds/VddsRegisterInfo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

// A value that is not empty is written in all three modes. For an empty one, mode 0 overwrites the
// old value with nothing, mode 1 keeps the old value and mode 2 deletes the key.
TEST(VddsParamsTest, TheWriteModeDecidesWhatAnEmptyValueDoes)
{
    struct Case {
        uint8_t mode;
        std::string value;
        std::string expected;  // "-" : the key is gone
    } cases[] = {
        {0, "", ""}, {0, "x", "x"}, {1, "", "old"}, {1, "x", "x"}, {2, "", "-"}, {2, "x", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        TMemIniFile ini("", "[S]\r\nK=old\r\n");
        TVddsImageRequestParams params;
        params.WriteMode = c.mode;
        params.WriteValue(ini, "S", c.value, "K");
        // ValueExists tells a deleted key from one that is present but empty, which ReadString
        // with an empty default could not do.
        EXPECT_EQ(c.expected, ini.ValueExists("S", "K") ? ini.ReadString("S", "K", "?") : "-");
    }
}

TEST(VddsParamsTest, DatesAndTimesReadAsTheInterfaceWritesThem)
{
    struct Case {
        std::string text;
        // The first eight characters are read as year, month and day, and what follows is ignored,
        // as in "19991231xyz". Text that is too short, has a part that is no number or has a part
        // of zero gives 0, the value for "no date".
        TDateTime expected;
    } dates[] = {
        {"20240229", EncodeDate(2024, 2, 29)}, {"19991231xyz", EncodeDate(1999, 12, 31)}, {"2024", 0}, {"", 0},
        {"2024xx01", 0}, {"00000101", 0}, {"20240100", 0},
    };
    for (const Case& c : dates) EXPECT_EQ(c.expected, VddsStrToDate(c.text)) << c.text;
    // An impossible date is an error, not a wrong day.
    for (const std::string bad : {"20230230", "20241301"})
        EXPECT_THROW(VddsStrToDate(bad), EConvertError) << bad;

    // Without a colon there is no time. Unlike a date, a time survives a part that cannot be read:
    // "ab:30" counts the hour as 0 and gives 00:30.
    const Case times[] = {{"10:30", EncodeTime(10, 30, 0, 0)}, {"1030", 0}, {"ab:30", EncodeTime(0, 30, 0, 0)}, {"", 0}};
    for (const Case& c : times) EXPECT_EQ(c.expected, VddsStrToTime(c.text)) << c.text;

    // A TDateTime is a day number plus a fraction of a day, so one value feeds both functions:
    // this one drops 13:05, and the time function drops the day. A value of 0 gives empty text in
    // both.
    EXPECT_EQ("20240229", VddsDateToStr(EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 0, 0)));
    EXPECT_EQ("", VddsDateToStr(0));
    EXPECT_EQ("13:05", VddsTimeToStr(EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 0, 0)));
    EXPECT_EQ("", VddsTimeToStr(0));
}

TEST(VddsParamsTest, EachRequestValidatesItsKeysInOrder)
{
    // Returns the message of the first check that fails, or "<no exception>". Several keys are
    // left empty at once so that the message shows which check comes first: PRXNR, then PATID, PVS
    // and BVS.
    const auto patient = [](std::string Prxnr, std::string Patid, std::string Pvs, std::string Bvs) {
        TVddsTransferPatientDataParams p;
        p.PRXNR = Prxnr, p.PATID = Patid, p.PVS = Pvs, p.BVS = Bvs;
        return testing_support::MessageOf([&] { p.Validate(); });
    };
    EXPECT_EQ("PATDATIMPORT: PRXNR must be an integer or empty", patient("x", "", "", ""));
    EXPECT_EQ("PATDATIMPORT: PATID is not set", patient("2", "", "", ""));
    // A patient ID is taken as it stands or not at all: stripped or cut it would name another.
    EXPECT_EQ("PATDATIMPORT: The patient ID holds the character \"|\"", patient("", "K|12", "P", "B"));
    // The carriage return at the end is reported and not trimmed away, although it could not be
    // seen in a log or a window.
    EXPECT_EQ("PATDATIMPORT: The patient ID holds a control character", patient("", "K12\r", "P", "B"));
    EXPECT_EQ("PATDATIMPORT: The patient ID is longer than 32 characters", patient("", std::string(33, 'K'), "P", "B"));
    // Exactly 32 characters are still accepted; the line above has one more.
    EXPECT_EQ("<no exception>", patient("", std::string(32, 'K'), "P", "B"));
    EXPECT_EQ("PATDATIMPORT: PVS is not set", patient("", "A1", "", ""));
    EXPECT_EQ("PATDATIMPORT: BVS is not set", patient("", "A1", "P", ""));
    EXPECT_EQ("<no exception>", patient("", "A1", "P", "B"));

    // The order is the same as for the patient transfer, with the two thumbnail sizes checked
    // last. With "big" and "x" both wrong, the width is reported; the height gets its turn once
    // the width is "64". An empty PRXNR and a size of "0" are valid.
    struct Case {
        std::vector<std::string> keys;  // PRXNR PATID PVS BVS THUMBNAILSX THUMBNAILSY
        std::string message;
    } cases[] = {
        {{"1.5", "", "", "", "", ""}, "MMOINFEXPORT: VDDS PRXNR must be an integer or empty"},
        {{"1", "", "", "", "", ""}, "MMOINFEXPORT: VDDS PATID is not set"},
        {{"1", "A|1", "P", "B", "", ""}, "MMOINFEXPORT: The patient ID holds the character \"|\""},
        {{"1", std::string(40, 'A'), "P", "B", "", ""}, "MMOINFEXPORT: The patient ID is longer than 32 characters"},
        {{"1", "A", "", "", "", ""}, "MMOINFEXPORT: VDDS PVS is not set"},
        {{"1", "A", "P", "", "", ""}, "MMOINFEXPORT: VDDS BVS is not set"},
        {{"1", "A", "P", "B", "big", "x"}, "MMOINFEXPORT: VDDS THUMBNAILSX must be an integer or empty"},
        {{"1", "A", "P", "B", "64", "x"}, "MMOINFEXPORT: VDDS THUMBNAILSY must be an integer or empty"},
        {{"", "A", "P", "B", "0", "64"}, "<no exception>"},
    };
    for (const Case& c : cases) {
        TVddsImageDescriptionsRequestParams p;
        p.PRXNR = c.keys[0], p.PATID = c.keys[1], p.PVS = c.keys[2], p.BVS = c.keys[3];
        p.THUMBNAILSX = c.keys[4], p.THUMBNAILSY = c.keys[5];
        EXPECT_EQ(c.message, testing_support::MessageOf([&] { p.Validate(); }));
    }

    TVddsTransferPatientDataParams empty;
    // An empty practice number counts as practice 1, which is why Validate accepts it.
    EXPECT_EQ(1, empty.GetPracticeNumber());
    empty.PRXNR = "12";
    EXPECT_EQ(12, empty.GetPracticeNumber());

    // The image request only logs an empty PVS.
    TCoreTestDouble core;
    // The core double is created just before this request, so the single log line can come from no
    // earlier validation. The request has no image IDs either, and that is not reported.
    TVddsImageRequestParams images;
    EXPECT_NO_THROW(images.Validate());
    ASSERT_EQ(1u, core.Logs().size());
    EXPECT_EQ(3, core.Logs()[0].Category);
}

TEST(VddsParamsTest, APatientTransferReplacesTheWholeSectionAndReadsBack)
{
    // The section starts with a key that the request does not know and the file with a second
    // section, to show how far the replacement goes: OLDKEY disappears while [OTHER] stays.
    TMemIniFile ini("", "[PATIENT]\r\nOLDKEY=1\r\nLASTNAME=Old\r\n[OTHER]\r\nK=v\r\n");
    TVddsTransferPatientDataParams out;
    out.PVS = "PRAX", out.BVS = "ORBENTA", out.PATID = "A_47", out.LASTNAME = "Berg", out.FIRSTNAME = "Anna";
    out.BIRTHDAY = EncodeDate(1980, 5, 17);
    out.MAKEMMOS = true, out.INFO = true, out.THUMBNAILSX = "0", out.THUMBNAILSY = "64";
    out.WriteToIni(ini);
    EXPECT_FALSE(ini.ValueExists("PATIENT", "OLDKEY"));
    EXPECT_EQ("v", ini.ReadString("OTHER", "K", ""));
    EXPECT_EQ("19800517", ini.ReadString("PATIENT", "BIRTHDAY", "?"));
    // READY is written as 0 and ERRORLEVEL as an empty key, so the request starts out unanswered
    // and no result of an earlier one is left in the section.
    EXPECT_EQ("0", ini.ReadString("PATIENT", "READY", "?"));
    EXPECT_TRUE(ini.ValueExists("PATIENT", "ERRORLEVEL"));
    EXPECT_EQ("", ini.ReadString("PATIENT", "ERRORLEVEL", "?"));
    // A switch that is off is written as 0 and not left out.
    EXPECT_EQ("0", ini.ReadString("PATIENT", "PVSIMP", "?"));

    TVddsTransferPatientDataParams in;
    in.ReadFromIni(ini);
    EXPECT_EQ("A_47", in.PATID);
    EXPECT_EQ("Berg", in.LASTNAME);
    EXPECT_EQ(EncodeDate(1980, 5, 17), in.BIRTHDAY);
    EXPECT_TRUE(in.MAKEMMOS);
    EXPECT_TRUE(in.INFO);
    EXPECT_FALSE(in.PVSIMP);

    // An impossible birthday makes the whole read fail, so a patient is not taken over with a
    // wrong date or silently without one.
    TMemIniFile bad("", "[PATIENT]\r\nBIRTHDAY=19800230\r\n");
    EXPECT_THROW(in.ReadFromIni(bad), EConvertError);
}

TEST(VddsParamsTest, AnImageDescriptionsRequestLeavesOutEmptyKeysButNotItsSwitches)
{
    TVddsTransferPatientDataParams transfer;
    transfer.PVS = "PRAX", transfer.BVS = "ORBENTA", transfer.PATID = "A1", transfer.THUMBNAILS = true;
    transfer.THUMBNAILSX = "100";
    TVddsImageDescriptionsRequestParams out;
    out.AssignFromTransferParams(transfer);
    // Of these extra keys one has no name and one has no value; EXTRA alone can be written.
    out.FurtherParams = {{"EXTRA", "1"}, {"", "nameless"}, {"EMPTY", ""}};
    TMemIniFile ini("", "");
    out.WriteToIni(ini);
    TStringList keys;
    ini.ReadSection("PATID", keys);
    // PVSIMP is listed although it is false, because switches are always written here, while
    // THUMBNAILSY and PRXNR are empty and missing. The extra key goes in front of READY and
    // ERRORLEVEL, which close the section.
    EXPECT_EQ("PVS,BVS,PATID,PVSIMP,THUMBNAILS,THUMBNAILSX,EXTRA,READY,ERRORLEVEL", keys.CommaText());

    TVddsImageDescriptionsRequestParams in;
    in.ReadFromIni(ini);
    EXPECT_TRUE(in.THUMBNAILS);
    EXPECT_EQ("100", in.THUMBNAILSX);
    // Extra keys go one way: EXTRA is in the file, but reading does not collect it into
    // FurtherParams.
    EXPECT_TRUE(in.FurtherParams.empty());
}

TEST(VddsParamsTest, AnImageRequestListsItsImagesAndFormats)
{
    TVddsImageRequestParams out;
    out.PVS = "PRAX";
    out.MmoIds = {"1_A_3", "1_A_4"};
    out.Formats = {"TIF", "JPG"};
    TMemIniFile ini("", "");
    out.WriteToIni(ini);
    // COUNT gives the number of images and the keys are numbered from 1, so the second of the two
    // is MMOID2.
    EXPECT_EQ("2", ini.ReadString("MMOIDS", "COUNT", ""));
    EXPECT_EQ("1_A_4", ini.ReadString("MMOIDS", "MMOID2", ""));
    EXPECT_EQ("TIF,JPG", ini.ReadString("MMOIDS", "EXT", ""));
    // Unlike the two requests above, this one writes no READY key.
    EXPECT_FALSE(ini.ValueExists("MMOIDS", "READY"));

    struct Case {
        std::string ext;
        // Entries are trimmed and empty ones dropped, so "JPG,,  PNG," leaves JPG and PNG. If
        // nothing is left, as with " , ,", the list becomes TIF and is not empty.
        std::vector<std::string> formats;
    } cases[] = {{"TIF, JPG", {"TIF", "JPG"}}, {"", {"TIF"}}, {"JPG,,  PNG,", {"JPG", "PNG"}}, {" , ,", {"TIF"}}};
    for (const Case& c : cases) {
        TMemIniFile file("", "[MMOIDS]\r\nCOUNT=1\r\nMMOID1=1_A_3\r\nEXT=" + c.ext + "\r\n");
        TVddsImageRequestParams in;
        in.ReadFromIni(file);
        EXPECT_EQ(c.formats, in.Formats) << c.ext;
        // The file names neither depth, so these are the defaults a reader gets for missing keys.
        EXPECT_EQ("24", in.COLORDEPTH);
        EXPECT_EQ("8", in.GRAYSCALE);
        EXPECT_EQ(std::vector<std::string>{"1_A_3"}, in.MmoIds);
    }
}

TEST(VddsParamsTest, TheCommandInfoNamesTheRegisteredProgram)
{
    TBvsRegisterInfo program;
    program.SectionName = "ORBENTA";
    program.MmoInfExport = {"/opt/ob/mmoinf", 2, "ev"};
    // The request object is a temporary that is gone after this statement, so the returned info
    // must not refer back to it. Path, OS flag and event come from the program's registration, the
    // rest from the kind of request.
    const auto info = TVddsImageDescriptionsRequestParams().GetCommandInfo(program);
    EXPECT_EQ("MMOINFEXPORT", info->CommandName);
    EXPECT_EQ("/opt/ob/mmoinf", info->ProgramPath);
    EXPECT_EQ(2, info->OsFlag);
    EXPECT_EQ("ev", info->EventName);
    EXPECT_EQ("VDDS image info export", info->Description);
    EXPECT_EQ("PATID", info->StatusSection);
    EXPECT_EQ("MmoInfExportParams", info->ParamsFilenameId);
    EXPECT_EQ("PatDatImportParams", TVddsTransferPatientDataParams().GetCommandInfo(program)->ParamsFilenameId);
    // The status section is the one the request writes its own keys to: MMOIDS here, PATID for the
    // image descriptions.
    EXPECT_EQ("MMOIDS", TVddsImageRequestParams().GetCommandInfo(program)->StatusSection);
}

}  // namespace
}  // namespace orbenta
