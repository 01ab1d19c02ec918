// The module-info cache with real module libraries (copies of the test module under several
// names, each in a folder of its own) and a cache folder of the test's own ($XDG_CACHE_HOME).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "acquisition/interfaces/tests/MxStubs.h"
#include "acquisition/loader/DummyConfigLink.h"
#include "acquisition/loader/MxCacheFolder.h"
#include "acquisition/loader/MxModulesCache.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/testing/CoreTestDouble.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "platform/win/MessageDialog.h"
#include "platform/win/PluginNote.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::RunToolCapture;
using testing_support::TTempFolder;

// The description the test module carries in its note.
TPluginNote ModuleNote()
{
    std::string problem;
    const std::optional<TPluginNote> note = ReadPluginNote(OB_MX_MODULE_FILE, problem);
    EXPECT_TRUE(note.has_value()) << problem;
    return note.value_or(TPluginNote{});
}

// Python's zlib.crc32 of the bytes of Text, as an unsigned number.
uint32_t PythonCrc32(const std::string& Text)
{
    std::string hex;
    for (const unsigned char c : Text) hex += Format("%.2x", c);
    const auto result = RunToolCapture({"python3", "-c", "import sys,zlib;print(zlib.crc32(bytes.fromhex(sys.argv[1])))", hex});
    EXPECT_EQ(0, result.ExitCode) << result.Output;
    return static_cast<uint32_t>(std::stoull(result.Output));
}

// rhash's CRC-32 of Text, as an unsigned number.
uint32_t RhashCrc32(const std::string& Text)
{
    const auto result = RunToolCapture({"rhash", "--crc32", "--simple", "-m", Text});
    EXPECT_EQ(0, result.ExitCode) << result.Output;
    return static_cast<uint32_t>(std::stoul(result.Output.substr(0, 8), nullptr, 16));
}

// The folder name the cache is to use for a CRC: the signed value's absolute value.
std::string ExpectedName(uint32_t Crc)
{
    const auto value = static_cast<int64_t>(static_cast<int32_t>(Crc));
    return std::to_string(value < 0 && value != INT32_MIN ? -value : value);
}

// The libraries of Folder the process has mapped now: a loaded library is mapped, a library
// whose note was read is not.
std::vector<std::string> MappedLibrariesIn(const fs::path& Folder)
{
    std::ifstream maps("/proc/self/maps");
    std::vector<std::string> mapped;
    for (std::string line; std::getline(maps, line);) {
        const size_t at = line.find(Folder.string() + "/");
        if (at == std::string::npos) continue;
        const std::string name = fs::path(line.substr(at)).filename().string();
        if (std::find(mapped.begin(), mapped.end(), name) == mapped.end()) mapped.push_back(name);
    }
    std::sort(mapped.begin(), mapped.end());
    return mapped;
}

// The shared objects the process has loaded so far, as the dynamic loader counts them: every
// object it adds counts, also one that is unloaded again before anyone looks.
uint64_t LoadsSoFar()
{
    uint64_t adds = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* Info, size_t Size, void* Data) {
            if (Size >= offsetof(dl_phdr_info, dlpi_adds) + sizeof Info->dlpi_adds) *static_cast<uint64_t*>(Data) = Info->dlpi_adds;
            return 1;
        },
        &adds);
    return adds;
}

// The shared objects the process holds now.
size_t ObjectsNow()
{
    size_t count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info*, size_t, void* Data) {
            ++*static_cast<size_t*>(Data);
            return 0;
        },
        &count);
    return count;
}

// $XDG_CACHE_HOME pointed at a folder of the test's own for its lifetime.
class TCacheHome {
public:
    TCacheHome() : folder_("mxcache")
    {
        if (const char* previous = std::getenv("XDG_CACHE_HOME")) previous_ = previous;
        ::setenv("XDG_CACHE_HOME", folder_.Path().c_str(), 1);
    }
    ~TCacheHome()
    {
        if (previous_) ::setenv("XDG_CACHE_HOME", previous_->c_str(), 1);
        else ::unsetenv("XDG_CACHE_HOME");
    }
    const fs::path& Path() const { return folder_.Path(); }

private:
    TTempFolder folder_;
    std::optional<std::string> previous_;
};

