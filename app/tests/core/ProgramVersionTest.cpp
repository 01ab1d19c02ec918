// What the program says about itself: the application information record for driver packages, the
// version texts, the build date, and help requests handed to the help viewer.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "app/core/ObAppCore.h"
#include "app/core/ProgramVersion.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {
namespace {

// Turns one fixed version value into the packed information record, the version texts and a core's
// own answers, and checks the results against numbers worked out by hand. The expected values all
// rest on 7, 2, 5 and 1234 and on the bracketed part of the description, so a change to the sample
// means reworking them. One test reads the running build's version instead and can therefore only
// bound its date. The help test puts a recording viewer behind a core and compares the requests in
// the order they arrive.
TProgramVersion SampleVersion()
{
    TProgramVersion v;
    v.CompanyName = "Halvernix";
    v.ProductName = "Orbenta";
    v.LegalCopyright = "Copyright (C) Halvernix";
    v.FileDescription = "Orbenta [CX-3] imaging [x]";
    v.Major = 7;
    v.Minor = 2;
    v.Release = 5;
    v.Build = 1234;
    return v;
}

TEST(AppInfoTest, TheRecordKeepsItsPackageLayout)
{
    // Each text takes 51 bytes, which gives 0, 51 and 102; the two four-byte numbers then stand at
    // 153 and 157, and the flag at 161. With ordinary four-byte alignment the first number would
    // move to 156.
    EXPECT_EQ(0u, offsetof(TObAppInfo, CompanyName));
    EXPECT_EQ(51u, offsetof(TObAppInfo, LegalCopyright));
    EXPECT_EQ(102u, offsetof(TObAppInfo, ProductName));
    EXPECT_EQ(153u, offsetof(TObAppInfo, FileVersionLS));
    EXPECT_EQ(157u, offsetof(TObAppInfo, FileVersionMS));
    EXPECT_EQ(161u, offsetof(TObAppInfo, Flag));

    const TObAppInfo info = AppInfoOf(SampleVersion());
    EXPECT_EQ("Halvernix", AppInfoText(info.CompanyName));
    EXPECT_EQ("Orbenta", AppInfoText(info.ProductName));
    EXPECT_EQ("Copyright (C) Halvernix", AppInfoText(info.LegalCopyright));
    // Packed fields are read by value: the record has no alignment.
    EXPECT_EQ(0x00070002u, uint32_t{info.FileVersionMS});  // major, minor
    // Release 5 fills the high 16 bits and build 1234, which is 0x04D2, the low 16.
    EXPECT_EQ(0x000504D2u, uint32_t{info.FileVersionLS});  // release, build
    EXPECT_EQ(0, int{info.Flag});

    TObAppInfo cut{};
    // The two bytes of "é" are the 50th and 51st of this text. The whole character is dropped, so
    // no half of a UTF-8 sequence stays in the record.
    SetAppInfoText(cut.CompanyName, std::string(49, 'a') + "\xC3\xA9xyz");  // "é" across the limit
    EXPECT_EQ(std::string(49, 'a'), AppInfoText(cut.CompanyName));
}

TEST(ProgramVersionTest, VersionTextsCarryTheMarketVersionEditionAndPrivateBuild)
{
    TProgramVersion version = SampleVersion();
    auto strings = VersionStringsOf(version);
    EXPECT_EQ("2025.1 build 7.2.5.1234", strings->GetVersionBuildText());
    EXPECT_EQ(std::string("Orbenta V7.2 ") + EditionMarkLong, strings->GetVersionText());
    // The edition is the first bracketed part of the file description; the later "[x]" is ignored.
    EXPECT_EQ("CX-3", strings->GetEditionName());
    version.PrivateBuild = true;
    EXPECT_EQ("2025.1 build 7.2.5.1234-Beta", VersionStringsOf(version)->GetVersionBuildText());

    // The closing bracket is looked for after the first opening one: in "a]b[c]d[e]" the early "]"
    // does not count and "c" is found. An unclosed bracket gives the same empty text as an empty
    // pair.
    const std::vector<std::pair<std::string, std::string>> brackets = {
        {"", ""}, {"Orbenta", ""}, {"a[b]c", "b"}, {"[]", ""}, {"a[open", ""}, {"a]b[c]d[e]", "c"}};
    for (const auto& [text, expected] : brackets) EXPECT_EQ(expected, BracketText(text)) << text;
}

TEST(ProgramVersionTest, ThisBuildNamesItsMakerAndADateOfItsOwn)
{
    const TProgramVersion& version = ProgramVersion();
    EXPECT_EQ("Halvernix", version.CompanyName);
    EXPECT_EQ("Orbenta", version.ProductName);
    EXPECT_EQ("", BracketText(version.FileDescription));
    // Configured today or earlier, and not before this program existed.
    EXPECT_GE(version.BuildDate, EncodeDate(2026, 1, 1));
    EXPECT_LE(version.BuildDate, Now() + 1);
    EXPECT_EQ(version.BuildDate, static_cast<double>(static_cast<int64_t>(version.BuildDate)));  // a whole day
}

class TOwnedCore : public TObAppCore {
public:
    explicit TOwnedCore(TObAppCoreOptions Options) : TObAppCore(std::move(Options)) { SetRefCounting(false); }
};

class THelpViewerDouble : public IHelpViewer {
public:
    void ShowKeyword(const std::string& Keyword) override { Shown.push_back("keyword " + Keyword); }
    void ShowContext(int32_t Context) override { Shown.push_back("context " + std::to_string(Context)); }
    void ShowContextPopup(int32_t Context) override { Shown.push_back("pop-up " + std::to_string(Context)); }
    std::vector<std::string> Shown;
};

TEST(CoreHelpTest, HelpGoesToTheViewerByKeywordElseByContext)
{
    // Declared before the core, so it is destroyed after it: the options carry just its address.
    THelpViewerDouble viewer;
    TObAppCoreOptions options;
    options.InstallServices = nullptr;
    options.Help = &viewer;
    options.Version = SampleVersion();
    TOwnedCore core(options);

    const THelpSubject withKeyword{"AnnotateImage", 92};
    const THelpSubject withContext{"", 21314};
    // No subject at all becomes context 0. The next subject has both a keyword and context 92, and
    // the keyword wins.
    core.ShowHelp(nullptr);
    core.ShowHelp(&withKeyword);
    core.ShowHelp(&withContext);
    EXPECT_EQ((std::vector<std::string>{"context 0", "keyword AnnotateImage", "context 21314"}), viewer.Shown);

    // The core's information comes from the version it was given.
    TObAppInfo info{};
    core.GetAppInfo(info);
    EXPECT_EQ(0x00070002u, uint32_t{info.FileVersionMS});
    EXPECT_EQ("7.2.5.1234", core.GetVersionStrings()->GetVersion4());
    // The sample sets no build date, so the field's zero comes through.
    EXPECT_EQ(0.0, core.GetBuildDate());

    TObAppCoreOptions withoutServices;
    withoutServices.InstallServices = nullptr;
    TOwnedCore withoutViewer(withoutServices);
    // Returning normally is the whole check here.
    withoutViewer.ShowHelp(&withKeyword);  // nothing to show it with
}

}  // namespace
}  // namespace orbenta
