// A test-only program on pxlib, an independent Paradox library, that judges the engine's files
// and makes files for the engine to read. Never part of a shipped program.
//
//   PxlibJudge dump <file.db>   prints the table: "field <name> <type> <bytes>" lines, then per
//                               record "record" and one "<value>" line per field
//   PxlibJudge index <file.db> <file.px>
//                               prints "index <entries>" when pxlib takes the primary index as
//                               the data file's
//   PxlibJudge write <file.db>  writes the table read from standard input: "table <key fields>
//                               <code page>", "field <name> <type> <bytes>" lines, then per record
//                               "record" and one value line per field
// Values: "null", "s:<UTF-8 text>", "i:<integer>", "d:<number>"; blob fields dump as "blob".
extern "C" {
#include <paradox.h>
}

#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Handed to each PX_new2 call as the error handler. Messages go to standard error, so standard
// output holds only the lines a caller parses.
void ReportError(pxdoc_t*, int, const char* Message, void*)
{
    std::cerr << "pxlib: " << Message << "\n";
}

// pxlib 0.6.8 keeps texts it is given as they are: the judge puts them into the table's code page
// itself, with the C library's converter.
std::string FromUtf8(const std::string& Text, int CodePage)
{
    // iconv_open takes the target encoding first: code page 850 becomes "CP850". A failure here or
    // in the conversion ends the whole process, with codes 4 and 5, which the commands do not
    // return themselves.
    iconv_t cd = iconv_open(("CP" + std::to_string(CodePage)).c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) std::exit(4);
    // UTF-8 text has at most as many characters as bytes, so four bytes of room for each input
    // byte leave ample space for a code page's shorter forms.
    std::string out(Text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(Text.data());
    size_t inLeft = Text.size();
    char* to = out.data();
    size_t outLeft = out.size();
    if (iconv(cd, &in, &inLeft, &to, &outLeft) == static_cast<size_t>(-1)) std::exit(5);
    iconv_close(cd);
    // iconv moved the pointers and counted outLeft down, so the difference is what it wrote. For
    // "é" in code page 850, two bytes in give a buffer of 12; one byte is written, 11 are left,
    // and the size becomes 1.
    out.resize(out.size() - outLeft);
    return out;
}

// Lets Dump tell "blob" from "other" among the types it has no case for; it prints the content of
// neither.
bool IsBlob(int Type)
{
    return Type == pxfMemoBLOb || Type == pxfBLOb || Type == pxfGraphic || Type == 0x0E || Type == 0x0F;
}

// Returns 2 when the file does not open and 3 when a record cannot be read. In the second case the
// lines printed so far are already out, so a caller must look at the exit code before it takes the
// output as whole.
int Dump(const char* Path)
{
    pxdoc_t* doc = PX_new2(ReportError, nullptr, nullptr, nullptr);
    if (PX_open_file(doc, Path) != 0) return 2;
    // Set before any record is read, so that PX_get_data_alpha hands out UTF-8 whatever the
    // table's code page is.
    PX_set_targetencoding(doc, "UTF-8");
    const int count = PX_get_num_fields(doc);
    pxfield_t* fields = PX_get_fields(doc);
    for (int i = 0; i < count; ++i)
        std::cout << "field " << fields[i].px_fname << " " << static_cast<int>(fields[i].px_ftype) << " " << fields[i].px_flen << "\n";
    // PX_get_value passes numbers as float, hence the variable's type and the cast when it is
    // printed.
    float keys = 0;
    PX_get_value(doc, "numprimkeys", &keys);
    std::cout << "keys " << static_cast<int>(keys) << "\n";
    const int records = PX_get_num_records(doc);
    // One buffer serves all records; each PX_get_record overwrites the one before.
    std::vector<char> data(static_cast<size_t>(PX_get_recordsize(doc)));
    for (int r = 0; r < records; ++r) {
        if (!PX_get_record(doc, r, data.data())) return 3;
        std::cout << "record\n";
        int at = 0;
        for (int i = 0; i < count; ++i) {
            const pxfield_t& f = fields[i];
            char* field = data.data() + at;
            // Fields lie one after another without gaps: lengths 4, 40 and 2 start at 0, 4 and 44.
            // The step is taken before the switch, so it holds for types that are not decoded too.
            at += f.px_flen;
            switch (f.px_ftype) {
            case pxfAlpha: {
                char* text = nullptr;
                // The getters' result must be above zero for a value to be printed; a null and a
                // failed read both come out as "null".
                if (PX_get_data_alpha(doc, field, f.px_flen, &text) > 0 && text) {
                    std::cout << "s:" << text << "\n";
                    // pxlib allocated the text through the document, so it is released through the
                    // document as well.
                    doc->free(doc, text);
                } else {
                    std::cout << "null\n";
                }
                break;
            }
            case pxfShort: {
                short value = 0;
                if (PX_get_data_short(doc, field, f.px_flen, &value) > 0) std::cout << "i:" << value << "\n";
                else std::cout << "null\n";
                break;
            }
            case pxfLong:
            case pxfAutoInc:
            // A date shares the integer path and prints as its bare day number, not as a calendar
            // date.
            case pxfDate: {
                long value = 0;
                // pxlib 0.6.8 gives a null long (four zero bytes, as it writes one itself) as
                // the lowest value.
                if (PX_get_data_long(doc, field, f.px_flen, &value) > 0 && value != -2147483648L)
                    std::cout << "i:" << value << "\n";
                else
                    std::cout << "null\n";
                break;
            }
            case pxfLogical: {
                char value = 0;
                // Any nonzero byte prints as 1, so the output does not depend on how true is
                // stored.
                if (PX_get_data_byte(doc, field, f.px_flen, &value) > 0) std::cout << "i:" << (value ? 1 : 0) << "\n";
                else std::cout << "null\n";
                break;
            }
            case pxfNumber:
            case 0x05:
            case pxfTimestamp: {
                double value = 0;
                if (PX_get_data_double(doc, field, f.px_flen, &value) > 0) {
                    char text[64];
                    // Seventeen significant digits are enough to read back the very same double;
                    // 0.1 prints as 0.10000000000000001.
                    std::snprintf(text, sizeof text, "%.17g", value);
                    std::cout << "d:" << text << "\n";
                } else {
                    std::cout << "null\n";
                }
                break;
            }
            default:
                std::cout << (IsBlob(f.px_ftype) ? "blob" : "other") << "\n";
            }
        }
    }
    PX_close(doc);
    PX_delete(doc);
    return 0;
}

// A primary index is itself opened as a Paradox document. Returns 2 when either file does not open
// and 3 when pxlib cannot read the index or refuses to attach it to the data file.
int Index(const char* DataPath, const char* IndexPath)
{
    pxdoc_t* data = PX_new2(ReportError, nullptr, nullptr, nullptr);
    pxdoc_t* index = PX_new2(ReportError, nullptr, nullptr, nullptr);
    if (PX_open_file(data, DataPath) != 0 || PX_open_file(index, IndexPath) != 0) return 2;
    // The index's entries must be loaded before they can be attached; the || keeps that order and
    // skips the second call when the first fails.
    if (PX_read_primary_index(index) != 0 || PX_add_primary_index(data, index) != 0) return 3;
    std::cout << "index " << PX_get_num_records(index) << "\n";
    // The data file refers to the index's entries: it goes first.
    PX_delete(data);
    PX_delete(index);
    return 0;
}

// Reads all input before it creates the file, because pxlib needs the complete field list at
// creation. Returns 2 when the file cannot be created and 3 when a record cannot be stored.
int Write(const char* Path)
{
    std::string line;
    // These values hold when the input has no "table" line: no key and code page 850.
    int keys = 0, codePage = 850;
    std::vector<std::string> names;
    std::vector<int> types, lengths;
    std::vector<std::vector<std::string>> records;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "table") {
            words >> keys >> codePage;
        } else if (word == "field") {
            std::string name;
            int type = 0, length = 0;
            // >> stops at a blank, so field names in the input must not contain any.
            words >> name >> type >> length;
            names.push_back(name);
            types.push_back(type);
            lengths.push_back(length);
        } else if (word == "record") {
            records.emplace_back();
            // Takes as many lines as there are fields, so all "field" lines must come before the
            // first "record", and each record must bring a line for every field. Whole lines are
            // read, which keeps blanks inside texts.
            for (size_t i = 0; i < names.size() && std::getline(std::cin, line); ++i) records.back().push_back(line);
        }
    }
    pxdoc_t* doc = PX_new2(ReportError, nullptr, nullptr, nullptr);
    // The array and the names come from the document's own allocator because the document keeps
    // using them after PX_create_file; nothing here frees them.
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, names.size() * sizeof(pxfield_t), "fields"));
    for (size_t i = 0; i < names.size(); ++i) {
        fields[i].px_fname = static_cast<char*>(doc->malloc(doc, names[i].size() + 1, "name"));
        std::strcpy(fields[i].px_fname, names[i].c_str());
        fields[i].px_ftype = static_cast<char>(types[i]);
        fields[i].px_flen = lengths[i];
        fields[i].px_fdc = 0;
    }
    // The key count decides the file type, and is then set as a value of its own. "table 2 1252"
    // gives an indexed file with numprimkeys 2 and codepage 1252, both set before the first record
    // is put.
    if (PX_create_file(doc, fields, static_cast<int>(names.size()), Path, keys > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) != 0)
        return 2;
    if (keys > 0) PX_set_value(doc, "numprimkeys", static_cast<float>(keys));
    PX_set_value(doc, "codepage", static_cast<float>(codePage));
    int recordSize = 0;
    for (int length : lengths) recordSize += length;
    for (const auto& values : records) {
        // Starts as zeros because a null field is stored as zero bytes: skipping a "null" value
        // below is all it takes to write one.
        std::vector<char> data(static_cast<size_t>(recordSize), '\0');
        int at = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            char* field = data.data() + at;
            // Advanced before the null test, or the fields after a null would land in its place.
            at += lengths[i];
            const std::string& value = values[i];
            if (value == "null") continue;
            // Drops the two-character prefix, so "s:Zed" gives "Zed". The prefix letter is not
            // looked at; the field's type alone decides how the text is read.
            const std::string text = value.substr(2);
            switch (types[i]) {
            case pxfAlpha: {
                std::string stored = FromUtf8(text, codePage);
                PX_put_data_alpha(doc, field, lengths[i], stored.data());
                break;
            }
            case pxfShort:
                PX_put_data_short(doc, field, lengths[i], static_cast<short>(std::atoi(text.c_str())));
                break;
            case pxfLong:
            case pxfAutoInc:
            case pxfDate:
                PX_put_data_long(doc, field, lengths[i], std::atoi(text.c_str()));
                break;
            case pxfLogical:
                PX_put_data_byte(doc, field, lengths[i], static_cast<char>(std::atoi(text.c_str())));
                break;
            default:
                PX_put_data_double(doc, field, lengths[i], std::strtod(text.c_str(), nullptr));
            }
        }
        if (PX_put_record(doc, data.data()) < 0) return 3;
    }
    PX_close(doc);
    PX_delete(doc);
    return 0;
}

}  // namespace

// Exit codes: 0 for success, 1 for a wrong command or argument count, otherwise the code of the
// command that failed. PX_boot comes before any document is made and PX_shutdown after the command
// has returned.
int main(int argc, char** argv)
{
    PX_boot();
    if (argc < 3) return 1;
    const std::string command = argv[1];
    const int result = command == "dump"    ? Dump(argv[2])
                       : command == "write" ? Write(argv[2])
                       : command == "index" && argc == 4 ? Index(argv[2], argv[3])
                                                          : 1;
    PX_shutdown();
    return result;
}
