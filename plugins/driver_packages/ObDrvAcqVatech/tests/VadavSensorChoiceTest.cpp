// The choice of the enumerated sensor by the configured interface library, the verdict on its
// configuration file, and the refusal of an interface library outside the installed SDK folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqVatech/vadav/VadavSensorChoice.h"

namespace orbenta::VatechVadav {
namespace {

// Sets just the status and the library, the two values the cases below vary; the rest of the
// record keeps its defaults.
TVadavSensorInfo Sensor(int32_t Status, const std::string& Dll)
{
    TVadavSensorInfo sensor;
    sensor.Status = Status;
    sensor.DllName = Dll;
    return sensor;
}

TEST(VadavSensorChoice, TheConfiguredLibraryChoosesTheSensor)
{
    // All three share the file name and differ in the folder, so only a comparison of the whole
    // path can tell them apart.
    const std::vector<TVadavSensorInfo> sensors = {Sensor(0, "C:\\A\\EzSensor.dll"), Sensor(-5, "C:\\B\\EzSensor.dll"),
                                                   Sensor(0, "C:\\C\\EzSensor.dll")};
    // The choice receives the status texts through a function. Code -5 has a text of its own, -99
    // has none and becomes "Errorcode -99".
    const auto statusText = [](int32_t Code) { return VadavSensorStatusText(Code); };
    struct TCase {
        std::vector<TVadavSensorInfo> Sensors;
        std::string Configured;
        bool Ok;
        size_t Index;
        std::string Error;
    };
    // Without a configured library the first sensor is taken. A configured one that is busy is
    // refused, even though the sensors at 0 and 2 are ready; the choice does not move on to
    // another.
    const TCase cases[] = {
        {sensors, "", true, 0, ""},
        {sensors, "c:\\c\\ezsensor.DLL", true, 2, ""},
        {sensors, "C:\\B\\EzSensor.dll", false, 0,
         "Sensor not ready (status code is -5): device is busy by another application"},
        {sensors, "C:\\D\\EzSensor.dll", false, 0, "No sensors connected"},
        {{}, "", false, 0, "No sensors connected"},
        {{Sensor(-99, "x")}, "", false, 0, "Sensor not ready (status code is -99): Errorcode -99"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Configured + " of " + std::to_string(test.Sensors.size()));
        const TVadavSensorChoice choice = ChooseVadavSensor(test.Sensors, test.Configured, statusText);
        EXPECT_EQ(choice.Ok, test.Ok);
        // Index has a meaning only for a successful choice; the 0 in the refused rows is not
        // compared.
        if (test.Ok) {
            EXPECT_EQ(choice.Index, test.Index);
        }
        EXPECT_EQ(choice.Error, test.Error);
    }
}

TEST(VadavSensorChoice, VerdictOnTheConfigurationFile)
{
    // Any positive result tried here passes with an empty text, 7 as well as 1; 0 and -1 each have
    // their own message.
    EXPECT_EQ(VadavPrepareMessage(1, "EzSensor.ini"), "");
    EXPECT_EQ(VadavPrepareMessage(7, "EzSensor.ini"), "");
    EXPECT_EQ(VadavPrepareMessage(0, "EzSensor.ini"), "state of the configuration file is suspicious (EzSensor.ini)");
    EXPECT_EQ(VadavPrepareMessage(-1, "EzSensor.ini"), "state of the configuration file is incorrect (EzSensor.ini)");
}

TEST(VadavSensorChoice, TheInterfaceLibraryComesOnlyFromTheSdkFolder)
{
    const std::string sdk = "/opt/orbenta/lib/orbenta/vendor/vadav/EzSensor";
    struct TCase {
        std::string Reported;
        bool Ok;
        std::string File;
    };
    // A bare name counts as lying in the folder, and "/./" does not matter. A path that starts in
    // the folder but climbs out with ".." is refused, as is one that names no file.
    const TCase cases[] = {
        {"EzSensor.dll", true, "EzSensor.dll"},
        {sdk + "/EzSensor.dll", true, "EzSensor.dll"},
        {sdk + "/./EzSensor.dll", true, "EzSensor.dll"},
        {"C:\\Program Files\\Vatech\\EzSensor.dll", false, ""},
        {"/tmp/EzSensor.dll", false, ""},
        {sdk + "/../../vsp/VSP_sdk.so", false, ""},
        {sdk + "/", false, ""},
        {"..", false, ""},
        {"", false, ""},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Reported);
        const TVadavInterfaceLibrary library = VadavInterfaceLibrary(test.Reported, sdk);
        EXPECT_EQ(library.Ok, test.Ok);
        // An accepted library is returned as its bare file name, even when a full path was
        // reported.
        EXPECT_EQ(library.File, test.File);
        if (!test.Ok) {
            // The message quotes the path exactly as it was reported.
            EXPECT_EQ(library.Error, "The sensor's library \"" + test.Reported +
                                         "\" is not one of the installed libraries in " + sdk);
        }
    }
}

}  // namespace
}  // namespace orbenta::VatechVadav
