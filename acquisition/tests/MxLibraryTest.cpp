// X-ray module libraries as the host meets them: real test modules (shared libraries built by the
// test tree), copied into folders of their own and loaded through the program's loader.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "acquisition/interfaces/MxIntf.h"
#include "acquisition/interfaces/tests/MxStubs.h"
#include "acquisition/loader/MxLibrary.h"
#include "acquisition/tests/ReadelfNote.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "platform/win/PluginNote.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadelfNoteBytes;
using testing_support::RunToolCapture;
using testing_support::TTempFolder;

// A copy of the built test module Name in a folder of its own (0755, file 0755).
class TInstalledProbe {
public:
    // Each probe gets a private copy, so a test can change modes or the current folder without
    // touching the built module that other tests read.
    explicit TInstalledProbe(const std::string& Name) : folder_("mxprobe")
    {
        path_ = folder_.PathOf(Name + ".so");
        fs::copy_file(fs::path(OB_MX_PROBE_DIR) / (Name + ".so"), path_);
        // Both modes are set outright, not left to the umask or the build tree: the loader refuses
        // a library when the file or its folder can be written by others than root and its owner.
        fs::permissions(path_, fs::perms(0755));
        fs::permissions(folder_.Path(), fs::perms(0755));
    }
    const std::string& Path() const { return path_; }
    const TTempFolder& Folder() const { return folder_; }

private:
    TTempFolder folder_;
    std::string path_;
};

TEST(MxLibraryTest, OnlyALibraryOfThisInterfaceStarts)
{
    struct Row {
        const char* probe;
        bool loads;
        // What Load reports even when it refuses: 14 for the older module, 0 when there is no
        // version export, and 15 where the failure comes after the version was read.
        int32_t version;
        const char* message;  // %s: the library's path
    };
    const Row rows[] = {
        {"MxBoundaryProbe", true, 15, ""},
        {"MxBoundaryProbeV14", false, 14, "Mx DLL %s: Incorrect interface version 14 (current version = 15)"},
        {"MxBoundaryProbeV16", false, 16, "Mx DLL %s: Incorrect interface version 16 (current version = 15)"},
        // Only logged: a file without the version export is no module at all.
        {"MxBoundaryProbeNoVersion", false, 0, ""},
        {"MxBoundaryProbeNoInit", false, 15, "Mx DLL %s does not have 'InitObDLL' function"},
        {"MxBoundaryProbeInitThrows", false, 15, "Mx DLL %s: exception:\n\nthe probe's vendor library is missing"},
        {"MxBoundaryProbeOtherTag", false, 15,
         "Mx DLL %s was built against other module interfaces (build 0123456789abcdef; this program " OB_PLUGIN_BUILD_TAG
         ")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.probe);
        TInstalledProbe probe(row.probe);
        TMxLibrary library;
        std::string errors;
        // Starts at a value no row expects, so the 0 of the module without a version export must
        // have been written by Load.
        int32_t version = -1;
        EXPECT_EQ(row.loads, library.Load(probe.Path(), nullptr, nullptr, errors, version));
        EXPECT_EQ(row.loads, library.IsLoaded());
        EXPECT_EQ(row.version, version);
        std::string expected = row.message;
        // The path is known only once the probe is copied, so it is filled in here; rows with an
        // empty message have no placeholder and stay empty.
        if (const size_t at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, probe.Path());
        EXPECT_EQ(expected, errors);
        std::string error;
        // A library that did not load must give no module either. The temporary pointer is
        // released at the end of this statement, while the library is still loaded.
        EXPECT_EQ(row.loads, library.CreateModule(nullptr, error) != nullptr) << error;
    }
}

TEST(MxLibraryTest, FilesOthersCouldChangeOrNamesWithoutFolderAreRefused)
{
    TInstalledProbe probe("MxBoundaryProbe");
    const std::string path = probe.Path();
    const std::string folder = probe.Folder().Path().string();
    struct Row {
        const char* what;
        std::string path;
        // Applied to the folder and to the file before each attempt; the last two rows use
        // harmless modes, so only the form of the path can be the reason for refusal.
        fs::perms folderMode, fileMode;
        std::string reason;
    };
    const Row rows[] = {
        {"group-writable folder", path, fs::perms(0775), fs::perms(0755),
         "the library " + path + " is refused: its folder " + folder + " can be written by others than root and its owner"},
        {"world-writable file", path, fs::perms(0755), fs::perms(0757),
         "the library " + path + " is refused: it can be written by others than root and its owner"},
        {"bare name", "MxBoundaryProbe.so", fs::perms(0755), fs::perms(0755),
         "the library MxBoundaryProbe.so is refused: only a full path is loaded"},
        {"relative path", "./MxBoundaryProbe.so", fs::perms(0755), fs::perms(0755),
         "the library ./MxBoundaryProbe.so is refused: only a full path is loaded"},
    };
    // The current folder holds the module too: a bare name must still not reach it.
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Both modes are set in every round, so a row never inherits the loose mode of the one
        // before it.
        fs::permissions(folder, row.folderMode);
        fs::permissions(path, row.fileMode);
        TMxLibrary library;
        std::string errors;
        int32_t version = -1;
        // An expectation that lets the test run on: an early return here would skip the restoring
        // of the current folder and the modes below.
        EXPECT_FALSE(library.Load(row.path, nullptr, nullptr, errors, version));
        EXPECT_EQ("Unable to load DLL " + row.path + ": " + row.reason, errors);
        // The -1 is replaced by 0, not by 15: the refusal comes without a version from the module.
        EXPECT_EQ(0, version);
    }
    // The current folder belongs to the whole process, so it must be put back for later tests and
    // before the probe's folder goes away.
    fs::current_path(previous);
    fs::permissions(folder, fs::perms(0755));
    fs::permissions(path, fs::perms(0755));

    TMxLibrary library;
    std::string errors;
    int32_t version = 0;
    // The folder has its strict mode again by now, so the reason reported is the absent file and
    // not a folder others can write.
    const std::string missing = probe.Folder().PathOf("MxGone.so");
    EXPECT_FALSE(library.Load(missing, nullptr, nullptr, errors, version));
    EXPECT_EQ("Unable to load DLL " + missing + ": the library " + missing +
                  " cannot be opened: No such file or directory",
              errors);
}