// A module folder with copies of the test module under the given names (folder and files 0755,
// as an installation keeps them).
class TModuleFolder {
public:
    explicit TModuleFolder(const std::vector<std::string>& Names, const std::string& Tag = "mxmodules") : folder_(Tag)
    {
        for (const std::string& name : Names) Add(name);
        fs::permissions(folder_.Path(), fs::perms(0755));
    }
    void Add(const std::string& Name)
    {
        const fs::path path = folder_.Path() / Name;
        fs::copy_file(OB_MX_MODULE_FILE, path, fs::copy_options::overwrite_existing);
        fs::permissions(path, fs::perms(0755));
    }
    // Sets the file's last write time to Seconds and Nanoseconds since 1970.
    void SetTime(const std::string& Name, int64_t Seconds, long Nanoseconds) const
    {
        const struct timespec times[2] = {{Seconds, Nanoseconds}, {Seconds, Nanoseconds}};
        ASSERT_EQ(0, ::utimensat(AT_FDCWD, (folder_.Path() / Name).c_str(), times, 0));
    }
    const fs::path& Path() const { return folder_.Path(); }
    std::string Text() const { return folder_.Path().string(); }

private:
    TTempFolder folder_;
};

std::string ReadCache(const std::string& CacheFolder, const std::string& File, const std::string& Section,
                      const std::string& Key)
{
    const TMemIniFile ini(CacheFolder + "/" + File);
    return ini.ReadString(Section, Key, "<missing>");
}

TEST(MxCacheFolderTest, TheFolderIsNamedAfterTheZlibCrcOfThePathAsWritten)
{
    // "/srv/xray/modules-Y\x11\xde." has the CRC 80000000 (hexadecimal), whose absolute value as
    // a signed number does not exist.
    const std::string topOnly = "/srv/xray/modules-Y\x11\xde.";
    ASSERT_EQ(0x80000000u, PythonCrc32(topOnly));
    EXPECT_EQ("-2147483648", MxCacheFolderName(topOnly));

    const std::vector<std::string> paths = {"/opt/orbenta/lib/orbenta", "/srv/Modules", "/srv/modules", "/", "",
                                            "/home/r\xC3\xB6ntgen/mx", topOnly};
    bool sawTopBit = false;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const uint32_t crc = PythonCrc32(path);
        sawTopBit |= (crc & 0x80000000u) != 0 && crc != 0x80000000u;
        if (!path.empty()) {
            EXPECT_EQ(crc, RhashCrc32(path));
        }
        EXPECT_EQ(ExpectedName(crc), MxCacheFolderName(path));
        // A trailing delimiter names the same folder.
        if (path.size() > 1) {
            EXPECT_EQ(MxCacheFolderName(path), MxCacheFolderName(path + "/"));
        }
    }
    EXPECT_TRUE(sawTopBit) << "no path of the table has the top bit set";
    // Folders that differ in letter case are different folders here.
    EXPECT_NE(MxCacheFolderName("/srv/Modules"), MxCacheFolderName("/srv/modules"));
}

TEST(MxModulesCacheTest, TheCacheLivesInTheUsersCacheFolderNamedAfterTheModuleFolder)
{
    TCacheHome home;
    // A module folder whose CRC has the top bit set, so the sign is taken off.
    std::unique_ptr<TModuleFolder> modules;
    for (int attempt = 0; attempt < 64 && !modules; ++attempt) {
        auto candidate = std::make_unique<TModuleFolder>(std::vector<std::string>{"MxAlpha.so"});
        if ((PythonCrc32(candidate->Text()) & 0x80000000u) != 0) modules = std::move(candidate);
    }
    ASSERT_TRUE(modules);
    TMxModulesCache cache;
    cache.Refresh(modules->Text());
    const fs::path expected = home.Path() / "Orbenta" / "MxModulesCache" / ExpectedName(PythonCrc32(modules->Text()));
    EXPECT_EQ(expected.string(), cache.CacheFolder());
    EXPECT_TRUE(fs::is_regular_file(expected / "MxAlpha.ini"));
    std::ifstream info(expected / "info.txt");
    std::string line;
    std::getline(info, line);
    EXPECT_EQ("Folder: " + modules->Text() + "\r", line);
    // Nothing is written beside the modules.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(modules->Path()), fs::directory_iterator()));
}

