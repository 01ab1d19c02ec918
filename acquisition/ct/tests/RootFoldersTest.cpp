/*
 * Checks how paths with %name% references and optional [parts] expand, first against a fixed table
 * of values, then against the process environment, and last through root folders read from a
 * settings group. The last test writes that group into a folder of its own and reads it with the
 * program's functions, which covers the way from stored text to expanded folder. The tests that
 * need environment variables set and unset them themselves, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <map>

#include "acquisition/ct/RootFolders.h"
#include "acquisition/ct/tests/CtTestSupport.h"
#include "foundation/settings/O3DbGlb.h"

namespace orbenta {
namespace {

// A source of values with a fixed table behind it. It lives on the test's stack, so the reference
// count calls do nothing and return -1.
class TTableEnvars : public IExpandEnvars {
public:
    explicit TTableEnvars(std::map<std::string, std::string> Values) : values_(std::move(Values)) {}
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IExpandEnvars>(this, iid, obj); }
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    void GetValue(const std::string& Name, std::string& Value) override
    {
        const auto at = values_.find(Name);
        // Value is overwritten for an unknown name too, so nothing of an earlier reference stays
        // in it.
        Value = at != values_.end() ? at->second : "";
    }

private:
    std::map<std::string, std::string> values_;
};

TEST(RootFoldersTest, ReferencesAndOptionalPartsExpand)
{
    // The two tables differ in EDITION alone, which decides whether the optional part of the first
    // two rows appears.
    TTableEnvars full({{"APPNAME", "Orbenta"}, {"EDITION", "Pro"}, {"LANG", "de"}});
    TTableEnvars noEdition({{"APPNAME", "Orbenta"}, {"LANG", "de"}});
    struct Row {
        const char* text;
        IExpandEnvars* source;
        const char* expected;
    };
    // A part in brackets stays when the last reference in it gave a value: "[_%EDITION%]" becomes
    // "_Pro" or vanishes. Without a reference it vanishes too, as "[plain]" shows. A second
    // opening bracket drops what the part held so far, so "[a[_%LANG%]" loses its "a".
    const Row rows[] = {
        {"%APPNAME%[_%EDITION%]_%LANG%.chm", &full, "Orbenta_Pro_de.chm"},
        {"%APPNAME%[_%EDITION%]_%LANG%.chm", &noEdition, "Orbenta_de.chm"},
        {"100%%", &full, "100%"},
        {"[%%]", &full, ""},  // a doubled sign leaves the last value empty
        {"a%", &full, "a"},
        {"a%LANG", &full, "a"},
        {"x[y", &full, "x"},
        {"[plain]", &full, ""},
        {"a]b", &full, "a]b"},
        {"[a[_%LANG%]", &full, "_de"},
        {"[%LANG%%EDITION%]", &noEdition, ""},  // the last reference decides
        {"%[LANG]%", &full, ""},
        {"/data/%APPNAME%", nullptr, "/data/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.expected, ExpandEnvVarsInPath(row.text, row.source));
    }
}

TEST(RootFoldersTest, TheEnvironmentSourceGivesEmptyForUnsetVariables)
{
    ::setenv("OB_ROOTFOLDER_TEST", "/srv/ct", 1);
    ::unsetenv("OB_ROOTFOLDER_UNSET");
    TExpandWindowsEnvars environment;
    // The unset variable is empty, so its bracketed part goes together with the slash inside it.
    EXPECT_EQ("/srv/ct/in", ExpandEnvVarsInPath("%OB_ROOTFOLDER_TEST%[/%OB_ROOTFOLDER_UNSET%]/in", &environment));
}

TEST(RootFoldersTest, TheRootFoldersComeFromTheirGroupWithTheExportFallbacks)
{
    ::setenv("OB_ROOTFOLDER_TEST", "/srv/ct", 1);
    ::unsetenv("OB_ROOTFOLDER_UNSET");
    testing_support::TSettingsGroups settings;
    {
        // The inner block closes the group after UpdateFile, before the functions under test open
        // it.
        const auto group = settings.Open("rootfolders", GROUP_ROOTFOLDERS);
        group->WriteString("rootfolders", "imageimport", "/srv/images");
        group->WriteString("rootfolders", "imageexport", "");
        group->WriteString("rootfolders", "importct", "%OB_ROOTFOLDER_TEST%[/%OB_ROOTFOLDER_UNSET%]/in");
        group->WriteString("rootfolders", "exportobd", "/srv/out");
        group->WriteBool("rootfolders", "ctfolderenabled", true);
        group->UpdateFile();
    }
    // The keys were written in lower case; "ImageExport" shows that a name is found whatever its
    // case.
    const struct {
        const char* Name;
        const char* Expected;
    } rows[] = {
        {"ImageExport", "/srv/images"},  // empty: the import folder
        {"importct", "/srv/ct/in"},      // references expanded
        {"exportct", "/srv/ct/in"},      // missing: the import folder, expanded
        {"exportobd", "/srv/out"},       // set: no fallback
        {"importobd", ""},
        {"exportpatient", ""},           // no fallback for other names
        {"nosuchfolder", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_EQ(row.Expected, ReadRootFolder(row.Name));
    }
    // The implant flag was not written, so it shows the default.
    EXPECT_TRUE(ReadCtFolderEnabled());
    EXPECT_FALSE(ReadImplantFolderEnabled());
}

}  // namespace
}  // namespace orbenta
