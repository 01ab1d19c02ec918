/*
 * Fills the numbered bookmarks of a zipped letter template and writes the result as a new file.
 * FillLetterTemplate reads the template, lets FillLetterPackage do the work in memory and then
 * writes the output. FillLetterPackage takes the document part out of the package, adds the lines
 * from LetterLines behind each bookmark in the parsed XML, and has libzip write the changed
 * package back into a memory source, from which the output bytes are read. Failures raise
 * exceptions, while bookmarks that were not found are returned as numbers.
 */
#include "links/letters/LetterTemplate.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <pugixml.hpp>
#include <sstream>

#include "foundation/util/SystemFolders.h"
#include "foundation/util/ZipSupport.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// A letter template is a document of some megabytes at most; anything larger is not read.
constexpr int64_t MaxLetterTemplateBytes = 64 << 20;

// Discard drops the archive without writing it, so an exception during filling leaves no
// half-written package.
struct TZipCloser {
    void operator()(zip_t* Archive) const { LibZip().Discard(Archive); }
};
using TZipPtr = std::unique_ptr<zip_t, TZipCloser>;

struct TZipSourceFree {
    void operator()(zip_source_t* Source) const { LibZip().SourceFree(Source); }
};

[[noreturn]] void FailLetter(const std::string& Why) { throw Exception("The letter template cannot be filled: " + Why); }

// libzip, loaded before the first package is opened: when it cannot be, no letter can be filled.
void RequireLibZip()
{
    try {
        LibZip();
    } catch (const Exception& error) {
        FailLetter(error.Message);
    }
}

std::string ReadEntry(zip_t* Archive, zip_int64_t Index)
{
    zip_stat_t info;
    // The size is used only when libzip marks it as valid, and it is checked before the buffer is
    // allocated from it.
    if (LibZip().StatIndex(Archive, static_cast<zip_uint64_t>(Index), 0, &info) != 0 ||
        (info.valid & ZIP_STAT_SIZE) == 0)
        FailLetter("a part of the package cannot be read");
    // The document part of a letter template is small; a larger one is not a template.
    if (info.size > 64u * 1024 * 1024) FailLetter("the document part is too large");
    zip_file_t* file = LibZip().FopenIndex(Archive, static_cast<zip_uint64_t>(Index), 0);
    if (file == nullptr) FailLetter("a part of the package cannot be read");
    std::string bytes(static_cast<size_t>(info.size), '\0');
    const zip_int64_t read = bytes.empty() ? 0 : LibZip().Fread(file, bytes.data(), info.size);
    LibZip().Fclose(file);
    if (read != static_cast<zip_int64_t>(info.size)) FailLetter("a part of the package cannot be read");
    return bytes;
}

// The run that carries the lines, after Node: WordprocessingML breaks, OpenDocument line breaks.
void InsertWordLines(pugi::xml_node Paragraph, pugi::xml_node After, const std::vector<std::string>& Lines)
{
    // All lines share one run: the lines "a" and "b" give a w:t, a w:br and a second w:t.
    pugi::xml_node run = Paragraph.insert_child_after("w:r", After);
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (i > 0) run.append_child("w:br");
        pugi::xml_node text = run.append_child("w:t");
        // Without this attribute, Word drops blanks at the start and end of the text.
        text.append_attribute("xml:space") = "preserve";
        text.text().set(Lines[i].c_str());
    }
}

void InsertOpenDocumentLines(pugi::xml_node After, const std::vector<std::string>& Lines)
{
    pugi::xml_node parent = After.parent();
    pugi::xml_node span = parent.insert_child_after("text:span", After);
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (i > 0) span.append_child("text:line-break");
        span.append_child(pugi::node_pcdata).set_value(Lines[i].c_str());
    }
}

// The end of bookmark Name in a WordprocessingML body, where its text goes; none when missing
// or not inside a paragraph.
pugi::xml_node WordBookmarkEnd(pugi::xml_document& Document, const std::string& Name)
{
    // In WordprocessingML the start mark carries the name; the end mark is found through the w:id
    // that both share.
    const pugi::xml_node start =
        Document.find_node([&](pugi::xml_node n) { return std::string(n.name()) == "w:bookmarkStart" && Name == n.attribute("w:name").value(); });
    if (!start) return {};
    const std::string id = start.attribute("w:id").value();
    pugi::xml_node end = Document.find_node(
        [&](pugi::xml_node n) { return std::string(n.name()) == "w:bookmarkEnd" && id == n.attribute("w:id").value(); });
    if (!end) end = start;
    // A run may stand directly in a paragraph but not, for example, in the body between
    // paragraphs, so a mark placed there counts as missing.
    return std::string(end.parent().name()) == "w:p" ? end : pugi::xml_node();
}

pugi::xml_node OpenDocumentBookmarkEnd(pugi::xml_document& Document, const std::string& Name)
{
    // A text:bookmark marks a point and a text:bookmark-end closes a range, and both carry the
    // name. The start mark of a range is not matched, so the text lands behind the range.
    return Document.find_node([&](pugi::xml_node n) {
        const std::string name = n.name();
        return (name == "text:bookmark" || name == "text:bookmark-end") && Name == n.attribute("text:name").value();
    });
}

}  // namespace