// The host side of image hand-over: takes each delivered block and frees it; hands out a block of
// its own for an import.
class TImageHost : public MxTest::TStubModuleManager {
public:
    // Called by the module, which gives up the block with this call. The size has to be taken
    // before the free, because a freed block reports size 0.
    void NewImage(IXrayDeviceInstance* Instance, TMxImageRecord& Record) override
    {
        const TMxImageRecord read = MxReadImageRecord(Record);
        received.push_back(Instance != nullptr ? Instance->GetInstanceID() : "");
        sizes.push_back(MxBlockSize(read.Memory));
        // The module states the size in the record as well; it must agree with what the block
        // registry knows.
        EXPECT_EQ(int64_t(MxBlockSize(read.Memory)), read.MemorySize);
        EXPECT_STREQ("PROBE", read.DeviceID);
        // MxBlockFree returns null on success, so a handle coming back would mean that the block
        // was not freed.
        EXPECT_EQ(nullptr, MxBlockFree(read.Memory)) << "the delivered block is no live block";
        EXPECT_EQ(0u, MxBlockSize(read.Memory)) << "the delivered block outlived its free";
    }
    // The caller owns the block once this returns true. The host keeps only the handle, to ask
    // later whether the block is gone.
    bool ImportImageFile(HMXBLOCK& Image, int32_t& Format, TDateTime& Date) override
    {
        Image = imported = MxBlockAlloc(128);
        Format = MxFormatImageFile;
        Date = 45000;
        return true;
    }

    std::vector<std::string> received;
    std::vector<size_t> sizes;
    // Not owned after the import: used for a size query only, never freed or locked here.
    HMXBLOCK imported = nullptr;
};

TEST(MxLibraryTest, ImageBlocksChangeOwnerAcrossTheBoundary)
{
    TInstalledProbe probe("MxBoundaryProbe");
    TMxLibrary library;
    std::string errors;
    int32_t version = 0;
    ASSERT_TRUE(library.Load(probe.Path(), nullptr, nullptr, errors, version)) << errors;
    TImageHost host;
    std::string error;
    // Declared after the host and the library, so an early return releases the module first; it
    // holds a plain pointer to the host and runs code from the library.
    IntfPtr<IXRayModule> module = library.CreateModule(&host, error);
    ASSERT_TRUE(module) << error;

    // No active instance: the module frees its block and calls nothing.
    module->PollDevices();
    EXPECT_TRUE(host.received.empty());
    // "probe-1" is the one ID the probe accepts; another ID would clear its active instance, and
    // polling would deliver nothing.
    module->SetCurrentDeviceInstance("probe-1");
    module->PollDevices();
    module->PollDevices();
    EXPECT_EQ((std::vector<std::string>{"probe-1", "probe-1"}), host.received);
    // 40 bytes of bitmap header, 256 palette entries of 4 bytes and 4 x 2 pixels of one byte make
    // 1072 bytes for each poll.
    EXPECT_EQ((std::vector<size_t>{40 + 1024 + 8, 40 + 1024 + 8}), host.sizes);

    // A block of the host, freed by the module.
    EXPECT_TRUE(module->LoadLastImages());
    // The probe's block owner frees the import when LoadLastImages returns, so the registry must
    // report size 0 for the handle.
    EXPECT_EQ(0u, MxBlockSize(host.imported)) << "the module did not free the host's block";
    // The first poll had no instance and counts as freed=1, the next two as delivered=2, and the
    // import as imports=1; init=1 comes from InitObDLL during Load.
    EXPECT_EQ("init=1 delivered=2 freed=1 imports=1", module->GetStatusText());
    // The module must go before the library is unloaded, since the code that releases it lives
    // there.
    module.reset();
    library.Unload();
}

