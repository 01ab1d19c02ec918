// The Digora module itself: its connection types and configured devices, the settings each device
// keeps, the take-over of an earlier program's settings, the device locks, the closing of the
// input form and the refused driver installation.
#include <gtest/gtest.h>

#include "foundation/lang/HvxLang.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tests/ToolRunner.h"
#include "plugins/xray_modules/MxSensDigora/DigoraModule.h"
#include "plugins/xray_modules/MxSensDigora/PctConnection.h"
#include "plugins/xray_modules/MxSensDigora/tests/DigoraTestSupport.h"

namespace orbenta::MxSensDigora::test {
namespace {

// Ends in a backslash, so that RegisterIp can append the name of the device's key directly.
constexpr const char* kDeviceKeys = "HKEY_LOCAL_MACHINE\\Software\\Soredex\\Dsd\\";

// The tests set fields on the device objects directly and look at the result in the saved file, in
// a second module, in the fake host or in the recorded configuration calls. New devices join the
// module's list in the order of the Made calls, and saving numbers their sections the same way,
// from "Digora;0" on.
class DigoraModuleTest : public DigoraTest {
protected:
    TXRayModule* MakeModule() override { return new TDigoraModule(&host_); }

    // Returns the new device as its concrete class, and reports the ID if the class is another
    // one. The module keeps the device after the local pointer has gone, so the reference is good
    // until the module's devices are cleared or replaced.
    template <class T>
    T& Made(const std::string& DeviceID)
    {
        IntfPtr<IXrayDeviceInstance> instance = module_->CreateDeviceInstance(DeviceID);
        T* device = dynamic_cast<T*>(static_cast<TXRayDeviceInstance*>(instance->GetInstanceObject()));
        EXPECT_NE(nullptr, device) << DeviceID;
        return *device;
    }
    // Writes the address that a device falls back on while its own IpAddress is empty.
    static void RegisterIp(const std::string& Key, const std::string& Ip)
    {
        DsdSettingsStore().WriteValue(kDeviceKeys + Key, "ScIP", Ip);
    }
    // The configuration's calls with each instance ID written as "#<position in the module>".
    std::vector<std::string> ConfigCalls(const TRecordingConfig& Config) const
    {
        std::vector<std::string> calls;
        // Taken as a copy, because the replacement changes the text. A new device's ID is a fresh
        // GUID that no expected list can name, so an Enable call for the module's first device is
        // written as "Enable(#0)".
        for (std::string call : Config.Calls) {
            for (int i = 0; i < module_->GetDeviceInstanceCount(); ++i)
                call = StringReplace(call, module_->GetDeviceInstance(i)->GetInstanceID(), "#" + std::to_string(i),
                                     rfReplaceAll);
            calls.push_back(call);
        }
        return calls;
    }
    // The devices' addresses in the module's order.
    std::vector<std::string> OptimeAddresses() const
    {
        // Devices of other classes are left out, so a place in this list is not a position in the
        // module.
        std::vector<std::string> addresses;
        for (int i = 0; i < module_->GetDeviceInstanceCount(); ++i)
            if (auto* optime = dynamic_cast<TDigoraOpt*>(static_cast<TXRayDeviceInstance*>(
                    module_->GetDeviceInstance(i)->GetInstanceObject())))
                addresses.push_back(optime->IpAddress);
        return addresses;
    }
};

TEST_F(DigoraModuleTest, TheModuleOffersItsTenConnectionTypesInOrder)
{
    EXPECT_EQ("Digora", module_->GetModuleName());
    EXPECT_EQ("DGX", module_->GetModuleCode());
    EXPECT_EQ("Soredex (IAM)", module_->GetModuleDescription());
    EXPECT_EQ(1, module_->GetModuleOpenMode());
    EXPECT_EQ(0, module_->GetDeviceStartMode());
    EXPECT_TRUE(module_->GetUsesAllDevices());
    EXPECT_EQ(1, module_->GetPollMode());
    EXPECT_EQ(3, module_->GetXrayTriggerMode());
    // The rows stand in the module's own order. Categories is a set of bits: 0x3E has bits 1 to 5,
    // 0x06 bits 1 and 2, 0x0A bits 1 and 3, and 0x16 bits 1, 2 and 4. Name serves for the
    // description as well, since both texts are the same for each type.
    const struct {
        const char* DeviceID;
        const char* Name;
        TXrayDeviceCategories Categories;
        int32_t Number, Setting2;
    } rows[] = {
        {"Digora FMX", "FMX", 0x01, -1, -1},
        {"Digora Optime", "Optime", 0x01, -1, -1},
        {"Digora PCT", "PCT", 0x3E, 0, 13},
        {"Digora PCT2", "PCT2", 0x3E, 0, 13},
        {"Digora PDC", "Excel-D", 0x3E, 1, 24},
        {"Digora Cranex-D", "Cranex-D", 0x06, 1, 24},
        {"Digora Cranex-Novus", "Novus", 0x0A, 2, 25},
        {"Digora Cranex-Novus e", "Novus e", 0x0A, 2, 25},
        {"Digora Scanora 3D", "Scanora3D", 0x16, -1, -1},
        {"Digora Toto", "Toto (IAM)", 0x01, -1, -1},
    };
    // Ends the test on a difference, because the loop indexes rows by the module's count and would
    // read past the table if the module had more types.
    ASSERT_EQ(static_cast<int32_t>(std::size(rows)), module_->GetDeviceInfoCount());
    for (int i = 0; i < module_->GetDeviceInfoCount(); ++i) {
        SCOPED_TRACE(i);
        IntfPtr<IXRayDeviceInfo> info = module_->GetDeviceInfo(i);
        EXPECT_EQ(rows[i].DeviceID, info->GetDeviceID());
        EXPECT_EQ(rows[i].Name, info->GetDeviceName());
        EXPECT_EQ(rows[i].Name, info->GetDescription());
        EXPECT_EQ(rows[i].Categories, info->GetSupportedCategories());
        EXPECT_EQ(rows[i].Number, info->GetDeviceNumber());
        EXPECT_EQ(rows[i].Setting2, info->GetSetting2());
        // Each type's configured device, bound to its connection.
        IntfPtr<IXrayDeviceInstance> device = module_->CreateDeviceInstance(rows[i].DeviceID);
        ASSERT_TRUE(device);
        EXPECT_EQ(rows[i].DeviceID, device->GetDeviceID());
    }
    // The device ID is matched exactly.
    EXPECT_FALSE(module_->CreateDeviceInstance("digora fmx"));
    EXPECT_FALSE(module_->CreateDeviceInstance("Digora"));
}

TEST_F(DigoraModuleTest, EachDeviceKeepsItsSettingsKeys)
{
    // The devices are made in the order Optime, Cranex-D, PCT, PCT2 and FMX, which gives them the
    // sections "Digora;0" to "Digora;4" read below.
    TDigoraOpt& optime = Made<TDigoraOpt>("Digora Optime");
    optime.IpAddress = "10.1.1.1";
    // A new Optime has this switch on and both time-outs at 40, so a key that was not read back
    // would show up as the default.
    optime.DisableMultiConnect = false;
    optime.WorkingDir = "/srv/scans";
    optime.EnableTimeout = true;
    optime.FirstDisconnectTimeout = 12;
    optime.NextDisconnectTimeout = 34;
    Made<TDigoraPpc>("Digora Cranex-D").Simulation = true;
    Made<TDigoraPct>("Digora PCT").AutoScan = false;
    Made<TDigoraPct2>("Digora PCT2").AutoScan = false;
    Made<TDigoraFmx>("Digora FMX").AutoScan = false;
    const std::string file = folder_.PathOf("module.ini");
    module_->SaveConfigToFile(file, true);
    const TMemIniFile ini(file);
    // The empty default tells a missing key from a stored one. Switches are stored as "0" and "1".
    EXPECT_EQ("10.1.1.1", ini.ReadString("Digora;0", "IpAddress", ""));
    EXPECT_EQ("0", ini.ReadString("Digora;0", "DisableMultiConnect", ""));
    EXPECT_EQ("/srv/scans", ini.ReadString("Digora;0", "WorkingDir", ""));
    EXPECT_EQ("1", ini.ReadString("Digora;1", "EnablePpcSimulation", ""));
    // The PCT and the PCT2 both keep AutoScan under this key, each in its own section.
    EXPECT_EQ("0", ini.ReadString("Digora;2", "EnableAutoScanIP", ""));
    EXPECT_EQ("0", ini.ReadString("Digora;3", "EnableAutoScanIP", ""));
    // Marks the old gamma keys as used up. The test of those keys shows that a section saved this
    // way no longer takes its gamma from them.
    EXPECT_EQ("0", ini.ReadString("Digora;4", "GammaUsed", ""));

    // A second module starts without devices, so the values checked below can come only from the
    // file.
    IntfPtr<IXRayModule> again(new TDigoraModule(&host_));
    again->LoadConfigFromFile(file, true, true, nullptr);
    // Guards the positions used below: with fewer devices, the lookups by number would not find
    // theirs.
    ASSERT_EQ(5, again->GetDeviceInstanceCount());
    const auto* read = dynamic_cast<TDigoraOpt*>(static_cast<TXRayDeviceInstance*>(again->GetDeviceInstance(0)->GetInstanceObject()));
    ASSERT_NE(nullptr, read);
    EXPECT_EQ("10.1.1.1", read->IpAddress);
    EXPECT_FALSE(read->DisableMultiConnect);
    EXPECT_EQ("/srv/scans", read->WorkingDir);
    EXPECT_TRUE(read->EnableTimeout);
    EXPECT_EQ(12, read->FirstDisconnectTimeout);
    EXPECT_EQ(34, read->NextDisconnectTimeout);
    EXPECT_TRUE(dynamic_cast<TDigoraPpc*>(static_cast<TXRayDeviceInstance*>(again->GetDeviceInstance(1)->GetInstanceObject()))->Simulation);
    EXPECT_FALSE(dynamic_cast<TDigoraPct*>(static_cast<TXRayDeviceInstance*>(again->GetDeviceInstance(2)->GetInstanceObject()))->AutoScan);
    EXPECT_FALSE(dynamic_cast<TDigoraPct2*>(static_cast<TXRayDeviceInstance*>(again->GetDeviceInstance(3)->GetInstanceObject()))->AutoScan);
    EXPECT_FALSE(dynamic_cast<TDigoraFmx*>(static_cast<TXRayDeviceInstance*>(again->GetDeviceInstance(4)->GetInstanceObject()))->AutoScan);
}

TEST_F(DigoraModuleTest, ThePreFilterSettingsAreStoredUnderTheInstanceIDAndReadBackByANewModule)
{
    // A PCT2 as the host hands it over (its connection number as InstanceID) and a new FMX (a GUID).
    const std::string file = folder_.WriteFile(
        "module.ini", "[Digora]\r\nInstanceCount=1\r\n[Digora;0]\r\nDeviceID=Digora PCT2\r\nInstanceID=12\r\n");
    module_->LoadConfigFromFile(file, true, true, nullptr);
    auto& pct2 = dynamic_cast<TDigoraPct2&>(*static_cast<TXRayDeviceInstance*>(module_->GetDeviceInstance(0)->GetInstanceObject()));
    // The set is called "Pan". It is found without regard to letter case, unlike a device ID,
    // which has to match exactly.
    TPreFiltersCfg& pan = *pct2.PreFilters.FindByName("pan");
    pan.Gamma = 1.25;
    pan.Negative = true;
    // Stored a hundredfold, as PreEqualizeStrength 4000 in the output below. The untouched Ceph
    // set writes 90.
    pan.EqualizeStrength = 40;
    TDigoraFmx& fmx = Made<TDigoraFmx>("Digora FMX");
    fmx.PreFilters.FindByName("Intra")->MedianEnabled = true;
    module_->SaveConfigToFile(file, true);

    // Python's configparser reads the file independently of the program's own INI class. Setting
    // optionxform to str keeps the letter case of the keys, which it would otherwise lower, and
    // without interpolation a "%" stays plain text. A section's prefix is the last ten characters
    // of the instance ID, so the short ID "12" goes in whole.
    const char* script = R"(
import configparser, sys
cp = configparser.ConfigParser(interpolation=None)
cp.optionxform = str
cp.read(sys.argv[1])
intra = sys.argv[2][-10:] + "_Prefilters_Intra"
print(" ".join(sorted(s.replace(intra, "<fmx>") for s in cp.sections() if "Prefilters" in s)))
pan, ceph = cp["12_Prefilters_Pan"], cp["12_Prefilters_Ceph"]
print(pan["Gamma"], pan["Negative"], pan["PreEqualizeStrength"], ceph["Negative"], ceph["PreEqualizeStrength"])
print(cp[intra]["MedianFilter"], cp[intra]["Negative"], len(cp[intra]))
)";
    // The parser is strict by default: a section or key written twice ends the script with an
    // error and so with another exit code. In the third line of the output, "1 0 20" means that
    // the median filter is on, Negative is off and the section holds 20 keys.
    const auto python = testing_support::RunToolCapture({"python3", "-c", script, file, fmx.GetInstanceID()});
    ASSERT_EQ(0, python.ExitCode) << python.Output;
    // The FMX's prefix comes from a new GUID: the names are sorted once it is replaced.
    EXPECT_EQ("12_Prefilters_Ceph 12_Prefilters_Pan <fmx>\n"
              "1.25 1 4000 0 90\n"
              "1 0 20\n",
              python.Output);

