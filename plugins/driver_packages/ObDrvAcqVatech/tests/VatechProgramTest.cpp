// The Vatech acquisition program road: settings as stored, the patient hand-over (read back by
// python's configparser), the run of the stand-in program with its argument vector, what is
// taken afterwards, and the pixel-size readers (DICOM fixtures made by dcmtk's dump2dcm).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/tests/ChildProcess.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/values/PersistentValues.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/Registry.h"
#include "plugins/driver_packages/ObDrvAcqVatech/VatechAcqSdk.h"

namespace orbenta::ObDrvAcqVatech {
namespace {

namespace fs = std::filesystem;
using testing_support::TTempFolder;

// What python's configparser reads in Section of File: "key=value" lines, then the section names.
std::string ReadIniWithPython(const std::string& File, const std::string& Section)
{
    // A parser from outside this program shows how another reader sees the file. The options keep
    // its own rules out of the way: without interpolation a percent sign stays plain text,
    // strict=False accepts duplicates, and optionxform=str keeps the case of the keys, which would
    // otherwise be lowered. A missing section raises in the script and so fails the exit code
    // check.
    const std::string script =
        "import configparser,sys\n"
        "c=configparser.ConfigParser(interpolation=None,strict=False)\n"
        "c.optionxform=str\n"
        "c.read(sys.argv[1],encoding='utf-8')\n"
        "for k,v in c[sys.argv[2]].items(): print(k+'='+v)\n"
        "print('sections='+','.join(c.sections()))\n";
    testing_support::TChildProcess python(OB_PYTHON3, {"-c", script, File, Section}, true);
    std::string out;
    while (const auto line = python.ReadLine()) out += *line + "\n";
    EXPECT_EQ(0, python.Wait()) << out;
    return out;
}

// Places the value between two other entries, so that the reader has to find both its start and
// its end.
std::string Tag(const std::string& Value) { return "[Version]2" + std::string("[Calibration]") + Value + "[Next]x"; }

// Five filler bytes followed by the two sizes as raw 8-byte doubles in the machine's byte order,
// 21 bytes in all. The sizes are in millimetres: 0.025 is read back as 25 micrometres.
std::string Calibration(double X, double Y)
{
    std::string value = "abcde";
    value.append(reinterpret_cast<const char*>(&X), 8);
    value.append(reinterpret_cast<const char*>(&Y), 8);
    return value;
}

TEST(VatechTagFile, CalibrationGivesMicrometresAndBadEntriesGiveNothing)
{
    struct TCase {
        const char* name;
        std::string bytes;
        bool found;
        double x, y;
    };
    const double nan = std::nan("");
    // The short value has 12 bytes instead of 21. In the row without a calibration the same bytes
    // stand under another name and must not be taken.
    const TCase cases[] = {
        {"two sizes", Tag(Calibration(0.025, 0.03)), true, 25, 30},
        {"the last entry", "[Calibration]" + Calibration(0.05, 0.05), true, 50, 50},
        {"a short value", Tag("abcde1234567"), false, 0, 0},
        {"no calibration", "[Version]1[Other]" + Calibration(0.05, 0.05), false, 0, 0},
        {"not a number", Tag(Calibration(nan, 0.05)), false, 0, 0},
        {"a negative size", Tag(Calibration(-0.05, 0.05)), false, 0, 0},
        {"an unclosed name", "[Calibration", false, 0, 0},
        {"nothing", "", false, 0, 0},
    };
    for (const TCase& c : cases) {
        // Started at -1, so the zeros expected in the failing rows show that the reader sets both
        // values even when it finds nothing.
        double x = -1, y = -1;
        EXPECT_EQ(c.found, ReadPixelSizeFromTagBytes(c.bytes, x, y)) << c.name;
        EXPECT_NEAR(c.x, x, 1e-9) << c.name;
        EXPECT_NEAR(c.y, y, 1e-9) << c.name;
    }
}

TEST(VatechTagFile, AnEmptyOrMissingNameRaisesItsMessage)
{
    double x = 0, y = 0;
    try {
        ReadPixelSizeFromTagFile("", x, y);
        // Reached only when nothing was raised; FAIL then leaves the test at once.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ("ReadPixelSizeFromTagFile: filename parameter is empty", e.what());
    }
    try {
        ReadPixelSizeFromTagFile("/nonexistent/a.TAG", x, y);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ("ReadPixelSizeFromTagFile: file does not exist: /nonexistent/a.TAG", e.what());
    }
}

// A DICOM file made by dcmtk from a dump with Lines in its data set.
std::string MadeByDcmtk(const TTempFolder& Temp, const std::string& Name, const std::string& Lines)
{
    const std::string dump = Temp.PathOf(Name + ".txt");
    // The temporary stream is closed at the end of this statement, so the dump is complete on disk
    // before the tool reads it.
    std::ofstream(dump) << "(0002,0010) UI =LittleEndianExplicit\n(0008,0060) CS [DX]\n" << Lines;
    const std::string file = Temp.PathOf(Name + ".dcm");
    testing_support::TChildProcess tool("/usr/bin/dump2dcm", {"--write-file", dump, file}, true);
    std::string out;
    while (const auto line = tool.ReadLine()) out += *line;
    // The output is read to its end before the wait, so the tool cannot hang on a full pipe, and
    // its messages explain a failure.
    EXPECT_EQ(0, tool.Wait()) << out;
    return file;
}

TEST(VatechDicomPixelSize, TheFirstSpacingPresentWinsAndItsFirstValueIsVertical)
{
    TTempFolder temp("vatech-dcm");
    struct TCase {
        const char* name;
        std::string lines;
        double x, y;
    };
    // The first value of a spacing is the distance between rows, so "0.03\0.02" gives y = 30 and x
    // = 20. The first row holds two spacings with (0018,1164) written first, yet (0028,0030) wins:
    // the reader's preference counts, not the order in the file.
    const TCase cases[] = {
        {"pixel spacing first", "(0018,1164) DS [0.1\\0.1]\n(0028,0030) DS [0.03\\0.02]\n", 20, 30},
        {"imager spacing only", "(0018,1164) DS [0.04\\0.05]\n", 50, 40},
        {"nominal scanned only", "(0018,2010) DS [0.07\\0.07]\n", 70, 70},
        // A spacing beyond a metre (1e308 mm would be infinite in micrometres) is passed over.
        {"spacing too large", "(0028,0030) DS [1e308\\1]\n(0018,1164) DS [0.04\\0.05]\n", 50, 40},
        {"none", "", 0, 0},
    };
    int n = 0;
    for (const TCase& c : cases) {
        const std::string file = MadeByDcmtk(temp, "f" + std::to_string(n++), c.lines);
        double x = -1, y = -1;
        // True means that the file could be read as DICOM, not that it holds a spacing: the row
        // without one also returns true, with both sizes 0.
        EXPECT_TRUE(ReadDicomPixelSizeFromFile(file, x, y)) << c.name;
        EXPECT_NEAR(c.x, x, 1e-6) << c.name;
        EXPECT_NEAR(c.y, y, 1e-6) << c.name;
    }
    std::ofstream(temp.PathOf("a.bmp")) << "BM not dicom";
    double x = 0, y = 0;
    EXPECT_FALSE(ReadDicomPixelSizeFromFile(temp.PathOf("a.bmp"), x, y));
}

TEST(VatechSettings, MissingValuesGiveTheDefaultsAndAllKeysSurviveAStore)
{
    TVatechAcqSettings settings;
    // The temporary values object lives until the end of this statement, long enough for Load.
    settings.Load(TPersistentValues::Create("Settings").get());
    EXPECT_EQ(TPatInfoSaveMode::psmIniFile, settings.PatStorageMode);
    EXPECT_EQ("PATIENT_INFO", settings.Ini.Section);
    EXPECT_EQ("NAME", settings.Ini.Keys.Name);
    EXPECT_EQ("szBirthday", settings.Registry.Values.Birthday);

    settings.ExeFn = "/opt/vatech/acq";
    settings.PatStorageMode = TPatInfoSaveMode::psmRegistry;
    settings.Ini.Keys.Name = "FULLNAME";
    settings.Registry.Values.Birthday = "szBorn";
    // The default pixel size and the command parameters of one modality, standing for its whole
    // page.
    settings.Modalities[vmTomo] = {12.5, "-t"};
    const IntfPtr<IPersistentValues> values = TPersistentValues::Create("Settings");
    settings.Save(values.get());
    // The mode is stored by its name, not by its number.
    EXPECT_EQ("psmRegistry", values->GetString("PatStorageMode", ""));
    TVatechAcqSettings read;
    read.Load(values.get());
    EXPECT_EQ("/opt/vatech/acq", read.ExeFn);
    EXPECT_EQ(TPatInfoSaveMode::psmRegistry, read.PatStorageMode);
    EXPECT_EQ("FULLNAME", read.Ini.Keys.Name);
    EXPECT_EQ("szBorn", read.Registry.Values.Birthday);
    EXPECT_EQ(12.5, read.Modalities[vmTomo].DefPixSz);
    EXPECT_EQ("-t", read.Modalities[vmTomo].CmdParameters);

    values->SetString("PatStorageMode", "psmSomethingElse");
    read.Load(values.get());
    // The object held psmRegistry from the load before, so an unknown name sets the default and
    // does not keep the old value.
    EXPECT_EQ(TPatInfoSaveMode::psmIniFile, read.PatStorageMode);
}

TEST(VatechSettings, OlderRecordsWithTopLevelSizesAreTakenOver)
{
    struct TCase {
        double pano, ceph;
        double intra, pan, cephOut, tomo;
    };
    // The panoramic size fills all four modalities, and a cephalometric size other than 0 then
    // replaces the one for vmCeph. Without a panoramic size nothing is taken over: 0 and 40 leave
    // all four at 0.
    const TCase cases[] = {{30, 0, 30, 30, 30, 30}, {30, 40, 30, 30, 40, 30}, {0, 40, 0, 0, 0, 0}};
    for (const TCase& c : cases) {
        const IntfPtr<IPersistentValues> values = TPersistentValues::Create("Settings");
        values->SetString("ExeFn", "x");
        values->SetDouble("DefPanoPixSz", c.pano);
        values->SetDouble("DefCephPixSz", c.ceph);
        TVatechAcqSettings settings;
        settings.Load(values.get());
        EXPECT_EQ(c.intra, settings.Modalities[vmIntra].DefPixSz) << c.pano << " " << c.ceph;
        EXPECT_EQ(c.pan, settings.Modalities[vmPan].DefPixSz);
        EXPECT_EQ(c.cephOut, settings.Modalities[vmCeph].DefPixSz);
        EXPECT_EQ(c.tomo, settings.Modalities[vmTomo].DefPixSz);
    }
    // A record of this version keeps its pages whatever the top-level values say.
    const IntfPtr<IPersistentValues> values = TPersistentValues::Create("Settings");
    values->SetDouble("DefPanoPixSz", 30);
    // Creating one page is enough to mark the record as a current one. vmIntra then stays 0
    // although the top-level value of 30 is there.
    values->GetValues("pan", true)->SetDouble("DefPixSz", 44);
    TVatechAcqSettings settings;
    settings.Load(values.get());
    EXPECT_EQ(44, settings.Modalities[vmPan].DefPixSz);
    EXPECT_EQ(0, settings.Modalities[vmIntra].DefPixSz);
}

TEST(VatechSettings, APixelSizeTakesEitherSeparatorAndTextThatIsNoNumberIsRefused)
{
    EXPECT_EQ(std::optional<double>(25.5), ParsePixelSizeText("25,5"));
    EXPECT_EQ(std::optional<double>(25.5), ParsePixelSizeText(" 25.5 "));
    // An empty field is valid and means 0, unlike text that cannot be read.
    EXPECT_EQ(std::optional<double>(0), ParsePixelSizeText(""));
    // 1e400 is well formed but too large for a double, so it is refused along with the malformed
    // texts and the negative size.
    for (const char* bad : {"abc", "25,5,1", "-3", "1e400", "25 5"}) EXPECT_EQ(std::nullopt, ParsePixelSizeText(bad)) << bad;
}

TEST(VatechPatient, AgeCountsWholeYearsOfAQuarterDayMore)
{
    const TDateTime born = EncodeDate(2000, 3, 1);
    // A year of 365 days is not yet a whole one of 365.25.
    EXPECT_EQ(0, VatechAge(born, EncodeDate(2001, 3, 1)));
    // 366 / 365.25 is just above 1, whereas 365 / 365.25 the day before is just below.
    EXPECT_EQ(1, VatechAge(born, EncodeDate(2001, 3, 2)));
    // The 24 years hold six leap days, 8766 days in all, and 8766 / 365.25 is exactly 24.
    EXPECT_EQ(24, VatechAge(born, EncodeDate(2024, 3, 1)));
    EXPECT_EQ("M", VatechGenderText(0));
    EXPECT_EQ("F", VatechGenderText(1));
    EXPECT_EQ("M", VatechGenderText(2));
    EXPECT_EQ("", VatechGenderText(3));
}

class VatechRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(temp.PathOf("ct"));
        sdk.ExeFn = OB_FAKE_VATECH_PROGRAM;
        sdk.ImageFn = temp.PathOf("image.bmp");
        sdk.Ini.FileName = temp.PathOf("patient.ini");
        sdk.OnImage = [this](const std::string& Image, const std::string& TagFile) { images.push_back({Image, TagFile}); };
        sdk.OnCtFolder = [this](const std::string& Folder, const std::vector<std::string>& Files) {
            ctFolder = Folder;
            ctFiles = Files;
        };
    }
    // One argument per line, the program itself first. The result is empty when the program never
    // ran.
    std::vector<std::string> Argv()
    {
        std::vector<std::string> lines;
        std::ifstream in(temp.PathOf("argv.txt"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Stays the first member, because the environment value and the program list below are made
    // from its path.
    TTempFolder temp{"vatech-run"};
    testing_support::TScopedEnv dir_{"OB_FAKE_VATECH_DIR", temp.Path().string()};
    testing_support::TScopedProgramList programs_{temp.PathOf("admin"), {}};
    TVatechAcqSdk sdk;
    std::vector<std::pair<std::string, std::string>> images;
    std::string ctFolder;
    std::vector<std::string> ctFiles;
};

TEST_F(VatechRun, AProgramTheAdministratorDidNotListDoesNotRun)
{
    try {
        sdk.Run({});
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string("Vatech acquisition program is not allowed: ") + OB_FAKE_VATECH_PROGRAM, e.what());
    }
    // The refusal comes before the hand-over: neither has the program run nor has the patient's
    // data been written.
    EXPECT_FALSE(fs::exists(temp.PathOf("argv.txt")));
    EXPECT_FALSE(fs::exists(sdk.Ini.FileName));
}

TEST_F(VatechRun, ChecksComeFirstWithTheirMessages)
{
    struct TCase {
        std::string exe, image, ct, message;
    };
    const TCase cases[] = {
        {"", "i", "", "Vatech acquisition program not configured"},
        {"/nonexistent/acq", "i", "", "Vatech acquisition program does not exist: /nonexistent/acq"},
        {OB_FAKE_VATECH_PROGRAM, "", "", "Vatech image filename is not configured"},
        {OB_FAKE_VATECH_PROGRAM, "i", "/nonexistent/ct", "Vatech CT output folder does not exist: /nonexistent/ct"},
    };
    for (const TCase& c : cases) {
        sdk.ExeFn = c.exe, sdk.ImageFn = c.image, sdk.CtPath = c.ct;
        try {
            sdk.Run({});
            ADD_FAILURE() << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(c.message, e.what());
        }
    }
}

TEST_F(VatechRun, TheParametersAreOneArgumentVectorAndThePatientGoesToTheIniFile)
{
    programs_.Allow(OB_FAKE_VATECH_PROGRAM);
    TVatechSdkAcqParameters patient;
    // An empty chart number is written as "0" and an empty first name as "_", so the program still
    // finds a value under each key.
    patient.ChartNo = "";
    patient.FirstName = "";
    // The line breaks are dropped when the value is written, so the bracketed text stays inside
    // the name and opens no section of its own.
    patient.LastName = "Berg\r\n[EVIL]\r\nx=1";
    patient.Gender = 1;
    patient.BirthDate = EncodeDate(1980, 5, 17);
    // Quotes hold one argument together and are removed. The semicolon and what follows arrive as
    // ordinary arguments, since no shell reads the line.
    patient.CmdParameters = "bmp \"" + temp.PathOf("image.bmp") + "\" 7 5 0.02 ; rm -rf /";
    sdk.Run(patient);
    const std::vector<std::string> argv = Argv();
    ASSERT_EQ((std::vector<std::string>{OB_FAKE_VATECH_PROGRAM, "bmp", temp.PathOf("image.bmp"), "7", "5", "0.02", ";", "rm",
                                        "-rf", "/", "--"}),
              argv);
    const std::string ini = ReadIniWithPython(sdk.Ini.FileName, "PATIENT_INFO");
    EXPECT_NE(std::string::npos, ini.find("CHARTNO=0\n")) << ini;
    EXPECT_NE(std::string::npos, ini.find("FNAME=_\n")) << ini;
    EXPECT_NE(std::string::npos, ini.find("LNAME=Berg[EVIL]x=1\n")) << ini;
    // The full name is the first and last name joined by "^", built from the values after their
    // replacement.
    EXPECT_NE(std::string::npos, ini.find("NAME=_^Berg[EVIL]x=1\n")) << ini;
    EXPECT_NE(std::string::npos, ini.find("GENDER=F\n")) << ini;
    EXPECT_NE(std::string::npos, ini.find("BIRTHDAY=19800517\n")) << ini;
    EXPECT_NE(std::string::npos, ini.find("sections=PATIENT_INFO\n")) << "no section opened by a value: " << ini;
    ASSERT_EQ(1u, images.size());
    EXPECT_EQ(temp.PathOf("image.bmp"), images[0].first);
    // The tag file's name is the image's with the extension replaced by .TAG.
    EXPECT_EQ(temp.PathOf("image.TAG"), images[0].second);
}

TEST_F(VatechRun, WithoutStorageNothingIsWrittenAndAnUnchangedImageIsNotTaken)
{
    programs_.Allow(OB_FAKE_VATECH_PROGRAM);
    sdk.PatStorageMode = TPatInfoSaveMode::psmNone;
    std::ofstream(sdk.ImageFn) << "old picture";
    sdk.Run({});
    EXPECT_FALSE(fs::exists(sdk.Ini.FileName));
    EXPECT_TRUE(images.empty());
}

TEST_F(VatechRun, OnlyCtFilesNewOrChangedSinceTheStartAreHandedOver)
{
    programs_.Allow(OB_FAKE_VATECH_PROGRAM);
    sdk.CtPath = temp.PathOf("ct");
    // Written before Run, so it belongs to the state that the folder is compared with afterwards.
    std::ofstream(temp.PathOf("ct/old.dcm")) << "old";
    sdk.Run({});
    EXPECT_TRUE(ctFiles.empty()) << "an unchanged folder hands nothing over";

    TVatechSdkAcqParameters parameters;
    parameters.CmdParameters = "ct \"" + temp.PathOf("ct") + "\" 2";
    sdk.Run(parameters);
    // The folder is handed over with a closing slash, although CtPath was set without one.
    EXPECT_EQ(temp.PathOf("ct") + "/", ctFolder);
    // Full paths in the order of their names; old.dcm, unchanged, is left out.
    EXPECT_EQ((std::vector<std::string>{temp.PathOf("ct/slice0.dcm"), temp.PathOf("ct/slice1.dcm")}), ctFiles);
}

TEST(VatechPatientRegistry, ThePatientIsReadBackFromTheKeyOfTheRegistryStandIn)
{
    TTempFolder temp("vatech-registry");
    testing_support::TScopedEnv registry("ORBENTA_REGISTRY_DIR", temp.Path().string());
    TVatechSdkPatientRegistrySettings settings;
    TVatechSdkAcqParameters patient;
    patient.ChartNo = "P-7";
    patient.FirstName = "Ann";
    patient.LastName = "Berg\n[x]";
    try {
        // The settings come with names for the values but with no key path, so writing must be
        // refused until one is set.
        WritePatientRegistry(settings, patient, Now());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ("Vatech patient registry keyname is not configured", e.what());
    }
    settings.KeyPath = "Software\\Vatech\\Patient";
    WritePatientRegistry(settings, patient, Now());
    EXPECT_EQ(std::optional<std::string>("P-7"), ReadCurrentUserValue(settings.KeyPath, "szChartNumber"));
    EXPECT_EQ(std::optional<std::string>("Berg[x]"), ReadCurrentUserValue(settings.KeyPath, "szLName"));
    EXPECT_EQ(std::optional<std::string>("Ann^Berg[x]"), ReadCurrentUserValue(settings.KeyPath, "szName"));
    // No birth date was set, which gives an empty birthday and an age of 0.
    EXPECT_EQ(std::optional<std::string>(""), ReadCurrentUserValue(settings.KeyPath, "szBirthday"));
    EXPECT_EQ(std::optional<std::string>("0"), ReadCurrentUserValue(settings.KeyPath, "szAge"));
}

TEST(VatechPatientIni, AnIniFileAtALinkIsReplacedNotWrittenThrough)
{
    TTempFolder temp("vatech-link");
    const std::string target = temp.PathOf("elsewhere.ini");
    std::ofstream(target) << "[KEEP]\na=1\n";
    // The configured name now leads to a file elsewhere, with contents of its own.
    fs::create_symlink(target, temp.PathOf("patient.ini"));
    TVatechSdkPatientIniFileSettings settings;
    settings.FileName = temp.PathOf("patient.ini");
    TVatechSdkAcqParameters patient;
    patient.LastName = "Berg";
    // Writing to a name that is a link raises, and the file behind it keeps its bytes, as the next
    // line checks.
    EXPECT_THROW(WritePatientIniFile(settings, patient, Now()), Exception);
    EXPECT_EQ("[KEEP]\na=1\n", testing_support::ReadWholeFile(target));
}

}  // namespace
}  // namespace orbenta::ObDrvAcqVatech
