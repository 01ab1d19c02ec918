// Link texts and parameter files as practice programs write them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "links/command/LinkCommand.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/DateTime.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

TEST(LinkCommandTest, TextsAreSplitIntoCommandAndFields)
{
    const auto command = ParseLinkText("%OBCMD%=OpenPat|50~1|100~K12|101~A~B|101~Anna|0100~x|102~Smith");
    ASSERT_TRUE(command);
    EXPECT_EQ("openpat", command->Name);
    EXPECT_EQ("1", GetLinkField(command->Fields, 50));
    EXPECT_EQ("K12", GetLinkPatientId(command->Fields));
    EXPECT_EQ("Anna", GetLinkField(command->Fields, 101));  // the later of two
    EXPECT_EQ("Smith", GetLinkField(command->Fields, 102));
    EXPECT_EQ(1u, command->Fields.count("0100"));

    // A code that is no number ends the fields; those before it stay.
    const auto cut = ParseLinkText("%%OBCMD%%=newpat|100~7|x~1|101~lost");
    ASSERT_TRUE(cut);
    EXPECT_EQ("7", GetLinkField(cut->Fields, 100));
    EXPECT_EQ("", GetLinkField(cut->Fields, 101));

    EXPECT_FALSE(ParseLinkText("OBCMD=openpat|100~1"));
    EXPECT_EQ(std::string(32, '9'), GetLinkPatientId(ParseLinkText("%OBCMD%=openpat|100~" + std::string(40, '9'))->Fields));
}

