// What MAP2W is told on its start (state names, languages, the argument vector) and how the
// information files it leaves in the image folder are read: the fields against an independent ini
// reader, malformed numbers, files that are no plain information file, image names that would
// leave the folder, and the list of files already reported.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstdio>
#include <sstream>

#include "platform/rtl/SysUtils.h"
#include "platform/tests/TestSupport.h"
#include "plugins/driver_packages/ObDrvAcqActeon/Map2wImageInfo.h"
#include "plugins/driver_packages/ObDrvAcqActeon/Map2wLaunch.h"

namespace orbenta::ObDrvAcqActeon {
namespace {

using testing_support::TTempFolder;
using TArgs = std::vector<std::string>;

// Checks the parts of the driver that need no running MAP2W. The launch half compares names,
// language ids and argument vectors with tables of expected values. The reading half fills a
// TImageInfo, either from text with ParseImageInfo or from a file named relative to an open folder
// with ReadImageInfoAt, and both add their complaints to a list the caller passes in. The fixtures
// are also read by a Python script, and both readings are compared as one block of text.
TEST(Map2wLaunchTest, StateNamesAndTheChangeLine)
{
    EXPECT_EQ(Map2wStateName(TMap2wState::msNone), "msNone");
    EXPECT_EQ(Map2wStateName(TMap2wState::msMonitoringFolder), "msMonitoringFolder");
    EXPECT_EQ(Map2wStateName(TMap2wState::msStoppingMonitoring), "msStoppingMonitoring");
    // A value without a name comes out as its decimal number.
    EXPECT_EQ(Map2wStateName(static_cast<TMap2wState>(8)), "8");
    EXPECT_EQ(Map2wStateName(static_cast<TMap2wState>(200)), "200");
    EXPECT_EQ(Map2wStateChangeText(TMap2wState::msStarted, TMap2wState::msMonitoringFolder),
              "MAP2W state changed from 'msStarted' to 'msMonitoringFolder'");
}

TEST(Map2wLaunchTest, LanguagesOfTheHost)
{
    struct TCase {
        int32_t host;
        int32_t id;
        const char* name;
    };
    // The id is the low byte plus 1024 where that is a known language: 9 gives 1033, and 0x27 = 39
    // gives 1063. For 4 both 1028 and 2052 are known and the first is taken. An id of 0 stands for
    // no language and has an empty name.
    const TCase cases[] = {
        {9, 1033, "English"},           // English
        {0x409, 1033, "English"},       // only the low byte counts
        {7, 1031, "German"},
        {4, 1028, "Chinese (Taiwan)"},  // the +1024 id wins over 2052
        {0x27, 1063, "Lithuanian"},
        {0x7F, 0, ""},                  // neither id known: no switch
        {0, 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(Map2wLanguageId(c.host), c.id);
        EXPECT_EQ(Map2wLanguageName(c.id), c.name);
    }
    // Host value 4 leads to 1028, so the name of 2052 is asked for directly.
    EXPECT_EQ(Map2wLanguageName(2052), "Chinese (China)");
    EXPECT_EQ(Map2wLanguageName(1027), "");
}

TEST(Map2wLaunchTest, ArgumentVector)
{
    const std::string folder = "/home/u/.local/share/Orbenta/Acteon/PsPix-2/";
    struct TCase {
        const char* what;
        TMap2wLaunchInputs inputs;
        TArgs expected;
    };
    // The order of the switches is fixed: folder, language, doctor, patient, depth. A switch whose
    // value is missing is left out together with its value. The language is written in hexadecimal
    // without prefix or leading zeros, so 1031 becomes 407 and 2052 becomes 804. Quotes are
    // removed before a name is tested for being empty, so a name of two quotes gives no switch.
    const TCase cases[] = {
        {"English, both names, 16 bits",
         {folder, Map2wLanguageId(9), "DENT_NAME", "Ann Smith", Map2wOutput16},
         {"/image_path", folder, "/lang", "409", "/doctor", "DENT_NAME", "/patient", "Ann Smith", "/output16"}},
        {"unknown language gives no switch",
         {folder, Map2wLanguageId(0x7F), "", "", Map2wOutput16},
         {"/image_path", folder, "/output16"}},
        {"the default depth asks for 16 bits", {folder, 0, "", "", TMap2wLaunchInputs{}.OutputMode},
         {"/image_path", folder, "/output16"}},
        {"8 bits", {folder, 0, "", "", Map2wOutput8}, {"/image_path", folder, "/output8"}},
        {"the scanner's default depth adds no switch", {folder, 0, "", "", Map2wOutputDefault},
         {"/image_path", folder}},
        {"quotes are dropped from the names",
         {folder, 0, "Dr \"X\"", "Ann \"Bo\"", Map2wOutputDefault},
         {"/image_path", folder, "/doctor", "Dr X", "/patient", "Ann Bo"}},
        {"a name of quotes alone gives no switch", {folder, 0, "\"\"", "", Map2wOutputDefault},
         {"/image_path", folder}},
        {"German in hexadecimal", {folder, 1031, "", "", Map2wOutputDefault},
         {"/image_path", folder, "/lang", "407"}},
        {"upper-case digits", {folder, 2052, "", "", Map2wOutputDefault}, {"/image_path", folder, "/lang", "804"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Map2wArguments(c.inputs), c.expected);
    }
}

// Fifteen significant digits show 0.0305 as "0.0305" without the tail of its binary form, yet keep
// more than the six digits a stream prints by default.
std::string General15(double value)
{
    // The longest result, such as a negative number with a three-digit exponent, takes about 22
    // characters.
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// Labels, order and number format must match the script's output exactly, since the two are
// compared as whole strings. A new field has to be added on both sides.
std::string FieldLines(const TImageInfo& info)
{
    std::ostringstream out;
    out << "PatientName=" << info.PatientName << "\nDoctorName=" << info.DoctorName << "\nSensorType=" << info.SensorType
        << "\nSensorSerial=" << info.SensorSerial << "\nSensorSize=" << info.SensorSize
        << "\nSensorInside=" << info.SensorInside << "\nResolution=" << info.Resolution << "\nWidth=" << info.Width
        << "\nHeight=" << info.Height << "\nPixelWidth=" << General15(info.PixelWidth)
        << "\nPixelHeight=" << General15(info.PixelHeight) << "\nMire=" << (info.Mire ? 1 : 0)
        << "\nFile8=" << info.File8 << "\nFile16=" << info.File16 << "\n";
    return out.str();
}

std::string IndependentFieldLines(const std::string& file)
{
    QProcess python;
    python.start(OB_PYTHON3, QStringList{OB_NFO_FIELDS_SCRIPT, QString::fromStdString(file)});
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string. The wait is limited to 30 s.
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput().toStdString();
}

TEST(Map2wImageInfoTest, FixturesReadAsAnIndependentIniReaderReadsThem)
{
    for (const char* name : {"complete.nfo", "malformed.nfo", "casefolded.nfo"}) {
        SCOPED_TRACE(name);
        const int folder = ::open(OB_NFO_FIXTURES, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        TImageInfo info;
        std::vector<std::string> problems;
        // True for malformed.nfo as well: a bad value goes into problems and does not make the
        // read fail.
        EXPECT_TRUE(ReadImageInfoAt(folder, name, info, problems));
        ::close(folder);
        EXPECT_EQ(FieldLines(info), IndependentFieldLines(std::string(OB_NFO_FIXTURES) + "/" + name));
    }
}

TEST(Map2wImageInfoTest, CompleteFileGivesEveryField)
{
    std::vector<std::string> problems;
    TImageInfo info;
    // Differs from the name of the file read below, so a reader that overwrote it would be
    // noticed.
    info.FileName = "img.nfo";
    info.FileTime = 77;
    const int fd = ::open(OB_NFO_FIXTURES, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_TRUE(ReadImageInfoAt(fd, "complete.nfo", info, problems));
    ::close(fd);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(info.PatientName, "Ann Bo");
    EXPECT_EQ(info.SensorSize, 2);
    EXPECT_EQ(info.Width, 3);
    EXPECT_EQ(info.Height, 2);
    EXPECT_DOUBLE_EQ(info.PixelWidth, 0.0305);
    EXPECT_DOUBLE_EQ(info.PixelHeight, 0.031);
    EXPECT_TRUE(info.Mire);
    EXPECT_EQ(info.File8, "img_0001_8.bmp");
    EXPECT_EQ(info.File16, "img_0001_16.tif");
    // What the folder search found stays.
    EXPECT_EQ(info.FileName, "img.nfo");
    EXPECT_EQ(info.FileTime, 77);
}

TEST(Map2wImageInfoTest, PixelSizeThatIsNoNumberGivesNoPixelSize)
{
    struct TCase {
        const char* text;
        double size;
        bool problem;
    };
    // Empty or blank text counts as no value and is no problem. A decimal comma, a number beyond
    // the range of double (1e400) and "nan" are each refused with size 0 and one problem.
    const TCase cases[] = {
        {"0.02", 0.02, false}, {"", 0, false}, {"  ", 0, false}, {"wide", 0, true},
        {"1,5", 0, true},      {"1e400", 0, true}, {"nan", 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        TImageInfo info;
        std::vector<std::string> problems;
        ParseImageInfo(std::string("[acquisition]\nPixelWidth=") + c.text + "\n", info, problems);
        EXPECT_DOUBLE_EQ(info.PixelWidth, c.size);
        // The missing PixelHeight reads as 0 without a problem, so the count below concerns
        // PixelWidth alone.
        EXPECT_EQ(info.PixelHeight, 0);
        // ASSERT, because problems[0] is read next.
        ASSERT_EQ(problems.size(), c.problem ? 1U : 0U);
        if (c.problem) {
            EXPECT_EQ(problems[0], std::string("Invalid number:\r\n") + Trim(c.text));
        }
    }
}

TEST(Map2wImageInfoTest, OnlyPlainSmallFilesAreRead)
{
    const TTempFolder folder("acteon-nfo");
    folder.WriteFile("target.nfo", "[acquisition]\nwidth=5\n");
    // The target is itself readable, so a refusal can only be due to the link.
    std::filesystem::create_symlink(folder.PathOf("target.nfo"), folder.PathOf("link.nfo"));
    ASSERT_EQ(::mkfifo(folder.PathOf("pipe.nfo").c_str(), 0600), 0);
    // The 22 bytes of fields come on top of a full limit of semicolons, so the file is 22 bytes
    // too long although its fields are well formed.
    folder.WriteFile("large.nfo", "[acquisition]\nwidth=5\n" + std::string(Map2wInfoFileMaxBytes, ';'));
    // 22 bytes of fields and the semicolon make 23, and the filler brings the file to exactly the
    // limit, which is still accepted.
    folder.WriteFile("limit.nfo", "[acquisition]\nwidth=6\n;" +
                                      std::string(Map2wInfoFileMaxBytes - 23, 'x'));
    // Guards the 23 above: if the text changes and the number does not, the test stops here
    // instead of checking the wrong size.
    ASSERT_EQ(std::filesystem::file_size(folder.PathOf("limit.nfo")), static_cast<uintmax_t>(Map2wInfoFileMaxBytes));
    std::filesystem::create_directory(folder.PathOf("folder.nfo"));
    const int fd = ::open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct TCase {
        const char* name;
        bool read;
        int32_t width;
    };
    // The FIFO would block a reader that waited for its writer.
    const TCase cases[] = {{"target.nfo", true, 5}, {"limit.nfo", true, 6}, {"link.nfo", false, 0},
                           {"pipe.nfo", false, 0},  {"large.nfo", false, 0}, {"folder.nfo", false, 0},
                           {"missing.nfo", false, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TImageInfo info;
        std::vector<std::string> problems;
        EXPECT_EQ(ReadImageInfoAt(fd, c.name, info, problems), c.read);
        // A refused file leaves the fields untouched: link.nfo and large.nfo both hold width=5,
        // but 0 is expected.
        EXPECT_EQ(info.Width, c.width);
        EXPECT_EQ(problems.size(), c.read ? 0U : 1U);
    }
    ::close(fd);
}

TEST(Map2wImageInfoTest, ImageNamesStayInsideTheFolder)
{
    // Dots inside or in front of a name are allowed; only the whole names "." and ".." are
    // special.
    for (const char* name : {"img.bmp", "a..b.bmp", ".hidden.tif", "x"}) EXPECT_TRUE(IsBareImageFileName(name)) << name;
    // A slash is refused wherever it stands, even at the end.
    for (const char* name : {"", ".", "..", "../x.bmp", "/etc/passwd", "sub/x.bmp", "x.bmp/"})
        EXPECT_FALSE(IsBareImageFileName(name)) << name;
    // The length is given so that the NUL is part of the name. Taken as a C string it would end
    // there and become "x", which is accepted above.
    EXPECT_FALSE(IsBareImageFileName(std::string_view("x\0.bmp", 6)));
}

TEST(Map2wImageInfoTest, DetectedListFindsTheFirstEntryWithoutRegardToCase)
{
    TImageDetectedList list;
    EXPECT_EQ(list.Find("a.nfo"), nullptr);
    // Two entries with the same name but times 1 and 2: the list keeps both, and the time tells
    // which one Find returns.
    for (int64_t time : {1, 2}) {
        auto info = std::make_unique<TImageInfo>();
        info->FileName = "Img_01.NFO";
        info->FileTime = time;
        // The list takes over ownership, so info is empty after this.
        list.Add(std::move(info));
    }
    ASSERT_NE(list.Find("img_01.nfo"), nullptr);
    EXPECT_EQ(list.Find("img_01.nfo")->FileTime, 1);
    EXPECT_EQ(list.Find("img_02.nfo"), nullptr);
    list.Clear();
    // Clear must drop both entries, after which the name counts as never reported.
    EXPECT_EQ(list.Count(), 0U);
    EXPECT_EQ(list.Find("img_01.nfo"), nullptr);
}

}  // namespace
}  // namespace orbenta::ObDrvAcqActeon
