// The texts of the patient export: the small info files of the folder export and the three pages
// of the web export (the frameset "default.htm", the clinic and patient table "top.htm", the
// thumbnail column "Left.htm"). Every value that comes from a record is HTML-escaped in the
// pages, so a name such as "<&>" shows as typed and cannot add markup. Lines end in CR LF.
#pragma once

#include <string>

namespace orbenta {

// The file names of the web export. The pages link to them by these names exactly, as a web
// server or a case-sensitive file system serves nothing else.
inline constexpr const char* ExportFramesetPage = "default.htm";
inline constexpr const char* ExportTopPage = "top.htm";
inline constexpr const char* ExportLeftPage = "Left.htm";
inline constexpr const char* ExportBackground = "BackGnd.gif";

struct TExportClinicFacts {
    std::string Name, Street, Zip, City, Telephone, Email;
};

struct TExportPatientFacts {
    std::string Caption;  // the patient's caption by the display switches
    std::string Street, Zip, City, Telephone;
    std::string BirthDate;  // in the short date format; empty when unknown
    std::string Gender;
    std::string Notes;  // lines separated by CR LF
};

// One image's entry of the thumbnail column.
struct TExportThumbEntry {
    std::string DisplayId;  // the image's files are DisplayId + ".jpg" and DisplayId + "-s.jpg"
    int Width = 0, Height = 0;  // of the thumbnail
    std::string Date;  // the creation date in the short date format
    std::string Teeth;  // the tooth codes in the user's numbering
};

std::string ExportFramesetPageText();
std::string ExportTopPageText(const TExportClinicFacts& Clinic, const TExportPatientFacts& Patient);
// The column's first line, one entry per image, the last line.
std::string ExportLeftPageHead();
std::string ExportLeftPageEntry(const TExportThumbEntry& Entry);
std::string ExportLeftPageTail();

// "Pn=", "Fn=", "Ln=", "Bd=" lines of the patient text file.
std::string ExportPatientInfoText(const std::string& LinkId, const std::string& FirstName, const std::string& LastName,
                                  const std::string& BirthDate);
// "In=", "It=", "Id=" lines of an image text file.
std::string ExportImageInfoText(const std::string& DisplayId, const std::string& ToothCodes,
                                const std::string& CreatedDate);

// A record value as a file name in the export folder: a "/" becomes "_", so that a link ID given
// by another program cannot name a file outside the folder; "." and ".." become "_" too.
std::string ExportFileNamePart(const std::string& Value);

// The page background: a small plain GIF picture.
std::string ExportBackgroundGif();

// Text with "&", "<", ">" and '"' as character references.
std::string HtmlEscaped(const std::string& Text);

}  // namespace orbenta