    IntfPtr<IXRayModule> again(new TDigoraModule(&host_));
    again->LoadConfigFromFile(file, true, true, nullptr);
    // Looked up by the ID and not by position, because the pre-filter sections hang on the ID.
    auto* readPct2 = dynamic_cast<TDigoraPct2*>(static_cast<TXRayDeviceInstance*>(again->GetDeviceInstanceByID("12")->GetInstanceObject()));
    ASSERT_NE(nullptr, readPct2);
    const TPreFiltersCfg& readPan = *readPct2->PreFilters.FindByName("Pan");
    // Compared as TPreFilterValues, the part of the settings that holds the values. The Ceph set
    // has to equal a default one, so storing and reading back must not change a set nobody edited.
    EXPECT_EQ(static_cast<const TPreFilterValues&>(pan), static_cast<const TPreFilterValues&>(readPan));
    EXPECT_EQ(TPreFilterValues{}, static_cast<const TPreFilterValues&>(*readPct2->PreFilters.FindByName("Ceph")));
    auto* readFmx = dynamic_cast<TDigoraFmx*>(
        static_cast<TXRayDeviceInstance*>(again->GetDeviceInstanceByID(fmx.GetInstanceID())->GetInstanceObject()));
    ASSERT_NE(nullptr, readFmx);
    EXPECT_TRUE(readFmx->PreFilters.FindByName("Intra")->MedianEnabled);
    // A clone of the module carries copies of the settings.
    IntfPtr<IXRayModule> clone = again->CloneModule(&host_);
    auto* clonedPct2 = dynamic_cast<TDigoraPct2*>(static_cast<TXRayDeviceInstance*>(clone->GetDeviceInstanceByID("12")->GetInstanceObject()));
    ASSERT_NE(nullptr, clonedPct2);
    // Another object, so an edit in the clone cannot reach the module it was made from.
    EXPECT_NE(&readPan, clonedPct2->PreFilters.FindByName("Pan"));
    EXPECT_TRUE(clonedPct2->PreFilters.FindByName("Pan")->Negative);
}

TEST_F(DigoraModuleTest, ADeviceWhoseFilterSectionsCannotBeNamedDoesNotKeepTheDevicesAfterItFromBeingSaved)
{
    // The pre-filter sections are named by the ID's last ten characters: "]" cannot stand in a
    // section name, nor can a blank begin one. Each such device's save failed and took the
    // devices after it along, the PCT2's changed folder with them.
    for (const char* id : {"{O1}]", "{O1} 123456789"}) {
        // "{O1}]" is shorter than ten characters and goes into the name whole, along with its "]".
        // "{O1} 123456789" is cut to " 123456789", which begins with the blank.
        SCOPED_TRACE(id);
        const std::string file = folder_.WriteFile(
            "module.ini", std::string("[Digora]\r\nInstanceCount=2\r\n[Digora;0]\r\nDeviceID=Digora FMX\r\nInstanceID=") +
                              id + "\r\n[Digora;1]\r\nDeviceID=Digora PCT2\r\nInstanceID=12\r\nWorkingDir=/srv/pct\r\n");
        // Each ID gets a module of its own, so the second pass does not start with the devices of
        // the first.
        IntfPtr<IXRayModule> module(new TDigoraModule(&host_));
        module->LoadConfigFromFile(file, true, true, nullptr);
        IntfPtr<IXrayDeviceInstance> loaded = module->GetDeviceInstanceByID("12");
        ASSERT_TRUE(loaded);
        // The file already holds another folder for this device, so the new one can be read back
        // only if the save got past the FMX.
        dynamic_cast<TDigoraPct2&>(*static_cast<TXRayDeviceInstance*>(loaded->GetInstanceObject())).WorkingDir = "/srv/new";
        // Leaves just the messages of the save to be counted below.
        link_.Messages.clear();
        module->SaveConfigToFile(file, true);
        // The device that was not saved is named to the user by the failed section.
        ASSERT_EQ(1u, link_.Messages.size());
        EXPECT_NE(std::string::npos, link_.Messages[0].find("Cannot write key")) << link_.Messages[0];

        IntfPtr<IXRayModule> again(new TDigoraModule(&host_));
        again->LoadConfigFromFile(file, true, true, nullptr);
        IntfPtr<IXrayDeviceInstance> saved = again->GetDeviceInstanceByID("12");
        ASSERT_TRUE(saved);
        EXPECT_EQ("/srv/new",
                  dynamic_cast<TDigoraPct2&>(*static_cast<TXRayDeviceInstance*>(saved->GetInstanceObject())).WorkingDir);
        // The FMX is still listed under its ID, although writing its filter sections failed.
        EXPECT_TRUE(again->GetDeviceInstanceByID(id));
    }
}

// Both classes have the same time-out fields but start differently: 0 and switched off for the
// FMX, 40 for the Optime. Saving writes these defaults out instead of leaving the keys away.
TEST_F(DigoraModuleTest, ANewFmxHasNoAutomaticDisconnectAndANewOptimeHasFortySeconds)
{
    TDigoraFmx& fmx = Made<TDigoraFmx>("Digora FMX");
    EXPECT_FALSE(fmx.EnableTimeout);
    EXPECT_EQ(0, fmx.FirstDisconnectTimeout);
    EXPECT_EQ(0, fmx.NextDisconnectTimeout);
    TDigoraOpt& optime = Made<TDigoraOpt>("Digora Optime");
    EXPECT_EQ(40, optime.FirstDisconnectTimeout);
    EXPECT_EQ(40, optime.NextDisconnectTimeout);
    EXPECT_TRUE(optime.DisableMultiConnect);
    const std::string file = folder_.PathOf("module.ini");
    module_->SaveConfigToFile(file, true);
    const TMemIniFile ini(file);
    EXPECT_EQ("0", ini.ReadString("Digora;0", "EnableTimeout", ""));
    EXPECT_EQ("0", ini.ReadString("Digora;0", "FirstDisconnectTimeout", ""));
    EXPECT_EQ("40", ini.ReadString("Digora;1", "NextDisconnectTimeout", ""));
}

TEST_F(DigoraModuleTest, TheOldGammaKeysAreReadOnceIntoTheFilterSetting)
{
    // Decimal comma and decimal point are both read: "-1,5" gives -1.5 and "0.25" gives 0.25. With
    // DoGamma=1 and no Gamma key the value is -1.5, and with DoGamma=0 the filter keeps 0 whatever
    // Gamma says. A text that is no number gives 1.7E308 and a message to the user.
    const struct {
        const char* DeviceID;
        const char* Filter;
        const char* Keys;
        double Gamma;
    } cases[] = {
        {"Digora FMX", "Intra", "DoGamma=1\r\nGamma=-1,5\r\n", -1.5},
        {"Digora Cranex-Novus", "Pan", "DoGamma=1\r\nGamma=-1,5\r\n", -1.5},
        {"Digora Cranex-Novus e", "Pan", "DoGamma=1\r\nGamma=0.25\r\n", 0.25},
        {"Digora FMX", "Intra", "DoGamma=1\r\n", -1.5},
        {"Digora FMX", "Intra", "DoGamma=0\r\nGamma=-1,5\r\n", 0.0},
        {"Digora Cranex-Novus", "Pan", "DoGamma=1\r\nGamma=abc\r\n", 1.7E308},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.DeviceID) + " " + c.Keys);
        // The message check looks at the whole list, so messages of an earlier case must not
        // remain.
        link_.Messages.clear();
        const std::string file = folder_.WriteFile(
            "old.ini", Format("[Digora]\r\nInstanceCount=1\r\n[Digora;0]\r\nDeviceID=%s\r\nInstanceID={1}\r\n%s",
                              c.DeviceID, c.Keys));
        // Loading replaces the devices of the case before, as the count of 1 below confirms on
        // each pass.
        module_->LoadConfigFromFile(file, true, true, nullptr);
        ASSERT_EQ(1, module_->GetDeviceInstanceCount());
        auto* device = dynamic_cast<TDigoraDevice2*>(static_cast<TXRayDeviceInstance*>(module_->GetDeviceInstance(0)->GetInstanceObject()));
        ASSERT_NE(nullptr, device);
        EXPECT_DOUBLE_EQ(c.Gamma, device->PreFilters.FindByName(c.Filter)->Gamma);
        // An exact comparison works here, because c.Gamma is the same literal from the table and
        // not a computed number.
        if (c.Gamma == 1.7E308) {
            EXPECT_EQ(std::vector<std::string>{"Invalid number:\r\nabc"}, link_.Messages);
        }
        module_->SaveConfigToFile(file, true);
        EXPECT_EQ("0", TMemIniFile(file).ReadString("Digora;0", "GammaUsed", ""));
        // Read again: the gamma comes from the setting's own section, no longer from the old keys.
        device->PreFilters.FindByName(c.Filter)->Gamma = 0.5;
        // After 0.5 has been saved, the field is set to 0 in memory only. Finding 0.5 again after
        // the load shows that it came from the file, and any other value would show that the old
        // keys were still in use.
        module_->SaveConfigToFile(file, true);
        device->PreFilters.FindByName(c.Filter)->Gamma = 0;
        // The third argument is false here, unlike in the first load. The device pointer is used
        // again afterwards, so this load has to keep the existing object; the set is looked up
        // anew.
        module_->LoadConfigFromFile(file, true, false, nullptr);
        EXPECT_DOUBLE_EQ(0.5, device->PreFilters.FindByName(c.Filter)->Gamma);
    }
}

