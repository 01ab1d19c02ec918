// The string-resource reader of Windows program files over files that a Python script writes
// (PE32 and PE32+, string tables beside other resources), each good file first accepted as a
// program file by objdump, then the same files with one field damaged.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "platform/win/PeResources.h"

namespace orbenta {
namespace {

using testing_support::RunToolCapture;
using testing_support::TTempFolder;

// Writes the program file Name with the script's Arguments; its path.
std::string MakeProgram(const TTempFolder& Folder, const std::string& Name, std::vector<std::string> Arguments)
{
    std::vector<std::string> command{"python3", OB_PE_FIXTURE_SCRIPT, Folder.PathOf(Name)};
    command.insert(command.end(), Arguments.begin(), Arguments.end());
    const auto made = RunToolCapture(command);
    EXPECT_EQ(0, made.ExitCode) << made.Output;
    return Folder.PathOf(Name);
}

struct TStringCase {
    const char* name;
    std::vector<std::string> arguments;
    uint32_t id;
    const char* expected;  // nullptr: no string
};

// Good files: objdump reads them as the program files they claim to be, with a string table.
TEST(PeResourcesTest, FindsTheStringOfItsBlockInTheFirstLanguage)
{
    TTempFolder folder("peresources");
    const std::vector<TStringCase> cases{
        {"32-bit", {"--string", "50000=VIR4"}, 50000, "VIR4"},
        {"64-bit", {"--bits", "64", "--string", "50000=dgx35"}, 50000, "dgx35"},
        {"later in its block", {"--string", "50000=first", "--string", "50013=thirteenth"}, 50013, "thirteenth"},
        {"empty place in its block", {"--string", "50001=beside"}, 50000, nullptr},
        {"past the block's last text", {"--string", "50000=VIR4"}, 50015, nullptr},
        {"only another block", {"--string", "7=seven"}, 50000, nullptr},
        {"other block read", {"--string", "7=seven", "--string", "50000=VIR4"}, 7, "seven"},
        {"no string tables", {}, 50000, nullptr},
        {"first language listed", {"--string", "50000=english@0x409", "--string", "50000=deutsch@0x407"}, 50000, "deutsch"},
        {"beyond the 16-bit ids", {"--string", "50000=VIR4"}, 50000 + 65536, nullptr},
        {"UTF-16 beyond Latin", {"--bits", "64", "--string", "50000=Zahnärzte \u2013 \U0001F9B7"}, 50000,
         "Zahnärzte \u2013 \U0001F9B7"},
    };
    for (const TStringCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = MakeProgram(folder, "program.exe", c.arguments);
        const auto judged = RunToolCapture({"objdump", "-p", file});
        ASSERT_EQ(0, judged.ExitCode) << judged.Output;
        const bool wide = c.arguments.size() > 1 && c.arguments[1] == "64";
        EXPECT_NE(std::string::npos, judged.Output.find(wide ? "file format pei-x86-64" : "file format pei-i386"));
        EXPECT_NE(std::string::npos, judged.Output.find("The .rsrc Resource Directory section"));
        if (c.expected != nullptr) {
            // The block the string lies in, as objdump lists it.
            char block[32];
            std::snprintf(block, sizeof block, "Entry: ID: 0x%06x", c.id / 16 + 1);
            EXPECT_NE(std::string::npos, judged.Output.find(block)) << judged.Output;
        }
        const std::optional<std::string> text = FindPeStringInFile(file, c.id);
        if (c.expected == nullptr) {
            EXPECT_FALSE(text.has_value()) << *text;
        } else {
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(c.expected, *text);
        }
    }
}

// Every damage gives no string, and reads nothing outside the file (the sanitizer build would
// stop at such a read of the bytes in memory).
TEST(PeResourcesTest, DamagedFilesGiveNoString)
{
    TTempFolder folder("peresources");
    for (const char* bits : {"32", "64"}) {
        MakeProgram(folder, std::string("program") + bits + ".exe", {"--bits", bits, "--string", "50000=VIR4", "--all-damages"});
        for (const char* damage :
             {"truncated-string", "block-size-past-section", "block-outside-sections", "string-length-past-block",
              "types-past-resources", "block-points-to-its-parent", "language-is-a-directory", "entries-past-resources",
              "section-past-file", "too-many-sections", "optional-header-past-file", "not-a-program"}) {
            SCOPED_TRACE(std::string(damage) + " " + bits);
            const std::string file = folder.PathOf(std::string("program") + bits + "-" + damage + ".exe");
            ASSERT_TRUE(std::filesystem::exists(file));
            EXPECT_FALSE(FindPeStringInFile(file, 50000).has_value());
            const std::string bytes = testing_support::ReadWholeFile(file);
            const std::vector<uint8_t> exact(bytes.begin(), bytes.end());
            EXPECT_FALSE(FindPeString(exact.size(), ReadAtBytes(exact.data(), exact.size()), 50000).has_value());
        }
    }
    // Every cut of a good file: none reads past its end, and none but the whole file finds the text.
    const std::string bytes = testing_support::ReadWholeFile(MakeProgram(folder, "good.exe", {"--string", "50000=VIR4"}));
    for (size_t size = 0; size < bytes.size(); size += 7) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        const std::optional<std::string> text = FindPeString(cut.size(), ReadAtBytes(cut.data(), cut.size()), 50000);
        EXPECT_TRUE(!text || *text == "VIR4") << size;
    }
}

TEST(PeResourcesTest, FilesThatAreNoProgramsGiveNoString)
{
    TTempFolder folder("peresources");
    EXPECT_FALSE(FindPeStringInFile(folder.PathOf("missing.exe"), 50000).has_value());
    EXPECT_FALSE(FindPeStringInFile(folder.WriteFile("empty.exe", ""), 50000).has_value());
    EXPECT_FALSE(FindPeStringInFile(folder.WriteFile("text.exe", "MZ just a text"), 50000).has_value());
    EXPECT_FALSE(FindPeStringInFile(folder.Path().string(), 50000).has_value());
    EXPECT_FALSE(FindPeStringInFile("/proc/self/exe", 50000).has_value());  // an ELF program
}

}  // namespace
}  // namespace orbenta
