#include "exchange/export/PatientExportPages.h"

#include <cctype>

#include "foundation/lang/HvxLang.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

std::string Labelled(int32_t Text) { return HtmlEscaped(GetLangStr(Text) + ":"); }

std::string NotesAsHtml(const std::string& Notes)
{
    std::string html;
    for (size_t start = 0;;) {
        const size_t end = Notes.find("\r\n", start);
        html += HtmlEscaped(Notes.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        html += "<br>";
        start = end + 2;
    }
    return html;
}

bool IsBlank(const std::string& Text) { return Text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

std::string HtmlEscaped(const std::string& Text)
{
    std::string out;
    out.reserve(Text.size());
    for (const char c : Text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string ExportFramesetPageText()
{
    return Format("<html><head><title>%s</title></head>\r\n"
                  "<frameset rows=\"260,*\" framespacing=\"0\" border=\"0\" frameborder=\"0\">\r\n"
                  "<frame name=\"top\" scrolling=\"auto\" noresize src=\"%s\">\r\n"
                  "<frameset cols=\"188,*\">\r\n"
                  "<frame name=\"left\" target=\"main\" src=\"%s\" scrolling=\"auto\" marginwidth=\"6\" "
                  "marginheight=\"0\">\r\n"
                  "<frame name=\"main\" scrolling=\"auto\" marginwidth=\"2\" marginheight=\"2\" noresize>\r\n"
                  "</frameset><noframes><body><p>This page uses frames, but your browser doesn't support them.</p>\r\n"
                  "</body></noframes></frameset></html>\r\n",
                  "Foto's uit Orbenta", ExportTopPage, ExportLeftPage);
}

std::string ExportTopPageText(const TExportClinicFacts& Clinic, const TExportPatientFacts& Patient)
{
    const auto e = HtmlEscaped;
    return Format(
        "<html><head><title>Top</title></head><body background=\"%s\">\r\n"
        "<table border=\"0\" Width=\"58%%\" cellspacing=\"0\" cellpadding=\"0\" bgcolor=\"#C0C0C0\">\r\n"
        "<tr><th Width=\"240\" valign=\"top\" align=\"left\">%s</th>\r\n"
        "<th Width=\"240\" valign=\"top\" align=\"left\">%s</th></tr>\r\n"
        "<tr><td Width=\"240\" valign=\"top\">%s<br>%s<br>\r\n"
        "%s&nbsp;&nbsp;%s<br>%s<br><a href=\"mailto:%s\">%s</a></td>\r\n"
        "<td Width=\"240\" valign=\"top\">%s<br>%s<br>%s&nbsp;&nbsp; %s<br>\r\n"
        "%s<br>%s %s<br>%s %s</td></tr></table>\r\n"
        "<hr><table border=\"0\" Width=\"530\" cellspacing=\"0\" cellpadding=\"0\">\r\n"
        "<tr><th Width=\"100%%\" valign=\"top\" align=\"left\">%s</th></tr>\r\n"
        "<tr><td Width=\"100%%\">%s\r\n"
        "</td></tr></table><hr></body></html>\r\n",
        ExportBackground, Labelled(246), Labelled(10), e(Clinic.Name), e(Clinic.Street), e(Clinic.Zip),
        e(Clinic.City), e(Clinic.Telephone), e(Clinic.Email), e(Clinic.Email), e(Patient.Caption), e(Patient.Street),
        e(Patient.Zip), e(Patient.City), e(Patient.Telephone), Labelled(250), e(Patient.BirthDate), Labelled(251),
        e(Patient.Gender), IsBlank(Patient.Notes) ? std::string() : Labelled(143), NotesAsHtml(Patient.Notes));
}

std::string ExportLeftPageHead()
{
    return Format("<html><head><title>Left</title><base target=\"main\"></head><body background=\"%s\">\r\n",
                  ExportBackground);
}

namespace {

// The image's file name as a relative link: every byte but the unreserved ones percent-encoded, so
// that an ID such as "javascript:..." names a file beside the page, never a scheme of its own.
std::string RelativeLinkOf(const std::string& FileName)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string link;
    for (const char c : FileName) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~')
            link += c;
        else
            link += {'%', hex[byte >> 4], hex[byte & 15]};
    }
    return link;
}

}  // namespace

std::string ExportLeftPageEntry(const TExportThumbEntry& Entry)
{
    const std::string id = HtmlEscaped(Entry.DisplayId);
    const std::string link = RelativeLinkOf(Entry.DisplayId);
    return Format("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\r\n"
                  "<tr><td Width=\"160\" bgcolor=\"#000000\" align=\"center\"><a href=\"%s\">\r\n"
                  "<Img border=\"0\" src=\"%s\" Width=\"%d\" Height=\"%d\"></a></td></tr>\r\n"
                  "<tr><td Width=\"160\" bgcolor=\"#C0C0C0\" valign=\"top\">\r\n"
                  "<table border=\"0\" cellspacing=\"0\" cellpadding=\"1\" Width=\"160\">\r\n"
                  "<tr><td Width=\"50\" valign=\"top\"><font size=\"2\">%s</font></td>\r\n"
                  "<td valign=\"top\" align=\"right\"><font size=\"2\">%s</font></td></tr>\r\n"
                  "<tr><td colspan=\"2\" valign=\"top\"><font size=\"2\">%s</font></td></tr></table></td></tr>"
                  "</table>\r\n",
                  link + ".jpg", link + "-s.jpg", Entry.Width, Entry.Height, id, HtmlEscaped(Entry.Date),
                  HtmlEscaped(Entry.Teeth));
}

std::string ExportLeftPageTail() { return "</body></html>\r\n"; }

std::string ExportPatientInfoText(const std::string& LinkId, const std::string& FirstName, const std::string& LastName,
                                  const std::string& BirthDate)
{
    return "Pn=" + LinkId + "\r\nFn=" + FirstName + "\r\nLn=" + LastName + "\r\nBd=" + BirthDate + "\r\n";
}

std::string ExportImageInfoText(const std::string& DisplayId, const std::string& ToothCodes,
                                const std::string& CreatedDate)
{
    return "In=" + DisplayId + "\r\nIt=" + ToothCodes + "\r\nId=" + CreatedDate + "\r\n";
}

std::string ExportFileNamePart(const std::string& Value)
{
    if (Value == "." || Value == "..") return "_";
    std::string name = Value;
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

std::string ExportBackgroundGif()
{
    // One light gray pixel, repeated by the browser over the page.
    static const unsigned char Gif[] = {'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                                        0x00, 0xF0, 0xF0, 0xF0, 0xFF, 0xFF, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00,
                                        0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    return std::string(reinterpret_cast<const char*>(Gif), sizeof(Gif));
}

}  // namespace orbenta
