// The two exchange files: "sidiin_in.ini" as an independent ini reader (python3 configparser)
// reads what the driver writes, with patient texts that carry line breaks and names longer than
// SIDIIN takes, and "sidiin_out.ini" as the driver reads it.
#include <gtest/gtest.h>

#include <QProcess>

#include <fstream>

#include "platform/rtl/Convert.h"
#include "platform/tests/TestSupport.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SidiinExchange.h"
#include "plugins/driver_packages/common/ExchangeIni.h"

namespace orbenta::ObDrvAcqSirona {
namespace {

using testing_support::TTempFolder;

// Every "section/key=value" line configparser reads from File, sorted.
std::string IndependentKeys(const std::string& File)
{
    // strict makes a repeated section or key an error, so a smuggled line cannot hide behind a
    // proper one. Without interpolation a percent sign stays plain text, and optionxform keeps the
    // case of the keys.
    const char* script = R"(
import configparser, sys
parser = configparser.ConfigParser(interpolation=None, strict=True)
parser.optionxform = str
parser.read(sys.argv[1], encoding="utf-8")
for section in parser.sections():
    for key, value in parser[section].items():
        print(section + "/" + key + "=" + value)
)";
    QProcess python;
    // After "-c" and the script, the file name arrives as sys.argv[1].
    python.start(OB_PYTHON3, QStringList{"-c", script, QString::fromStdString(File)});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(0, python.exitCode()) << python.readAllStandardError().toStdString();
    // The lines keep the order of sections and keys in the file, and the expected text below
    // relies on it.
    return python.readAllStandardOutput().toStdString();
}

TEST(SidiinExchangeTest, PatientTextsStayOneValueEachAndAreCutToWhatSidiinTakes)
{
    TTempFolder temp("sidiin-in");
    TSidiinInput input;
    // If the line break survived, the rest would be read as a key of its own. It is removed
    // instead and the two parts join into one value.
    input.LastName = "A\r\nImageDataPath=/x";
    input.FirstName = std::string(31, 'b') + "\xC3\xA9" + "c";  // the 32-byte cut falls inside "é"
    // 23 characters, of which the first 19 are kept.
    input.PatientId = "12345678901234567890123";
    input.BirthDate = "19800517";
    input.Type = "XP";
    const std::string file = temp.PathOf("sidiin_in.ini");
    {
        // The block closes the ini object after UpdateFile, before the other reader opens the
        // file.
        TMemIniFile ini(file);
        WriteSidiinInput(ini, input, true);
        ini.UpdateFile();
    }
    // The name ends after 31 letters: the 32nd byte would be half of "é", so the whole character
    // is dropped. Doc and Regio are written even though they are empty.
    EXPECT_EQ("Config/fDoAutoPostProc=1\nConfig/fAssure8Bit=0\nConfig/FileFormat=TIF\n"
              "Patient/LastName=AImageDataPath=/x\nPatient/FirstName=" + std::string(31, 'b') +
                  "\nPatient/BirthDate=19800517\nPatient/ID=1234567890123456789\nInfo/Doc=\nInfo/Regio=\nInfo/Type=XP\n",
              IndependentKeys(file));

    // A 40-character name is cut to 32.
    input.LastName = std::string(40, 'n');
    input.FirstName = "Anna ";
    // Read back from memory without saving: this part is about the cut to 32 bytes and the trimmed
    // blank after "Anna".
    TMemIniFile ini(file);
    WriteSidiinInput(ini, input, true);
    EXPECT_EQ(std::string(32, 'n'), ini.ReadString("Patient", "LastName", ""));
    EXPECT_EQ("Anna", ini.ReadString("Patient", "FirstName", ""));
}

TEST(SidiinExchangeTest, ControlCharactersAndOuterBlanksLeaveExchangeTexts)
{
    EXPECT_EQ("AImageDataPath=/x", ObDrvAcqBase::ExchangeIniText("A\r\nImageDataPath=/x"));
    // The tab, \x7F and \x01 go first and the outer blanks after them; in the other order the
    // blank before \x01 would remain. The literal is split so that the b is not taken as part of
    // the hex number.
    EXPECT_EQ("a b", ObDrvAcqBase::ExchangeIniText("  a\t \x7F""b \x01"));
    EXPECT_EQ("", ObDrvAcqBase::ExchangeIniText(" \r\n "));
    // The bytes of "ü" lie above 0x7F and must not be taken for control characters.
    EXPECT_EQ("Müller", ObDrvAcqBase::ExchangeIniText("Müller"));
}

TEST(SidiinExchangeTest, TheOutputFileTellsImageOrError)
{
    // An empty or non-numeric ErrorNr counts as 0, which means no error even if a message stands
    // beside it. Number 1 is kept as a number but gives no text. DebugInfo follows the message
    // after a line break, which is there even without it.
    const struct {
        const char* Content;
        int32_t ErrorNr;
        const char* Total;
    } cases[] = {
        {"[Config]\nImageDataPathFile=/x/Img_XI.tif\n[Info]\nType=XI\nErrorNr=\n", 0, ""},
        {"[Info]\nErrorNr=abc\nErrorMsg=x\n", 0, ""},
        {"[Info]\nErrorNr=1\nErrorMsg=Abort\n", 1, ""},
        {"[Info]\nErrorNr=7\nErrorMsg=Sensor busy\n", 7, "7: Sensor busy\r\n"},
        {"[Info]\nErrorNr=19\nErrorMsg=No x-ray component\nDebugInfo=server gone\n", 19,
         "19: No x-ray component\r\nserver gone"},
        {"garbage\0\xFF[Info\nErrorNr=12x\n", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Content);
        const TSidiinOutput output = ReadSidiinOutput(c.Content, true);
        EXPECT_EQ(c.ErrorNr, output.ErrorNr);
        EXPECT_EQ(c.Total, output.TotalErrorMessage());
    }
    // The first case is the successful one, so its image path and type are checked as well.
    const TSidiinOutput image = ReadSidiinOutput(cases[0].Content, true);
    EXPECT_EQ("/x/Img_XI.tif", image.ImageFile);
    EXPECT_EQ("XI", image.Type);
}

}  // namespace
}  // namespace orbenta::ObDrvAcqSirona