TEST(MxLibraryTest, WhatAModuleThrowsStaysOnItsSide)
{
    TInstalledProbe probe("MxBoundaryProbeThrows");
    TMxLibrary library;
    std::string errors;
    int32_t version = 0;
    ASSERT_TRUE(library.Load(probe.Path(), nullptr, nullptr, errors, version)) << errors;
    std::string error;
    // The exception becomes a null module plus a text that names the library, followed by a blank
    // line and the exception's own message.
    EXPECT_FALSE(library.CreateModule(nullptr, error));
    EXPECT_EQ("Error creating XrayModule in module " + probe.Path() + "\n\nno sensor driver installed", error);
    // ExitObDLL throws on the way out; the host goes on.
    EXPECT_NO_THROW(library.Unload());
    EXPECT_FALSE(library.IsLoaded());
}

// Maps each exported name to nm's type letter, sorted by name. With defined symbols only, each
// line has address, type and name, which the loop reads as triples; an undefined symbol has no
// address and would shift them.
std::map<std::string, std::string> ExportedSymbols(const std::string& Path)
{
    std::map<std::string, std::string> symbols;
    const auto nm = RunToolCapture({OB_NM, "-D", "--defined-only", Path});
    EXPECT_EQ(0, nm.ExitCode) << nm.Output;
    std::istringstream lines(nm.Output);
    for (std::string address, type, name; lines >> address >> type >> name;) symbols[name] = type;
    return symbols;
}

TEST(MxLibraryTest, AModuleExportsItsEntryPointsOnly)
{
    std::vector<std::string> names;
    for (const auto& [name, type] : ExportedSymbols(std::string(OB_MX_PROBE_DIR) + "/MxBoundaryProbe.so"))
        if (type == "T") names.push_back(name);
    // The list must be in alphabetical order, as the map yields it. Only "T" symbols, global
    // functions, are compared, so a helper function that becomes visible by accident fails here.
    EXPECT_EQ((std::vector<std::string>{"CreateModule", "ExitObDLL", "GetMxInterfaceVersion", "InitObDLL",
                                        "ObPluginBuildTag"}),
              names);
}

TEST(MxLibraryTest, ThePluginNoteIsReadWithoutLoadingAndAgreesWithReadelf)
{
    TInstalledProbe probe("MxBoundaryProbe");
    std::string error;
    const std::optional<TPluginNote> note = ReadPluginNote(probe.Path(), error);
    ASSERT_TRUE(note) << error;
    EXPECT_EQ("MxProbe", note->Name);
    EXPECT_EQ("Probe X-ray module of the tests", note->Description);
    // The note puts ".2.7" behind the interface version the probe is compiled with, here 15.
    EXPECT_EQ("15.2.7", note->Version);
    // The build time differs from build to build, so only its presence is checked here; its exact
    // text is compared with readelf's bytes below.
    EXPECT_FALSE(note->BuildTime.empty());

    std::string owner;
    const std::string bytes = ReadelfNoteBytes(probe.Path(), owner);
    EXPECT_EQ("Orbenta", owner);
    // The NULs are added as characters: a "\0" string literal would count as empty, and the
    // separators would be lost.
    const std::string ours =
        note->Name + '\0' + note->Description + '\0' + note->Version + '\0' + note->BuildTime + '\0';
    EXPECT_EQ(ours, bytes);
}

TEST(MxLibraryTest, DamagedOrForeignFilesHaveNoNote)
{
    TTempFolder folder("mxnote");
    std::string library;
    {
        std::ifstream in(std::string(OB_MX_PROBE_DIR) + "/MxBoundaryProbe.so", std::ios::binary);
        library.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Makes sure the module was really read before byte 4 is changed and 16 bytes are cut off.
    ASSERT_GT(library.size(), 4096u);
    struct Row {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    std::string otherClass = library;
    // Byte 4 of an ELF header is the file class: 2 means 64-bit, 1 means 32-bit. The rest of the
    // file stays intact.
    otherClass[4] = 1;
    // The linker puts the section header table at the end of the file, so without the last 16
    // bytes its final entry is incomplete although the header still announces it.
    std::string cutTable = library.substr(0, library.size() - 16);
    const Row rows[] = {
        {"text file", "MZ not an ELF", "not an ELF file"},
        {"empty", "", "not an ELF file"},
        {"32-bit", otherClass, "not a 64-bit little-endian ELF file"},
        {"section table cut off", cutTable, "damaged section table"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = folder.WriteFile("x.so", row.bytes);
        std::string error;
        EXPECT_FALSE(ReadPluginNote(path, error));
        EXPECT_EQ(path + ": " + row.reason, error);
    }
    // A library without our note: the boundary library itself.
    std::string error;
    // A well-formed library, so the error is about the absent note and not about the file format.
    EXPECT_FALSE(ReadPluginNote(OB_BOUNDARY_LIBRARY, error));
    EXPECT_EQ(std::string(OB_BOUNDARY_LIBRARY) + ": no plug-in note", error);
}

}  // namespace
}  // namespace orbenta