// Values in the code pages practice programs write: the ANSI code page of the installation, the
// OEM code page of a DOS program (flag 0x2000), never bytes that the code page does not define.
TEST(LinkCommandTest, ValuesArriveInTheProgramsTextWhateverCodePageTheyCameIn)
{
    struct TCodePage {
        int Before = AnsiCodePage();
        ~TCodePage() { SetAnsiCodePage(Before); }
    } restore;
    const struct {
        int CodePage;
        std::string Text;
        std::string Name;  // the value of code 101, or the expected error
        bool Refused;
    } cases[] = {
        // Typographic quotes become plain ones, in UTF-8 and as the ANSI bytes 0x91 to 0x94.
        {CodePageUtf8, "%OBCMD%=newpat|101~\xE2\x80\x98Jo\xE2\x80\x99 \xE2\x80\x9C" "Big\xE2\x80\x9D", "'Jo' \"Big\"", false},
        {CodePageWindows1252, "%OBCMD%=newpat|101~\x91Jo\x92 \x93" "Big\x94", "'Jo' \"Big\"", false},
        {CodePageWindows1252, "%OBCMD%=newpat|101~M\xFCller", "M\xC3\xBCller", false},
        {CodePageUtf8, "%OBCMD%=newpat|101~M\xC3\xBCller", "M\xC3\xBCller", false},
        // 0x81 is "\xFC" in the OEM code page 850, 0x91 its "\xE6", which is no quote mark.
        {CodePageWindows1252, "%OBCMD%=newpat|10~8192|101~M\x81ller \x91", "M\xC3\xBCller \xC3\xA6", false},
        {CodePageUtf8, "%OBCMD%=newpat|101~M\x81ller|10~8192", "M\xC3\xBCller", false},
        // A Windows byte where UTF-8 is configured would be stored garbled.
        {CodePageUtf8, "%OBCMD%=newpat|101~M\xFCller", "Field 101 is not valid in code page 65001", true},
        {CodePageUtf8, "%OBCMD%=new\xFFpat|101~A", "The command name is not valid in code page 65001", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        ASSERT_TRUE(SetAnsiCodePage(c.CodePage));
        const std::optional<TLinkCommand> command = ParseLinkText(c.Text);
        ASSERT_TRUE(command);
        if (c.Refused) {
            EXPECT_EQ(c.Name, command->EncodingError);
            continue;
        }
        EXPECT_EQ("", command->EncodingError);
        EXPECT_EQ(c.Name, GetLinkField(command->Fields, 101));
        EXPECT_EQ("newpat", command->Name);
    }
    EXPECT_EQ(850, LinkOemCodePage(CodePageUtf8));
    EXPECT_EQ(852, LinkOemCodePage(1250));
}

TEST(LinkCommandTest, FieldsAreFoundByTheirCodeCutToTheirLengthAndAnswersJoined)
{
    const TLinkFields fields = ParseLinkFields("|101~|102~Smithson|200~v12\\B|10~x");
    std::string value = "old";
    EXPECT_TRUE(FindLinkField(fields, 101, value));
    EXPECT_EQ("", value);
    EXPECT_FALSE(FindLinkField(fields, 103, value));
    EXPECT_TRUE(FindLinkField(fields, 102, value, 5));
    EXPECT_EQ("Smith", value);
    EXPECT_EQ(0, GetLinkFieldInt(fields, 10));
    // The stamp suffix, in either case, once.
    std::string image = GetLinkField(fields, 200);
    EXPECT_TRUE(StripStampSuffix(image));
    EXPECT_EQ("v12", image);
    EXPECT_FALSE(StripStampSuffix(image));
    EXPECT_TRUE(LinkShowsMainWindow(fields));
    EXPECT_FALSE(LinkShowsMainWindow(ParseLinkFields("|10~16385")));

    std::string answer = LinkAnswerPrefix;
    AppendLinkAnswer(answer, 0, "");
    AppendLinkAnswer(answer, -1, "not here");
    EXPECT_EQ("%OBRES%=0|\r\n-1|not here", answer);

    TLinkDateForms forms;
    forms.Locale.ShortDateFormat = "dd/mm/yyyy";
    forms.Locale.DateSeparator = '/';
    std::vector<std::string> errors;
    const auto report = [&](const std::string& Text) { errors.push_back(Text); };
    const TDateTime fallback = EncodeDate(2000, 1, 1);
    EXPECT_EQ(EncodeDate(1980, 3, 12), GetLinkDate(ParseLinkFields("|103~12.03.1980"), 103, fallback, forms, report));
    EXPECT_EQ(fallback, GetLinkDate(ParseLinkFields("|103~00.00.0000"), 103, fallback, forms, report));
    EXPECT_EQ(fallback, GetLinkDate(ParseLinkFields(""), 103, fallback, forms, report));
    EXPECT_TRUE(errors.empty());
    forms.LinkDateFormat = "yyyy-mm-dd";
    EXPECT_EQ(EncodeDate(1980, 3, 12), GetLinkDate(ParseLinkFields("|103~1980-03-12"), 103, fallback, forms, report));
    EXPECT_EQ(fallback, GetLinkDate(ParseLinkFields("|103~12.03.1980"), 103, fallback, forms, report));
    EXPECT_EQ(1u, errors.size());
}

TEST(LinkCommandTest, ParameterFilesBecomeLinkTexts)
{
    const struct {
        const char* File;
        std::optional<std::string> Text;
    } cases[] = {
        {"XX=openpat\r\nPN=4711\r\n", "%OBCMD%=openpat|100~4711"},
        {"fn=Anna\nFN=Bo\nst=Main St\nST=High St\n", "%OBCMD%=newpat|101~Anna|101~Bo|105~Main St|105~High St"},
        {"  xx=getxrayinfo  \n", "%OBCMD%=getxrayinfo"},
        {"FL=4096\nIX=2\nPI=v2\nPS=11,12\nOP=7\nTF=a.dot\nB1=x\nB9=y\nB0=z\n",
         "%OBCMD%=newpat|10~4096|11~2|200~v2|201~11,12|300~7|400~a.dot|401~x|409~y|410~z"},
        {"BD=12.03.1980\nSX=f\nPC=123\nCT=Lund\nCN=SE\nTL=1\nFX=2\nEM=a@b\nPT=n\nSN=9\nOR=o\nDG=d\n",
         "%OBCMD%=newpat|103~12.03.1980|104~f|106~123|107~Lund|108~SE|109~1|110~2|111~a@b|112~n|113~9|115~o|116~d"},
        {"PN=1\nXX=closepat\nPN=2\n", "%OBCMD%=closepat|100~2"},
        {"PN=1\n=x\n", std::nullopt},
        {"PN=1\nPN\n", std::nullopt},
        {"PN=4711\nXX=openpat\n", "%OBCMD%=openpat"},  // XX drops the fields before it
        {"pn=12\n\nLN=Smith\nZZ=1\n", "%OBCMD%=newpat|100~12|102~Smith"},
        {"LN=\n", "%OBCMD%=newpat|102~"},
        {"PN=1\n   \n", "%OBCMD%=newpat|100~1"},
        {"PN=1\nP=2\n", std::nullopt},
        {"PN:1\n", std::nullopt},
        // One line rule: CR, LF and CR LF end a line; a line that is no "<tag>=<value>" (a second
        // command hidden behind a CR) refuses the file.
        {"XX=openpat\rPN=K12\r", "%OBCMD%=openpat|100~K12"},
        {"PN=K12\r\rLN=Berg\n\r\n", "%OBCMD%=newpat|100~K12|102~Berg"},
        {"PN=K12\r\nPT=note\r%OBCMD%=openpat|100~K13\r\n", std::nullopt},
        // A value holding a control character, or a field's value holding "|" or "~", is refused;
        // the command line of XX names its own fields.
        {"PN=K12\nPT=a\tb\n", std::nullopt},
        {"PN=K12\nPT=a\x1b" "b\n", std::nullopt},
        {"PN=K12\nPT=note|100~K13\n", std::nullopt},
        {"PN=K12~1\n", std::nullopt},
        {"XX=openpat|10~4096\nPN=K12\n", "%OBCMD%=openpat|10~4096|100~K12"},
        {"ZZ=a|b\nPN=1\n", "%OBCMD%=newpat|100~1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        EXPECT_EQ(c.Text, LinkParamTextToCommand(c.File));
    }
    testing_support::TTempFolder temp("link-param");
    EXPECT_EQ("%OBCMD%=openpat|100~K12", LinkParamFileToCommand(temp.WriteFile("p.txt", "XX=openpat\nPN=K12\n")));
    EXPECT_FALSE(LinkParamFileToCommand(temp.PathOf("missing.txt")));
    EXPECT_FALSE(LinkParamFileToCommand(temp.WriteFile("big.txt", std::string(70000, '\n'))));
}

// A practice program that starts this one runs as the same user and writes the file for it: a
// link in its place, a FIFO (which would hold the start for ever) and a file of another user are
// not read.
TEST(LinkCommandTest, ParameterFilesAreReadOnlyFromRegularFilesOfThisUser)
{
    testing_support::TTempFolder temp("link-param-owner");
    const std::string real = temp.WriteFile("real.txt", "PN=K12\n");
    ASSERT_EQ("%OBCMD%=newpat|100~K12", LinkParamFileToCommand(real));
    const std::string link = temp.PathOf("link.txt");
    std::filesystem::create_symlink(real, link);
    EXPECT_EQ(std::nullopt, LinkParamFileToCommand(link));
    const std::string fifo = temp.PathOf("fifo.txt");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    EXPECT_EQ(std::nullopt, LinkParamFileToCommand(fifo));
    EXPECT_EQ(std::nullopt, LinkParamFileToCommand(temp.Path().string()));

    if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root";
    const std::string foreign = temp.WriteFile("foreign.txt", "PN=K12\n");
    ASSERT_EQ(0, ::chown(foreign.c_str(), 65533, 65533));
    EXPECT_EQ(std::nullopt, LinkParamFileToCommand(foreign));
}

}  // namespace
}  // namespace orbenta