TEST(MxModulesCacheTest, LibrariesAreListedByNameInAnyLetterCase)
{
    TCacheHome home;
    TModuleFolder modules({"mxbeta.so", "MxAlpha.so", "MXGAMMA.SO", "Mx.so", "libMxDelta.so", "MxEpsilon.so.1",
                           "MxZeta.dll", "OtherMx.so"});
    fs::create_directory(modules.Path() / "MxFolder.so");
    std::vector<std::string> names;
    for (const TFileInfo& file : ListMxLibraries(modules.Text())) names.push_back(file.Name);
    EXPECT_EQ((std::vector<std::string>{"MxAlpha.so", "mxbeta.so", "MXGAMMA.SO"}), names);
    EXPECT_TRUE(ListMxLibraries(modules.Text() + "/missing").empty());
}

// The cache file of a library is used while the library keeps its size and its time to the
// second; a start then loads nothing. A library with another time is loaded once, its module
// describes it with its connection types (a first device is chosen from them) and its cache file
// is written again.
TEST(MxModulesCacheTest, AnUnchangedLibraryIsNotReadAgainAChangedOneIs)
{
    TCacheHome home;
    TModuleFolder modules({"MxAlpha.so", "MxBeta.so"});
    // Times with a fraction of a second, as Linux file systems keep them.
    modules.SetTime("MxAlpha.so", 1'780'000'000, 123'456'789);
    modules.SetTime("MxBeta.so", 1'780'000'000, 987'654'321);
    const TPluginNote note = ModuleNote();
    std::string cacheFolder;
    {
        TMxModulesCache cache;
        cache.Refresh(modules.Text());
        cacheFolder = cache.CacheFolder();
        ASSERT_EQ(2, cache.GetCount());
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(note.Name, cache.GetModule(i).ModuleName);
            EXPECT_EQ(note.Description, cache.GetModule(i).ModuleDescription);
            EXPECT_EQ(15, cache.GetModule(i).InterfaceVersion);
            EXPECT_NE(nullptr, cache.GetModule(i).FindDriver("PROBE")) << "no connection types without a module";
        }
        // Both stay loaded for the rest of the run.
        EXPECT_EQ((std::vector<std::string>{"MxAlpha.so", "MxBeta.so"}), MappedLibrariesIn(modules.Path()));
    }
    const std::string size = std::to_string(fs::file_size(OB_MX_MODULE_FILE));
    EXPECT_EQ(size, ReadCache(cacheFolder, "MxAlpha.ini", "general", "PackageSize"));
    EXPECT_EQ(PackageTimeText(1'780'000'000), ReadCache(cacheFolder, "MxAlpha.ini", "general", "PackageTime"));
    EXPECT_NE("0", ReadCache(cacheFolder, "MxAlpha.ini", "general", "DriverCount"));
    // Mark both cache files; a library that is read again loses the mark.
    for (const char* file : {"MxAlpha.ini", "MxBeta.ini"}) {
        TMemIniFile ini(cacheFolder + "/" + file);
        ini.WriteString("general", "ModuleDescription", "kept from the cache");
        ini.UpdateFile();
    }
    // Beta is replaced by a file of the same size with another time.
    modules.SetTime("MxBeta.so", 1'780'000'007, 5);
    TMxModulesCache cache;
    cache.Refresh(modules.Text());
    ASSERT_EQ(2, cache.GetCount());
    EXPECT_EQ(std::vector<std::string>{"MxBeta.so"}, MappedLibrariesIn(modules.Path())) << "a fresh entry was loaded";
    std::map<std::string, std::string> descriptions;
    for (int i = 0; i < 2; ++i) descriptions[cache.GetModule(i).FileName()] = cache.GetModule(i).ModuleDescription;
    EXPECT_EQ("kept from the cache", descriptions["MxAlpha.so"]);
    EXPECT_EQ(note.Description, descriptions["MxBeta.so"]);
    EXPECT_EQ(note.Description, ReadCache(cacheFolder, "MxBeta.ini", "general", "ModuleDescription"));
    EXPECT_EQ(PackageTimeText(1'780'000'007), ReadCache(cacheFolder, "MxBeta.ini", "general", "PackageTime"));
    EXPECT_EQ("kept from the cache", ReadCache(cacheFolder, "MxAlpha.ini", "general", "ModuleDescription"));
    // The kept connection types come back from the cache file alone.
    ASSERT_NE(nullptr, cache.FindModule(note.Name));
    for (int i = 0; i < 2; ++i) EXPECT_NE(nullptr, cache.GetModule(i).FindDriver("PROBE"));
    // Another size is another library too.
    {
        std::ofstream grow(modules.Path() / "MxAlpha.so", std::ios::app | std::ios::binary);
        grow << '\0';
    }
    modules.SetTime("MxAlpha.so", 1'780'000'000, 123'456'789);
    modules.SetTime("MxBeta.so", 1'780'000'007, 5);
    cache.Refresh(modules.Text());
    EXPECT_EQ(note.Description, cache.FindModule(note.Name)->ModuleDescription);
    EXPECT_EQ(std::to_string(std::stoll(size) + 1), ReadCache(cacheFolder, "MxAlpha.ini", "general", "PackageSize"));
    EXPECT_EQ(std::vector<std::string>{"MxAlpha.so"}, MappedLibrariesIn(modules.Path()));
}

TEST(MxModulesCacheTest, PackageTimesAreLocalTimesToTheSecond)
{
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ("2026-06-01 13:05:09", PackageTimeText(1'780'319'109));
    EXPECT_EQ("2026-06-01", PackageTimeText(1'780'272'000));
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    EXPECT_EQ("2026-06-01 15:05:09", PackageTimeText(1'780'319'109));
    if (previous) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

// A cache file that the file system or a damaged write left incomplete; what a reader makes of it.
TEST(MxModuleInfoTest, CacheFilesAreReadUpToTheFirstIncompleteDriver)
{
    TTempFolder folder("mxinfo");
    struct Row {
        const char* name;
        std::string text;
        bool read;
        std::vector<std::pair<std::string, TXrayDeviceCategories>> drivers;  // in description order
    };
    const auto pan = CategoryBit(TXrayDeviceCategory::dtPan);
    const auto ceph = CategoryBit(TXrayDeviceCategory::dtCeph);
    const auto intra = CategoryBit(TXrayDeviceCategory::dtIntraOral);
    const std::string head = "[general]\nModuleName=Probe\nModuleDescription=Probe module\nInterfaceVersion=15\n";
    const Row rows[] = {
        {"second driver lacks its description",
         head + "DriverCount=3\n[driver_0]\nDriverID=A\nDescription=First\nSupportedCategories=dtPan\n"
                "[driver_1]\nDriverID=B\n[driver_2]\nDriverID=C\nDescription=Third\n",
         true, {{"A", pan}}},
        {"categories with blanks, commas and unknown names",
         head + "DriverCount=1\n[driver_0]\nDriverID=A\nDescription=\nSupportedCategories=dtPan; dtCeph,dtNothing , DTINTRAORAL\n",
         true, {{"A", pan | ceph | intra}}},
        {"more sections than the count", head + "DriverCount=1\n[driver_0]\nDriverID=A\nDescription=x\n[driver_1]\nDriverID=B\nDescription=y\n",
         true, {{"A", 0}}},
        {"same identifier twice", head + "DriverCount=2\n[driver_0]\nDriverID=A\nDescription=x\n[driver_1]\nDriverID=a\nDescription=y\n",
         true, {{"A", 0}}},
        {"no description key", "[general]\nModuleName=Probe\nDriverCount=1\n[driver_0]\nDriverID=A\nDescription=x\n", false, {}},
        {"negative count", head + "DriverCount=-4\n", true, {}},
        {"empty file", "", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TMxLibraryStart start(nullptr, nullptr);
        TMxModuleInfo info("MxProbe.so", folder.Path().string(), start);
        const TMemIniFile ini(folder.WriteFile("cache.ini", row.text));
        EXPECT_EQ(row.read, info.ReadFromIni(ini, "MxProbe.so"));
        ASSERT_EQ(static_cast<int>(row.drivers.size()), info.GetDriverCount());
        for (size_t i = 0; i < row.drivers.size(); ++i) {
            EXPECT_EQ(row.drivers[i].first, info.GetDriver(static_cast<int>(i)).DriverID);
            EXPECT_EQ(row.drivers[i].second, info.GetDriver(static_cast<int>(i)).SupportedCategories);
            EXPECT_EQ(&info, info.GetDriver(static_cast<int>(i)).Owner);
        }
    }
}

// A module of a loaded library with connection types in no particular order.
class TDescribedModule : public MxTest::TStubModule<TDescribedModule, IXRayModule> {
public:
    class TInfo : public MxTest::TStubDeviceInfo<TInfo, IXRayDeviceInfo> {
    public:
        TInfo(std::string ID, std::string Description, TXrayDeviceCategories Categories)
            : id_(std::move(ID)), description_(std::move(Description)), categories_(Categories)
        {
        }
        std::string GetDeviceID() override { return id_; }
        std::string GetDescription() override { return description_; }
        TXrayDeviceCategories GetSupportedCategories() override { return categories_; }

    private:
        std::string id_, description_;
        TXrayDeviceCategories categories_;
    };
    std::string GetModuleName() override { return "Described"; }
    std::string GetModuleDescription() override { return ""; }
    int32_t GetDeviceInfoCount() override { return static_cast<int32_t>(infos_.size()); }
    IntfPtr<IXRayDeviceInfo> GetDeviceInfo(int32_t Index) override { return infos_.at(static_cast<size_t>(Index)); }

    std::vector<IntfPtr<IXRayDeviceInfo>> infos_ = {
        IntfPtr<IXRayDeviceInfo>(new TInfo("Alpha2", "Alpha scanner", CategoryBit(TXrayDeviceCategory::dtDoc))),
        IntfPtr<IXRayDeviceInfo>(new TInfo("PCT", "Zeta sensor", CategoryBit(TXrayDeviceCategory::dtIntraOral))),
        IntfPtr<IXRayDeviceInfo>(new TInfo("DSD", "", CategoryBit(TXrayDeviceCategory::dtPan) | CategoryBit(TXrayDeviceCategory::dtCeph))),
        IntfPtr<IXRayDeviceInfo>(new TInfo("Alpha", "Alpha scanner", CategoryBit(TXrayDeviceCategory::dtDoc))),
    };
};

// What a module tells is written so that both this reader and Python's configparser read it
// back the same.
TEST(MxModuleInfoTest, ADescriptionFromAModuleIsWrittenAndReadBack)
{
    TTempFolder folder("mxinfo");
    TMxLibraryStart start(nullptr, nullptr);
    TMxModuleInfo info("MxDescribed.so", folder.Path().string(), start);
    IntfPtr<IXRayModule> module(new TDescribedModule);
    info.ReadFromModule("MxDescribed.so", *module);
    EXPECT_EQ("Described", info.GetDisplayName());
    ASSERT_EQ(4, info.GetDriverCount());
    // By description, the identifier standing in for an empty one; equal descriptions by
    // identifier, whatever order the module lists them in.
    EXPECT_EQ("Alpha", info.GetDriver(0).DriverID);
    EXPECT_EQ("Alpha2", info.GetDriver(1).DriverID);
    EXPECT_EQ("DSD", info.GetDriver(2).DriverID);
    EXPECT_EQ("PCT", info.GetDriver(3).DriverID);
    ASSERT_NE(nullptr, info.FindDriver("dsd"));
    EXPECT_EQ("DSD", info.FindDriver("dsd")->DriverID);
    EXPECT_EQ(nullptr, info.FindDriver("Beta"));

    const std::string file = folder.PathOf("MxDescribed.ini");
    info.SetCacheFile(file, 4096, "2026-06-01 13:05:09");
    info.WriteCacheFile();
    const auto parsed = RunToolCapture(
        {"python3", "-c",
         "import configparser,sys\nc=configparser.ConfigParser(interpolation=None)\nc.optionxform=str\nc.read(sys.argv[1])\n"
         "g=c['general']\nprint(g['PackageSize'],g['PackageTime'],g['ModuleName'],repr(g['ModuleDescription']),g['DriverCount'])\n"
         "for i in range(int(g['DriverCount'])):\n d=c['driver_%d'%i]\n print(d['DriverID'],repr(d['Description']),d['SupportedCategories'])",
         file});
    EXPECT_EQ("4096 2026-06-01 13:05:09 Described '' 4\nAlpha 'Alpha scanner' dtDoc\nAlpha2 'Alpha scanner' dtDoc\n"
              "DSD '' dtPan;dtCeph\nPCT 'Zeta sensor' dtIntraOral\n",
              parsed.Output);

    TMxModuleInfo back("MxDescribed.so", folder.Path().string(), start);
    ASSERT_TRUE(back.ReadFromIni(TMemIniFile(file), "MxDescribed.so"));
    ASSERT_EQ(4, back.GetDriverCount());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(info.GetDriver(i).DriverID, back.GetDriver(i).DriverID);
        EXPECT_EQ(info.GetDriver(i).Description, back.GetDriver(i).Description);
        EXPECT_EQ(info.GetDriver(i).SupportedCategories, back.GetDriver(i).SupportedCategories);
    }
}

// Connections point at the connection types of a description: when a loaded module describes its
// library afresh, those read from the cache file stay the same objects, updated, and a type the
// module no longer offers stays readable, unlisted.
TEST(MxModuleInfoTest, ADescriptionByTheModuleKeepsTheConnectionTypesConnectionsPointAt)
{
    TTempFolder folder("mxinfo");
    TMxLibraryStart start(nullptr, nullptr);
    TMxModuleInfo info("MxDescribed.so", folder.Path().string(), start);
    const TMemIniFile ini(folder.WriteFile(
        "cache.ini", "[general]\nModuleName=Described\nModuleDescription=\nInterfaceVersion=15\nDriverCount=2\n"
                     "[driver_0]\nDriverID=PCT\nDescription=Old sensor\n[driver_1]\nDriverID=Gone\nDescription=Retired\n"));
    ASSERT_TRUE(info.ReadFromIni(ini, "MxDescribed.so"));
    const TMxDriverInfo* kept = info.FindDriver("PCT");
    const TMxDriverInfo* gone = info.FindDriver("Gone");
    ASSERT_NE(nullptr, kept);
    ASSERT_NE(nullptr, gone);
    IntfPtr<IXRayModule> module(new TDescribedModule);
    info.ReadFromModule("MxDescribed.so", *module);
    EXPECT_EQ(kept, info.FindDriver("PCT"));
    EXPECT_EQ("Zeta sensor", kept->Description);
    EXPECT_EQ(CategoryBit(TXrayDeviceCategory::dtIntraOral), kept->SupportedCategories);
    EXPECT_EQ(nullptr, info.FindDriver("Gone"));
    EXPECT_EQ("Retired", gone->Description);
    EXPECT_EQ(4, info.GetDriverCount());
}

// A module manager that only collects what LoadXrayModules hands it.
class TRecordingRegistry : public IMxModuleRegistry {
public:
    IMxXRayModuleManager* ModuleHost() override { return &host_; }
    bool HasModuleOfFile(const std::string& FileName) override
    {
        for (const auto& [file, module] : modules)
            if (SameText(file, FileName)) return true;
        return false;
    }
    void AddModule(const IntfPtr<IXRayModule>& Module, TMxModuleInfo& Info) override
    {
        EXPECT_EQ(&host_, Module->GetModuleManager());
        modules.emplace_back(Info.FileName(), Module);
    }
    std::vector<std::pair<std::string, IntfPtr<IXRayModule>>> modules;

private:
    MxTest::TStubModuleManager host_;
};

// With the cache files of an earlier start, only the libraries whose modules the configuration
// names are loaded.
TEST(MxModulesCacheTest, OnlyLibrariesTheConfigurationNamesAreLoaded)
{
    TCacheHome home;
    TModuleFolder modules({"MxAlpha.so", "MxBeta.so"});
    {
        TMxModulesCache earlier;
        earlier.Refresh(modules.Text());
    }
    const TPluginNote note = ModuleNote();
    TProgramSettings settings;
    settings.MxDriverPath = modules.Text();
    TMemIniFile config("");
    config.WriteString("Inform;1", "ModuleName", note.Name);
    config.WriteString("Inform;2", "ModuleName", "No such module");
    config.WriteString("Inform;3", "ModuleName", note.Name);
    TMxModulesCache cache;
    TRecordingRegistry registry;
    const uint64_t loads = LoadsSoFar();
    const size_t objects = ObjectsNow();
    LoadXrayModules(cache, false, config, settings, registry);
    // What was loaded is still there: nothing was loaded, asked and dropped again on the way.
    EXPECT_LT(loads, LoadsSoFar());
    EXPECT_EQ(LoadsSoFar() - loads, ObjectsNow() - objects);
    EXPECT_TRUE(cache.Loaded());
    EXPECT_EQ(modules.Text(), cache.ModuleFolder());
    // Both copies carry the same name; the first in file-name order is the one found.
    ASSERT_EQ(1u, registry.modules.size());
    EXPECT_EQ("MxAlpha.so", registry.modules[0].first);
    EXPECT_EQ(std::vector<std::string>{"MxAlpha.so"}, MappedLibrariesIn(modules.Path()));
    const std::string moduleName = registry.modules[0].second->GetModuleName();
    EXPECT_EQ(moduleName, ReadCache(cache.CacheFolder(), "MxAlpha.ini", "general", "ModuleName"));
    EXPECT_EQ(std::to_string(registry.modules[0].second->GetDeviceInfoCount()),
              ReadCache(cache.CacheFolder(), "MxAlpha.ini", "general", "DriverCount"));
    EXPECT_EQ(note.Name, ReadCache(cache.CacheFolder(), "MxBeta.ini", "general", "ModuleName"));
    registry.modules.clear();
    cache.Clear();
    EXPECT_EQ(std::vector<std::string>{}, MappedLibrariesIn(modules.Path()));
}

// A library the loader refuses (its folder can be changed by the group) is described from its
// note all the same: the refresh warns once why it cannot be loaded, and creating its module
// shows why, once per attempt. Its cache file is not written, so a later start tries again.
TEST(MxModulesCacheTest, ALibraryThatCannotBeLoadedShowsWhyWhenItsModuleIsCreated)
{
    TCoreTestDouble core;
    TCacheHome home;
    TModuleFolder modules({"MxAlpha.so"});
    fs::permissions(modules.Path(), fs::perms(0775));
    TMxModulesCache cache;
    cache.Refresh(modules.Text());
    const std::vector<std::string> warnings = core.LogsAt(2);
    ASSERT_EQ(1u, warnings.size());
    EXPECT_TRUE(warnings[0].starts_with("Unable to load DLL " + modules.Text() + "/MxAlpha.so: ")) << warnings[0];
    EXPECT_FALSE(fs::exists(fs::path(cache.CacheFolder()) / "MxAlpha.ini"));
    TMxModuleInfo* info = cache.FindModule(ModuleNote().Name);
    ASSERT_NE(nullptr, info);
    MxTest::TStubModuleManager host;
    EXPECT_FALSE(info->CreateModule(&host));
    EXPECT_FALSE(info->IsLoaded());
    const std::vector<std::string> errors = core.LogsAt(3);
    ASSERT_EQ(1u, errors.size());
    EXPECT_TRUE(errors[0].starts_with("Unable to load DLL " + modules.Text() + "/MxAlpha.so: ")) << errors[0];
    EXPECT_EQ((std::vector<std::string>{"Loading 'MxAlpha.so'", ""}), core.Hints());
    EXPECT_EQ(std::vector<std::string>{}, MappedLibrariesIn(modules.Path()));
}

TEST(MxModulesCacheTest, ADamagedOrForeignLibraryStaysWithoutDescription)
{
    TCoreTestDouble core;
    TCacheHome home;
    TModuleFolder modules({"MxAlpha.so"});
    {
        std::ofstream foreign(modules.Path() / "MxForeign.so", std::ios::binary);
        foreign << "not a library";
    }
    TMxModulesCache cache;
    cache.Refresh(modules.Text());
    ASSERT_EQ(2, cache.GetCount());
    // The empty display name sorts first.
    EXPECT_EQ("MxForeign.so", cache.GetModule(0).FileName());
    EXPECT_EQ("", cache.GetModule(0).GetDisplayName());
    EXPECT_FALSE(fs::exists(fs::path(cache.CacheFolder()) / "MxForeign.ini"));
    EXPECT_EQ(nullptr, cache.FindModule(""));
    // Only logged: a file without a description is no module of ours, and no warning is shown.
    const std::vector<std::string> lines = core.LogsAt(1);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.starts_with("Mx DLL " + modules.Text() + "/MxForeign.so has no module description: ");
    }));
    EXPECT_EQ(std::vector<std::string>{}, core.LogsAt(2));
    EXPECT_EQ(std::vector<std::string>{}, core.LogsAt(3));
    // One step per library, under the text that stands while no language is loaded.
    const auto progress = core.Progress();
    ASSERT_EQ(4u, progress.size());
    EXPECT_EQ("Updating Mx cache", progress[0].Text);
    EXPECT_EQ(2, progress[0].Value);
    EXPECT_EQ(2, progress[2].Value);
    EXPECT_EQ(TCoreTestDouble::TProgressKind::End, progress[3].Kind);
}

TEST(DummyConfigLinkTest, AnswersTheProgramClinicOneAndTheMainWindowAndNothingElse)
{
    int program = 0, window = 0;
    TDummyConfigLink link(&program, &window);
    EXPECT_EQ(&program, link.GetMainInstance());
    EXPECT_EQ(1, link.GetClinicID());
    EXPECT_EQ(&window, link.GetApplicationHandle());
    EXPECT_EQ(nullptr, link.GetMainWindowHandle());
    EXPECT_EQ(nullptr, link.GetActiveWindow());
    std::string text = "x";
    link.GetPatientID(text);
    EXPECT_EQ("", text);
    ISaveLastImage* keeper = reinterpret_cast<ISaveLastImage*>(&program);
    link.GetLastImagesKeeper(keeper);
    EXPECT_EQ(nullptr, keeper);
    EXPECT_EQ(0, link.TakeRecording("CT", 1));
    EXPECT_FALSE(link.GetXraySimulation());
    EXPECT_EQ(-1, link._AddRef());
    EXPECT_EQ(-1, link._Release());
}

// A module tells the user why a device cannot work through the link's message box: the program
// shows it, with the buttons the module asked for, and the answer goes back.
TEST(DummyConfigLinkTest, AModulesMessageBoxIsShownByTheProgram)
{
    std::vector<TMessageDlgRequest> shown;
    const TMessageDialogProvider previous = SetMessageDialogProvider([&](const TMessageDlgRequest& Request) {
        shown.push_back(Request);
        return mrNo;
    });
    TDummyConfigLink link(nullptr, nullptr);
    const TConfigLinkButtons yesNo = (1u << static_cast<int>(TMsgDlgBtn::mbYes)) | (1u << static_cast<int>(TMsgDlgBtn::mbNo));
    EXPECT_EQ(mrNo, link.MessageDialog("The scanner's library is missing", 1, 0, yesNo));
    SetMessageDialogProvider(previous);
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("The scanner's library is missing", shown[0].Text);
    EXPECT_EQ(TMsgDlgType::mtError, shown[0].DlgType);
    EXPECT_EQ((TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}), shown[0].Buttons);
}

}  // namespace
}  // namespace orbenta
