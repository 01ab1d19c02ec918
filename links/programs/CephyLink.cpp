/*
 * Prepares the files that hand an image or analysis to Cephy, then refuses to start it.
 * StartCephyNewAnalysis stores the image, has WriteCephyCommandFile write the XML from
 * CephyCommandXml, and ends in StartCephy. Image and command file share the folder from
 * GetCephyWorkFolder under fixed names, so it holds one hand-over at a time.
 */
#include "links/programs/CephyLink.h"

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/NumberTexts.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

std::string CephyXmlEscaped(const std::string& Text)
{
    std::string result;
    // One pass over the input, so the ampersand of an entity just added is not escaped again. The
    // five special characters are single bytes in UTF-8, and the bytes of longer characters pass
    // unchanged.
    for (char c : Text) {
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        case '\'': result += "&apos;"; break;
        default: result += c;
        }
    }
    return result;
}

void CephyLine(std::string& Out, const char* Tag, const std::string& Value)
{
    // Tag is not escaped, so it must be a fixed, valid element name.
    Out += Format("<%s>%s</%s>\r\n", Tag, CephyXmlEscaped(Value), Tag);
}

}  // namespace

std::string GetCephyWorkFolder()
{
    const std::string folder = SystemFolderPath(TSystemFolder::UserData) + "/_cephy_";
    if (MakeFolders(folder) != 0) throw Exception(Format("Error creating Cephy directory '%s'", folder));
    return folder;
}

std::string CephyCommandXml(const std::string& File, const std::string& OutputFolder,
                            const std::optional<TCephyAnalysis>& Analysis)
{
    std::string xml = "<third-party-data>\r\n";
    CephyLine(xml, "file", File);
    CephyLine(xml, "output-dir", IncludeTrailingPathDelimiter(OutputFolder));
    if (Analysis) {
        CephyLine(xml, "patient-first-name", Analysis->FirstName);
        CephyLine(xml, "patient-last-name", Analysis->LastName);
        CephyLine(xml, "patient-id", Analysis->Key);
        // One size alone is not written: a width of 180 with a height of 0 gives neither line.
        if (Analysis->WidthMm != 0 && Analysis->HeightMm != 0) {
            CephyLine(xml, "image-width-mm", FloatToStrDot(Analysis->WidthMm));
            CephyLine(xml, "image-height-mm", FloatToStrDot(Analysis->HeightMm));
        }
    }
    return xml + "</third-party-data>\r\n";
}

std::string WriteCephyCommandFile(const std::string& File, const std::string& OutputFolder,
                                  const std::optional<TCephyAnalysis>& Analysis)
{
    const std::string path = GetCephyWorkFolder() + "/third-party-data.xml";
    WriteFileSafely(path, CephyCommandXml(File, OutputFolder, Analysis));
    LogLink("Cephy command file: " + path, llInfo);
    return path;
}

void StartCephyNewAnalysis(const TCustomIniFile& Settings, const std::string& OutputFolder,
                           const TCephyAnalysis& Analysis, const std::string& Jpeg)
{
    const std::string image = GetCephyWorkFolder() + "/Image.jpg";
    // Stored first, so that the image is in place before the command file names it.
    WriteFileSafely(image, Jpeg);
    LogLink(Format("Cephy image: '%s', rw=%s, rh=%s", image, FloatToStrDot(Analysis.WidthMm),
                   FloatToStrDot(Analysis.HeightMm)),
            llInfo);
    WriteCephyCommandFile(image, OutputFolder, Analysis);
    // The image and command file stay in the work folder although the start is refused. The result
    // is dropped because StartCephy shows its own message.
    StartCephy(Settings);
}

bool StartCephy(const TCustomIniFile& Settings)
{
    const std::string address = Settings.ReadString("CephyLink", "URL", "");
    if (address.empty()) {
        ShowErrorMsg("Cephy cannot be started: no launch address is set in the link settings.");
        return false;
    }
    // The prefix has 8 characters and the comparison ignores case, so an upper-case scheme passes
    // too. For a shorter address substr returns just what is there, which then fails the test.
    if (!SameText(address.substr(0, 8), "https://")) {
        ShowErrorMsg("Cephy cannot be started: its launch address must be an https address.\r\n\r\n" + address);
        return false;
    }
    // An https address ends here as well: the refusal is logged and shown, so the function returns
    // false on every path.
    LogLink("Cephy not started: the signature of " + address + " cannot be checked", llWarning);
    ShowErrorMsg("Cephy cannot be started: the signature of the application loaded from\r\n\r\n" + address +
                 "\r\n\r\ncannot be checked on this system, and unchecked code is not run.");
    return false;
}

}  // namespace orbenta