TEST_F(DigoraModuleTest, AnOptimeWithoutAddressShowsAndLocksByTheRegisteredOne)
{
    RegisterIp("Optime", "10.0.0.9");
    TDigoraOpt& optime = Made<TDigoraOpt>("Digora Optime");
    optime.Description = "Room 1";
    // The display name is the description, a comma and the address; the lock name is the device
    // ID, a hyphen and the address. Both use the registered address while the device has none of
    // its own.
    EXPECT_EQ("Room 1, 10.0.0.9", optime.GetDisplayName());
    EXPECT_EQ("Digora Optime-10.0.0.9", optime.GetLockName());
    optime.Description.clear();
    // Without a description the address stands alone, with no comma before it.
    EXPECT_EQ("10.0.0.9", optime.GetDisplayName());

    // An own address is written into the vendor's registry when the device opens.
    optime.IpAddress = "10.0.0.7";
    optime.Activate();
    ASSERT_TRUE(optime.OpenDevice());
    EXPECT_EQ("10.0.0.7", ReadDsdScIp("Optime"));
    // The connection has taken the lock name at the opening, and the name now carries the device's
    // own address in place of the registered one.
    EXPECT_EQ("Digora Optime-10.0.0.7", optime.Connection->LockName);
    const IntfPtr<IXrayDeviceIdentifier> identifier = orbenta::Supports<IXrayDeviceIdentifier>(&optime);
    ASSERT_TRUE(identifier);
    EXPECT_EQ("10.0.0.7", identifier->GetDeviceIdentifier());

    // Without any address: no lock, the description only.
    DsdSettingsStore().WriteValue(std::string(kDeviceKeys) + "Optime", "ScIP", "");
    // Both sources have to be empty. The opening above left the own address in the registry, so
    // clearing this field alone would still give a lock name.
    optime.IpAddress.clear();
    optime.Description = "Room 1";
    EXPECT_EQ("", optime.GetLockName());
    EXPECT_EQ("Room 1", optime.GetDisplayName());
}

