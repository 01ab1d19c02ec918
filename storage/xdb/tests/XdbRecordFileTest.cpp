/*
 * Checks how typed values travel to and from ini text, and how a record file is loaded, changed
 * and saved. The first group of tests works on an in-memory ini: raw text goes in through
 * WriteString and comes out through TIniFileReader, or TIniFileWriter produces the text and the
 * stored form is compared. The second group opens TXdbRecordFile on real files in a temporary
 * folder, edits through Ini() and compares the bytes on disk after Save. There, ConfigParserDump
 * serves as a second reader that shares no code with the writer.
 */
#include "storage/xdb/XdbRecordFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <iterator>

#include "platform/rtl/Convert.h"
#include "platform/rtl/DateTime.h"
#include "storage/xdb/IniFileReader.h"
#include "storage/xdb/IniFileWriter.h"
#include "storage/xdb/tests/XdbTestSupport.h"

namespace orbenta {
namespace {

using testing_support::ReadWholeFile;
using testing_support::TTempFolder;
using xdbtest::ConfigParserDump;
using xdbtest::TCapturedMessages;

// The comparison with the marker is an exact EXPECT_EQ, so XdbInvalidFloat has to be a value that
// equals itself; a NaN would fail here.
TEST(XdbValuesTest, FloatsReadWithEitherSeparatorAndLettersGiveTheMarkerWithTheMessage)
{
    struct TCase {
        const char* Stored;  // nullptr: no key
        double Expected;
        bool Message;
    };
    // A missing key yields the caller's default, 42, while a key that is present but empty yields
    // 0. One comma or one dot is a decimal separator; "1,5,2" has two and counts as unreadable.
    const TCase cases[] = {
        {nullptr, 42, false}, {"", 0, false},       {"1,5", 1.5, false},        {"1.5", 1.5, false},
        {"-0,25", -0.25, false}, {"1E20", 1E20, false}, {"abc", XdbInvalidFloat, true}, {"1,5,2", XdbInvalidFloat, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored ? c.Stored : "<missing>");
        TMemIniFile ini("");
        if (c.Stored) ini.WriteString("S", "K", c.Stored);
        // Created anew for each case, so a message from one case cannot be counted in the next.
        TCapturedMessages messages;
        EXPECT_EQ(c.Expected, TIniFileReader::ReadFloat(ini, "S", "K", 42));
        if (c.Message)
            EXPECT_EQ(std::vector<std::string>{"Invalid number:\r\n" + std::string(c.Stored)}, messages.Texts);
        else
            EXPECT_TRUE(messages.Texts.empty());
    }
}

TEST(XdbValuesTest, IntegersBooleansAndDates)
{
    TMemIniFile ini("");
    // "0x1F" and "$10" are both hexadecimal, 31 and 16. "24-2-9 1:2:3" has a two-digit year and no
    // leading zeros and still means 2024-02-09 01:02:03. 2024 is a leap year, so d1 is a real day
    // and d4 is not.
    for (auto [key, value] : {std::pair{"dec", "-17"}, {"hex", "0x1F"}, {"dollar", "$10"}, {"word", "ten"}, {"two", "2"},
                              {"d1", "2024-02-29"}, {"d2", "2024-02-29 13:05:09"}, {"d3", "24-2-9 1:2:3"},
                              {"d4", "2024-02-30"}, {"d5", "yesterday"}, {"d6", ""}})
        ini.WriteString("S", key, value);
    EXPECT_EQ(-17, TIniFileReader::ReadInteger(ini, "S", "dec", 5));
    EXPECT_EQ(31, TIniFileReader::ReadInteger(ini, "S", "hex", 5));
    EXPECT_EQ(16, TIniFileReader::ReadInteger(ini, "S", "dollar", 5));
    EXPECT_EQ(5, TIniFileReader::ReadInteger(ini, "S", "word", 5));
    EXPECT_EQ(5, TIniFileReader::ReadInteger(ini, "S", "missing", 5));
    // A number other than 1 also counts as true; the default is false here, so the result must
    // come from the stored "2".
    EXPECT_TRUE(TIniFileReader::ReadBool(ini, "S", "two", false));
    EXPECT_TRUE(TIniFileReader::ReadBool(ini, "S", "word", true)) << "not a number: the default";
    EXPECT_EQ(EncodeDate(2024, 2, 29), TIniFileReader::ReadDateTime(ini, "S", "d1"));
    EXPECT_EQ(EncodeDateTime(2024, 2, 29, 13, 5, 9, 0), TIniFileReader::ReadDateTime(ini, "S", "d2"));
    EXPECT_EQ(EncodeDateTime(2024, 2, 9, 1, 2, 3, 0), TIniFileReader::ReadDateTime(ini, "S", "d3"));
    for (const char* unreadable : {"d4", "d5", "d6", "missing"})
        EXPECT_EQ(0, TIniFileReader::ReadDateTime(ini, "S", unreadable)) << unreadable;
}

TEST(XdbValuesTest, WrittenFormsReadBack)
{
    TMemIniFile ini("");
    // With false, values are written even where they equal the default, so "zero" below gets a
    // key.
    const TIniFileWriter w(false);
    const TDateTime when = EncodeDateTime(2025, 12, 31, 23, 59, 58, 0);
    w.WriteDateTime(ini, "S", "midnight", EncodeDate(2025, 1, 2));
    w.WriteDateTime(ini, "S", "time", when);
    w.WriteDateTime(ini, "S", "zero", 0);
    // The value is the last argument. It is stored with 15 digits, which is not enough to restore
    // the same double, so the text is compared and not the number read back.
    w.WriteFloat(ini, "S", "third", 0, 1.0 / 3);
    // CR LF and a lone LF both become one "^", and reading turns "^" into CR LF, so mixed line
    // ends come back uniform.
    w.WriteMultiLine(ini, "S", "lines", "one\r\ntwo\nthree");
    w.WriteQuoted(ini, "S", "quoted", " it's ");
    // CR and LF are replaced by one space each, hence the two spaces in the expected text.
    w.WriteString(ini, "S", "injected", "Smith\r\nPatientID=other");
    EXPECT_EQ("2025-01-02", ini.ReadString("S", "midnight", ""));
    EXPECT_EQ("2025-12-31 23:59:58", ini.ReadString("S", "time", ""));
    // The fallback "x" tells an empty stored value from a missing key: a zero date is written as
    // an empty text.
    EXPECT_EQ("", ini.ReadString("S", "zero", "x"));
    EXPECT_EQ(when, TIniFileReader::ReadDateTime(ini, "S", "time"));
    EXPECT_EQ("0.333333333333333", ini.ReadString("S", "third", ""));
    EXPECT_EQ("one^two^three", ini.ReadString("S", "lines", ""));
    EXPECT_EQ("one\r\ntwo\r\nthree", TIniFileReader::ReadMultiLine(ini, "S", "lines", ""));
    EXPECT_EQ("' it''s '", ini.ReadString("S", "quoted", ""));
    EXPECT_EQ(" it's ", TIniFileReader::ReadQuoted(ini, "S", "quoted", ""));
    EXPECT_EQ("Smith  PatientID=other", ini.ReadString("S", "injected", "")) << "a text never adds a key";
    EXPECT_FALSE(ini.ValueExists("S", "PatientID"));
}

TEST(XdbValuesTest, SkipDefaultsOmitsOnlyWhatReadsBackUnchanged)
{
    TMemIniFile ini("");
    const TIniFileWriter skip(true);
    skip.WriteInteger(ini, "S", "int", 7, 7);
    skip.WriteFloat(ini, "S", "float", 255, 255);
    skip.WriteBool(ini, "S", "bool", false, false);
    skip.WriteString(ini, "S", "text", "");
    TStringList keys;
    ini.ReadSection("S", keys);
    EXPECT_EQ(0, keys.Count()) << "defaults over missing keys are not written";

    // A stored value that differs is overwritten with the default, or it would read back.
    for (auto [key, value] : {std::pair{"int", "9"}, {"float", "1"}, {"bool", "1"}, {"text", "old"}})
        ini.WriteString("S", key, value);
    // If the skipping looked only at the argument, the stored 9 would survive and the read with
    // default 7 would return 9.
    skip.WriteInteger(ini, "S", "int", 7, 7);
    skip.WriteFloat(ini, "S", "float", 255, 255);
    skip.WriteBool(ini, "S", "bool", false, false);
    skip.WriteString(ini, "S", "text", "");
    EXPECT_EQ(7, TIniFileReader::ReadInteger(ini, "S", "int", 7));
    EXPECT_EQ(255, TIniFileReader::ReadFloat(ini, "S", "float", 255));
    EXPECT_FALSE(TIniFileReader::ReadBool(ini, "S", "bool", false));
    EXPECT_EQ("", TIniFileReader::ReadString(ini, "S", "text", ""));
}

TEST(XdbRecordFileTest, NamesIgnoreCaseLinesEndInCrLfAndConfigParserReadsTheFile)
{
    TTempFolder folder("xdb-record");
    const std::string name = folder.PathOf("Img1.ini");
    // Lower-case names, spaces around "=" and bare LF line ends, so the expected text shows what a
    // save normalises and what it keeps: existing names keep their spelling, and a new key goes to
    // the end of its own section, before [Other].
    folder.WriteFile("Img1.ini", "[imagedata]\nnotes = old\n[Other]\nk=v\n");
    {
        TXdbRecordFile file(name);
        EXPECT_EQ("old", file.Ini().ReadString("ImageData", "NOTES", ""));
        TIniFileWriter(false).WriteString(file.Ini(), "IMAGEDATA", "Notes", "new");
        // Only the first "=" separates key and value; the later "=", ";" and "%" belong to the
        // value and must survive both readers.
        TIniFileWriter(false).WriteString(file.Ini(), "ImageData", "Doctor", "Dr. A = B; C % D");
        file.Save();
    }
    EXPECT_EQ("[imagedata]\r\nnotes=new\r\nDoctor=Dr. A = B; C % D\r\n[Other]\r\nk=v\r\n", ReadWholeFile(name));
    EXPECT_EQ("imagedata|notes|new\nimagedata|Doctor|Dr. A = B; C % D\nOther|k|v\n", ConfigParserDump(name));
}

TEST(XdbRecordFileTest, TextsAreStoredInTheAnsiCodePage)
{
    // The code page is changed for more than this test, so it is put back at the end. The checks
    // in between are EXPECTs, which do not leave the test early when they fail.
    const int saved = AnsiCodePage();
    ASSERT_TRUE(SetAnsiCodePage(1252));
    TTempFolder folder("xdb-record");
    const std::string name = folder.PathOf("PatInfo.ini");
    {
        TXdbRecordFile file(name);
        // In memory the u-umlaut is the two UTF-8 bytes C3 BC; in code page 1252 it is the single
        // byte FC.
        TIniFileWriter(false).WriteString(file.Ini(), "PatientData", "LastName", "M\xC3\xBCller");
        file.Save();
    }
    EXPECT_EQ("[PatientData]\r\nLastName=M\xFCller\r\n", ReadWholeFile(name));
    EXPECT_EQ("PatientData|LastName|M\xC3\xBCller\n", ConfigParserDump(name, "cp1252"));
    EXPECT_EQ("M\xC3\xBCller", TXdbRecordFile(name).Ini().ReadString("PatientData", "LastName", ""));
    SetAnsiCodePage(saved);
}

TEST(XdbRecordFileTest, UnchangedRecordIsNotWrittenAndBadFilesAreRefused)
{
    TTempFolder folder("xdb-record");
    // The bare LF line ends reveal any rewrite, since a save that writes would turn them into CR
    // LF.
    const std::string name = folder.WriteFile("Img2.ini", "; made by hand\n[ImageData]\nNotes=x\n");
    {
        TXdbRecordFile file(name);
        TIniFileWriter(false).WriteString(file.Ini(), "ImageData", "Notes", "x");
        file.Save();
    }
    EXPECT_EQ("; made by hand\n[ImageData]\nNotes=x\n", ReadWholeFile(name)) << "nothing changed, nothing written";

    // The link points to a readable record, so the refusal can only be due to the link itself.
    std::filesystem::create_symlink(name, folder.PathOf("Img3.ini"));
    EXPECT_THROW(TXdbRecordFile(folder.PathOf("Img3.ini")), EFOpenError);
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(0, ::mkfifo(folder.PathOf("Img4.ini").c_str(), 0600));
    EXPECT_THROW(TXdbRecordFile(folder.PathOf("Img4.ini")), EFOpenError) << "a FIFO neither blocks nor is read";
    // One byte above the limit, the smallest size that must be refused.
    std::filesystem::resize_file(folder.WriteFile("Img5.ini", ""), MaxXdbRecordBytes + 1);
    EXPECT_THROW(TXdbRecordFile(folder.PathOf("Img5.ini")), EFOpenError);
}

TEST(XdbRecordFileTest, FailedSaveLeavesTheOldRecord)
{
    TTempFolder folder("xdb-record");
    const std::string name = folder.WriteFile("Img6.ini", "[ImageData]\r\nNotes=old\r\n");
    // Opened while the folder is still writable; the edit below stays in memory until Save.
    TXdbRecordFile file(name);
    TIniFileWriter(false).WriteString(file.Ini(), "ImageData", "Notes", "new");
    // The folder can still be listed and entered, but no file can be created in it. For an
    // ordinary owner Img6.ini itself remains writable, so a save that overwrote it in place would
    // succeed and fail this test.
    std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    {
        // Root writes into read-only folders: the save is tried as a user who is not root.
        const bool asUser = ::geteuid() == 0;
        if (asUser) {
            ASSERT_EQ(0, ::seteuid(65534));
        }
        // An EXPECT and not an ASSERT, so that the user is switched back even if nothing is
        // thrown.
        EXPECT_THROW(file.Save(), EFCreateError);
        // Only the effective user was changed, which is why the process may return to root.
        if (asUser) {
            ASSERT_EQ(0, ::seteuid(0));
        }
    }
    // Needed before the temporary folder can be emptied again.
    std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_all);
    EXPECT_EQ("[ImageData]\r\nNotes=old\r\n", ReadWholeFile(name));
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder.Path()), {})) << "no temporary file is left";
}

}  // namespace
}  // namespace orbenta