std::vector<std::string> LetterLines(const std::string& Text)
{
    // Starting with one line means the result is never empty: an empty text gives one empty line,
    // "a^" gives "a" and an empty line, and "a^^b" gives three lines.
    std::vector<std::string> lines(1);
    for (char c : Text) {
        if (c == '^')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

std::vector<int> FillLetterPackage(const std::string& Package, const TLetterTexts& Texts, std::string& Output)
{
    RequireLibZip();
    zip_error_t error;
    LibZip().ErrorInit(&error);
    // The source refers to the bytes of Package without copying them, so Package must stay alive
    // and unchanged while the archive is in use.
    std::unique_ptr<zip_source_t, TZipSourceFree> source(
        LibZip().SourceBufferCreate(Package.data(), Package.size(), 0, &error));
    LibZip().ErrorFini(&error);
    if (!source) FailLetter("out of memory");
    LibZip().ErrorInit(&error);
    TZipPtr archive(LibZip().OpenFromSource(source.get(), 0, &error));
    LibZip().ErrorFini(&error);
    if (!archive) FailLetter("it is not a zip package");
    // The archive took the source; a reference of ours keeps it to read the written package from.
    LibZip().SourceKeep(source.get());

    bool word = true;
    zip_int64_t index = LibZip().NameLocate(archive.get(), "word/document.xml", 0);
    if (index < 0) {
        word = false;
        index = LibZip().NameLocate(archive.get(), "content.xml", 0);
    }
    if (index < 0) FailLetter("it is neither a .docx nor an .odt document");
    const std::string xml = ReadEntry(archive.get(), index);
    pugi::xml_document document;
    // By default pugixml drops text made of blanks alone; the added option keeps it where it is an
    // element's only child, such as the blank between two words in a run of its own.
    if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single))
        FailLetter("its document part is not well-formed");

    std::vector<int> missing;
    for (int n = 1; n <= 10; ++n) {
        // Bookmark bm1 takes Texts[0] and bm10 takes Texts[9]. A missing bookmark is noted and the
        // others are still filled: with text for bm3 but no such bookmark, the result holds 3.
        const std::string& text = Texts[static_cast<size_t>(n - 1)];
        if (text.empty()) continue;
        const std::string name = "bm" + std::to_string(n);
        if (word) {
            const pugi::xml_node end = WordBookmarkEnd(document, name);
            if (!end) {
                missing.push_back(n);
                continue;
            }
            InsertWordLines(end.parent(), end, LetterLines(text));
        } else {
            const pugi::xml_node end = OpenDocumentBookmarkEnd(document, name);
            if (!end) {
                missing.push_back(n);
                continue;
            }
            InsertOpenDocumentLines(end, LetterLines(text));
        }
    }

    std::ostringstream out;
    // Raw format adds no indentation or line ends, which could otherwise show up as text in the
    // letter.
    document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    // libzip does not copy these bytes and reads them when Close writes the package, so this
    // string must live until then.
    const std::string filled = out.str();
    zip_source_t* part = LibZip().SourceBuffer(archive.get(), filled.data(), filled.size(), 0);
    if (part == nullptr || LibZip().FileReplace(archive.get(), static_cast<zip_uint64_t>(index), part, 0) != 0) {
        // FileReplace takes over the part only when it succeeds; after a failure it is still ours
        // to free.
        if (part != nullptr) LibZip().SourceFree(part);
        FailLetter("the filled document cannot be stored");
    }
    if (LibZip().Close(archive.get()) != 0) FailLetter("the filled document cannot be stored");
    // A successful Close has already freed the archive, so the pointer is released to keep its
    // deleter from touching it again. After a failed Close the archive still exists and the
    // deleter discards it.
    archive.release();
    // The source now holds the written package.
    zip_stat_t info;
    if (LibZip().SourceStat(source.get(), &info) != 0 || LibZip().SourceOpen(source.get()) != 0)
        FailLetter("the filled document cannot be stored");
    Output.assign(static_cast<size_t>(info.size), '\0');
    const zip_int64_t read = Output.empty() ? 0 : LibZip().SourceRead(source.get(), Output.data(), info.size);
    LibZip().SourceClose(source.get());
    if (read != static_cast<zip_int64_t>(info.size)) FailLetter("the filled document cannot be stored");
    return missing;
}

std::vector<int> FillLetterTemplate(const std::string& TemplateFile, const TLetterTexts& Texts,
                                    const std::string& Output)
{
    // The path comes from a link command: only a regular file of a letter's size is read, never a
    // FIFO, a device or a link in its place.
    std::string package;
    int error = 0;
    const int fd = OpenRegularFileForReading(TemplateFile, MaxLetterTemplateBytes, error);
    if (fd >= 0) {
        error = ReadAllBytes(fd, MaxLetterTemplateBytes, package);
        ::close(fd);
    }
    if (fd < 0 || error != 0) {
        std::string message = "WordLink: Error loading template file:\r\n" + TemplateFile;
        if (error != ENOENT) message += "\r\n\r\n" + SysErrorMessage(error);
        throw Exception(message);
    }
    std::string filled;
    const std::vector<int> missing = FillLetterPackage(package, Texts, filled);
    // Folder and file are made only after the filling succeeded, so a template that cannot be
    // filled leaves neither behind.
    if (const int error = MakeFolders(ExtractFilePath(Output)))
        throw EFCreateError::ForFile(Output, SysErrorMessage(error));
    WriteFileSafely(Output, filled);
    return missing;
}

std::string NewLetterFileName(const std::string& TemplateFile)
{
    std::string name = ExtractFileName(TemplateFile);
    std::string extension = ExtractFileExt(name);
    // The extension includes its dot: "Recall.dotx" has 11 characters, 5 of them the extension,
    // which leaves "Recall".
    name = name.substr(0, name.size() - extension.size());
    // A Word template (.dotx) gives a document.
    if (SameText(extension, ".dotx")) extension = ".docx";
    if (SameText(extension, ".ott")) extension = ".odt";
    return SystemFolderPath(TSystemFolder::UserData) + "/Halvernix/Orbenta/Letters/" + name + " " +
           FormatDateTime("yyyy-mm-dd hh.nn.ss", Now()) + extension;
}

}  // namespace orbenta