TEST_F(DigoraModuleTest, TwoOptimesWithDifferentAddressesTakeTwoLocksAndATotoNone)
{
    // Each module stands for a workstation of its own.
    const auto open = [&](IXRayModule& Module, const std::string& DeviceID, const std::string& Ip) {
        EXPECT_TRUE(Module.OpenModule());
        IntfPtr<IXrayDeviceInstance> instance = Module.CreateDeviceInstance(DeviceID);
        auto* device = static_cast<TXRayDeviceInstance*>(instance->GetInstanceObject());
        // Only an Optime takes the address; for the Toto the argument Ip is not used.
        if (auto* optime = dynamic_cast<TDigoraOpt*>(device)) optime->IpAddress = Ip;
        device->Activate();
        EXPECT_TRUE(device->OpenDevice());
        // The lock is decided here: for a scanner in use elsewhere OpenDevice still succeeds, and
        // OpenConnection returns false.
        const bool opened = device->GetDeviceInfo()->OpenConnection();
        return std::make_pair(opened, device->Connection);
    };
    // The modules live until the end of the test, because the first one must still hold its lock
    // when the third asks for the same scanner.
    IntfPtr<IXRayModule> first(new TDigoraModule(&host_)), second(new TDigoraModule(&host_)),
        third(new TDigoraModule(&host_));
    const auto [firstOpened, firstConnection] = open(*first, "Digora Optime", "10.0.0.1");
    const auto [secondOpened, secondConnection] = open(*second, "Digora Optime", "10.0.0.2");
    EXPECT_TRUE(firstOpened);
    EXPECT_TRUE(secondOpened);
    // Both locks are held at the same time, as the address is a part of the lock's name. The files
    // checked next are that name with ".lck" added.
    EXPECT_TRUE(firstConnection->HoldsLock());
    EXPECT_TRUE(secondConnection->HoldsLock());
    EXPECT_TRUE(std::filesystem::exists(folder_.PathOf("locks/Digora Optime-10.0.0.1.lck")));
    EXPECT_TRUE(std::filesystem::exists(folder_.PathOf("locks/Digora Optime-10.0.0.2.lck")));

    // The same scanner from a third workstation is refused, naming the holder.
    link_.Messages.clear();
    const auto [thirdOpened, thirdConnection] = open(*third, "Digora Optime", "10.0.0.1");
    EXPECT_FALSE(thirdOpened);
    // Message 1460 is filled with the device and with "Xray-1", the name of the holder.
    EXPECT_EQ(std::vector<std::string>{Format(GetLangStr(1460), "Digora Optime", "Xray-1")}, link_.Messages);

    // A Toto takes no lock, even with an address registered for it.
    RegisterIp("Toto", "10.0.0.3");
    IntfPtr<IXRayModule> toto(new TDigoraModule(&host_));
    const auto [totoOpened, totoConnection] = open(*toto, "Digora Toto", "");
    EXPECT_TRUE(totoOpened);
    EXPECT_FALSE(totoConnection->HoldsLock());
    // The empty name is what keeps the connection from locking; the opening itself succeeds.
    EXPECT_EQ("", totoConnection->LockName);
}

TEST_F(DigoraModuleTest, TheEarlierProgramsSettingsAreTakenOver)
{
    // Differs from all addresses in the table's keys, so a case that wrongly fell back on the
    // registered address would show it. Of the cases below, only the first "DGX" one expects it.
    RegisterIp("Optime", "10.9.9.9");
    // The old program's code decides what is read. "DGX35", in any letter case, takes the numbered
    // Optime addresses and the default keys; "DGX" makes a single Optime; with "OTHER" the address
    // is ignored and only the EnableDigora switches add devices, without an Enable or Disable
    // call.
    const struct {
        const char* OldCode;
        const char* Keys;
        std::vector<std::string> Optimes;
        std::vector<std::string> Calls;
    } cases[] = {
        // The second address alone: one device, assigned, enabled only with its own default key.
        {"DGX35", "Optime2IP=10.0.0.2\r\n", {"10.0.0.2"}, {"Assign(Digora Optime,-1)"}},
        {"DGX35", "Optime2IP=10.0.0.2\r\nOptime2Default=1\r\n", {"10.0.0.2"}, {"Assign(Digora Optime,-1)", "Enable(#0)"}},
        {"dgx35", "Optime1IP=10.0.0.1\r\n", {"10.0.0.1"}, {"Assign(Digora Optime,-1)", "Enable(#0)"}},
        {"DGX35", "Optime1IP=10.0.0.1\r\nOptimeNoDefault=1\r\n", {"10.0.0.1"}, {"Assign(Digora Optime,-1)"}},
        // Switched off: a device for every address, none assigned.
        {"DGX35", "EnableDigoraOPT=0\r\nOptime1IP=10.0.0.1\r\nOptime3IP=10.0.0.3\r\n", {"10.0.0.1", "10.0.0.3"}, {}},
        {"DGX35", "EnableDigoraPCT=1\r\nPct1Default=0\r\n", {}, {"Assign(Digora PCT,-1)", "Disable(#0)"}},
        {"DGX35", "EnableDigoraPCT=1\r\n", {}, {"Assign(Digora PCT,-1)", "Enable(#0)"}},
        // The first version's one Optime takes the registered address.
        {"DGX", "", {"10.9.9.9"}, {"Assign(Digora Optime,-1)"}},
        {"DGX", "EnableDigoraOPT=0\r\n", {}, {}},
        {"OTHER", "Optime1IP=10.0.0.1\r\n", {}, {}},
        {"OTHER", "EnableDigoraFMX=1\r\nEnableDigoraPDC=1\r\nEnableDigoraPPc=1\r\n", {},
         {"Assign(Digora FMX,-1)", "Assign(Digora PDC,-1)", "Assign(Digora Cranex-D,-1)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.OldCode) + " " + c.Keys);
        // The cases share module_. Devices left from the case before would appear in the address
        // list and shift the "#" positions.
        module_->ClearDeviceInstances();
        TRecordingConfig config;
        const std::string ini = folder_.WriteFile("Orbenta.ini", std::string("[Xray]\r\n") + c.Keys);
        // Creates the devices in module_ and reports them to config, so the two checks below look
        // at both sides of the take-over.
        module_->LoadXraySettings(&config, ini, c.OldCode);
        EXPECT_EQ(c.Optimes, OptimeAddresses());
        EXPECT_EQ(c.Calls, ConfigCalls(config));
    }
}

// The earlier program had an auto-scan key for each device: EnableAutoScanIP goes to the FMX and
// EnableAutoScanPCT to the PCT. In the module's own file the PCT's switch is called
// EnableAutoScanIP, so the two formats must not be mixed up.
TEST_F(DigoraModuleTest, TheSwitchesOfTheEarlierProgramGoToTheirDevices)
{
    TRecordingConfig config;
    const std::string ini = folder_.WriteFile(
        "Orbenta.ini", "[Xray]\r\nEnableDigoraFMX=1\r\nEnableAutoScanIP=0\r\nEnableDigoraPCT=1\r\nEnableAutoScanPCT=0\r\n"
                       "EnableDigoraPPc=1\r\nEnablePpcSimulation=1\r\n");
    module_->LoadXraySettings(&config, ini, "OTHER");
    ASSERT_EQ(3, module_->GetDeviceInstanceCount());
    // The devices stand in the order FMX, PCT, Cranex-D. The reference casts below throw if
    // another class is at a position, so they check the order too.
    const auto object = [&](int i) { return static_cast<TXRayDeviceInstance*>(module_->GetDeviceInstance(i)->GetInstanceObject()); };
    EXPECT_FALSE(dynamic_cast<TDigoraFmx&>(*object(0)).AutoScan);
    EXPECT_FALSE(dynamic_cast<TDigoraPct&>(*object(1)).AutoScan);
    EXPECT_TRUE(dynamic_cast<TDigoraPpc&>(*object(2)).Simulation);
}

TEST_F(DigoraModuleTest, ClosingTheInputFormSwitchesTheOptimesStitchingOff)
{
    const std::string uid = "HKEY_LOCAL_MACHINE\\Software\\Soredex\\DSD\\UID";
    DsdSettingsStore().WriteValue(uid, "StitchMode", "1");
    module_->InformClosing();
    // Without an assigned Optime the vendor's setting is left alone. A value that had been removed
    // would read as "" and fail here too.
    EXPECT_EQ("1", DsdSettingsStore().ReadValue(uid, "StitchMode").value_or(""));

    TDigoraOpt& optime = Made<TDigoraOpt>("Digora Optime");
    // The host now names this Optime as assigned, which is what makes the second InformClosing
    // write "0". The map holds a plain pointer, and the module keeps the device alive behind it.
    host_.Assigned["Digora Optime"] = &optime;
    module_->InformClosing();
    EXPECT_EQ("0", DsdSettingsStore().ReadValue(uid, "StitchMode").value_or(""));
    EXPECT_TRUE(Logged("Disabling stitching"));
}

TEST_F(DigoraModuleTest, InstallingTheVendorsDriversSaysTheyDoNotExistHere)
{
    EXPECT_FALSE(module_->InstallDriver(nullptr, folder_.PathOf("install"), {}));
    EXPECT_EQ(std::vector<std::string>{"The Digora DSD drivers exist only for Windows: there is nothing to install on "
                                       "this computer."},
              link_.Messages);
    // The refusal comes before any work on files: the target folder is not even created.
    EXPECT_FALSE(std::filesystem::exists(folder_.PathOf("install")));
}

TEST_F(DigoraModuleTest, WithoutADsdInstallationTheDetectionFindsNothingAndShowsNoDialog)
{
    TRecordingConfig config;
    // No script runs beside this call, so a dialog would stay open and the test would not get past
    // this line.
    EXPECT_FALSE(module_->DetectDevices(&config));
    EXPECT_TRUE(config.Calls.empty());
    EXPECT_EQ(0, module_->GetDeviceInstanceCount());
}

}  // namespace
}  // namespace orbenta::MxSensDigora::test
