/*
 * Builds DICOM byte streams by hand, reads them back from memory, and reduces parsed element lists
 * and dcmdump text to the same line format so the two can be compared. A test chains TDicomBytes
 * calls into data set bytes, DicomFile wraps them, and ReadDicom parses the result. CanonicalDump
 * then gives our lines, CanonicalFromDcmdump gives those of the tool, and SameLine compares one
 * pair at a time. Both producers must agree on depth numbering, tag spelling and the space before
 * an empty value, so a format change in one needs the same change in the other.
 */
#include "imaging/tests/DicomTestSupport.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sys/wait.h>

#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"

namespace orbenta::dicomtest {

namespace {

// These VRs take a 32-bit length after two reserved bytes in explicit encoding; Header gives the
// others a 16-bit length.
bool IsLongVr(std::string_view vr)
{
    for (const char* v : {"OB", "OD", "OF", "OL", "OW", "SQ", "UC", "UN", "UR", "UT"})
        if (vr == v) return true;
    return false;
}

// Python's repr of a float: the shortest round-trip digits, with ".0" on whole numbers.
std::string PythonFloat(double value)
{
    std::array<char, 64> buffer{};
    auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), end);
    // Besides the point, the search finds the "e" of an exponent and the "n" of "inf" and "nan",
    // so 5 becomes "5.0" while 1e+30 and nan stay as they are.
    if (text.find_first_of(".en") == std::string::npos) text += ".0";
    return text;
}

std::string TagText(uint32_t tag)
{
    std::string text = DicomTagToStr(tag);
    // The comma gives the tag the "gggg,eeee" spelling that dcmdump prints and SameLine cuts apart
    // at fixed positions.
    text[4] = ',';
    return text;
}

// Empty parts are kept: an empty text gives one empty part, and a trailing separator gives an
// empty last part.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(separator, begin);
        // For the last part end is npos, and the huge count that results is clamped by substr to
        // the rest of the text.
        parts.push_back(text.substr(begin, end - begin));
        if (end == std::string::npos) return parts;
        begin = end + 1;
    }
}

// Walks the list recursively. An item line is one level below its sequence and the item's elements
// two levels below, so a sequence at depth 0 has items at 1 and elements at 2, like the
// indentation of dcmdump.
void Dump(const TDicomDataElements& elements, int depth, bool bigEndian, std::vector<std::string>& out)
{
    for (int i = 0; i < elements.GetCount(); ++i) {
        const TDicomDataElement& element = *elements.GetElement(i);
        const std::string prefix = Format("%d %s %s", depth, TagText(element.Tag), DicomVrToStr(element.VR));
        std::string value;
        if (element.VR == DicomVr::SQ) {
            out.push_back(prefix);
            if (element.GetValueCount() == 0) continue;
            auto* sequence = dynamic_cast<TDicomVR_SQ*>(element.GetValue(0));
            for (int item = 0; item < sequence->GetItemCount(); ++item) {
                out.push_back(Format("%d item", depth + 1));
                Dump(*sequence->GetItem(item), depth + 2, bigEndian, out);
            }
            continue;
        }
        for (int v = 0; v < element.GetValueCount(); ++v) {
            TDicomVrBase* base = element.GetValue(v);
            std::string part;
            if (auto* text = dynamic_cast<TDicomStringVR*>(base)) {
                part = text->Value;
            } else if (auto* binary = dynamic_cast<TDicomStreamVR*>(base)) {
                // Undefined length gives "len=u", the same text CanonicalFromDcmdump writes for a
                // pixel sequence.
                part = binary->Length == DicomUndefinedLength ? "len=u" : Format("len=%d", binary->Length);
            } else if (auto* fd = dynamic_cast<TDicomVR_FD*>(base)) {
                part = PythonFloat(fd->Value);
            } else if (auto* fl = dynamic_cast<TDicomVR_FL*>(base)) {
                // Widening first prints the digits of the double: a stored 0.1f reads
                // 0.10000000149011612, not 0.1.
                part = PythonFloat(static_cast<double>(fl->Value));
            } else if (auto* at = dynamic_cast<TDicomVR_AT*>(base)) {
                // Little-endian data puts the element number in the high half.
                const uint32_t tag = bigEndian ? at->Value : (at->Value << 16 | at->Value >> 16);
                // For example (0010,0020) in little-endian data is the bytes 10 00 20 00, read as
                // 0x00200010 and swapped back to 0x00100020.
                part = TagText(tag);
            } else if (auto* ul = dynamic_cast<TDicomVR_UL*>(base)) {
                part = Format("%d", ul->Value);
            } else if (auto* sl = dynamic_cast<TDicomVR_SL*>(base)) {
                part = Format("%d", sl->Value);
            } else if (auto* us = dynamic_cast<TDicomVR_US*>(base)) {
                part = Format("%d", us->Value);
            } else if (auto* ss = dynamic_cast<TDicomVR_SS*>(base)) {
                part = Format("%d", ss->Value);
            }
            if (v > 0) value += '\\';
            value += part;
        }
        // An element without a value still ends in the space after its VR.
        out.push_back(prefix + " " + value);
    }
}

}  // namespace

TDicomBytes& TDicomBytes::U16(uint16_t value)
{
    if (big_) {
        bytes_ += static_cast<char>(value >> 8);
        bytes_ += static_cast<char>(value & 0xFF);
    } else {
        bytes_ += static_cast<char>(value & 0xFF);
        bytes_ += static_cast<char>(value >> 8);
    }
    return *this;
}

// The order of the halves must follow the byte order too: 0x12345678 becomes 12 34 56 78 in
// big-endian and 78 56 34 12 in little-endian.
TDicomBytes& TDicomBytes::U32(uint32_t value)
{
    if (big_) return U16(static_cast<uint16_t>(value >> 16)).U16(static_cast<uint16_t>(value & 0xFFFF));
    return U16(static_cast<uint16_t>(value & 0xFFFF)).U16(static_cast<uint16_t>(value >> 16));
}

TDicomBytes& TDicomBytes::Raw(std::string_view bytes)
{
    bytes_ += bytes;
    return *this;
}

// The group comes first in both byte orders, so U32 would not do: little-endian (0010,0020) is 10
// 00 20 00, where U32 would write 20 00 10 00.
TDicomBytes& TDicomBytes::Tag(uint32_t tag)
{
    return U16(static_cast<uint16_t>(tag >> 16)).U16(static_cast<uint16_t>(tag & 0xFFFF));
}

// The header takes 8 bytes in implicit form (the VR is dropped), 8 in explicit short form and 12
// in explicit long form. The short form holds only the low 16 bits of the length.
TDicomBytes& TDicomBytes::Header(uint32_t tag, std::string_view vr, uint32_t length)
{
    Tag(tag);
    if (!explicit_) return U32(length);
    Raw(vr);
    if (IsLongVr(vr)) return U16(0).U32(length);
    return U16(static_cast<uint16_t>(length));
}

TDicomBytes& TDicomBytes::Element(uint32_t tag, std::string_view vr, std::string_view value)
{
    return Header(tag, vr, static_cast<uint32_t>(value.size())).Raw(value);
}

// Items and delimiters carry no VR even in explicit encoding, so they bypass Header. An item of
// undefined length has to be closed with ItemEnd.
TDicomBytes& TDicomBytes::Item(uint32_t length)
{
    return Tag(DicomTag::Item).U32(length);
}

TDicomBytes& TDicomBytes::ItemEnd()
{
    return Tag(DicomTag::ItemDelimitationItem).U32(0);
}

TDicomBytes& TDicomBytes::SequenceEnd()
{
    return Tag(DicomTag::SequenceDelimitationItem).U32(0);
}

std::string DicomFile(std::string_view transferSyntax, std::string_view dataSet)
{
    std::string uid(transferSyntax);
    // DICOM values have even length and UIDs are padded with a NUL: the 19 characters of
    // kExplicitLE become 20.
    if (uid.size() % 2) uid += '\0';
    // The meta group is explicit little-endian whatever the transfer syntax of the data set, which
    // is what the builder's defaults give.
    TDicomBytes meta;
    // The explicit size is needed because the literal starts with a NUL.
    meta.Element(0x00020001, "OB", std::string("\0\1", 2)).Element(0x00020010, "UI", uid);
    TDicomBytes file;
    file.Raw(std::string(128, '\0')).Raw("DICM");
    // The group length counts the bytes after its own element: for kExplicitLE 14 for the version
    // plus 28 for the UID, 42. The data set then starts at 128 + 4 + 12 + 42 = 186.
    file.Header(DicomTag::FileMetaGroupLength, "UL", 4).U32(static_cast<uint32_t>(meta.Size()));
    file.Raw(meta.Bytes()).Raw(dataSet);
    return file.Bytes();
}

size_t DataSetOffset(std::string_view transferSyntax)
{
    return DicomFile(transferSyntax, "").size();
}

std::unique_ptr<TDicomReader> ReadDicom(const std::string& bytes, uint8_t validationMode)
{
    return std::make_unique<TDicomReader>(new TStringStream(bytes), validationMode, true);
}

// Parsing happens while the reader is constructed, so creating it is enough to raise the error.
// Exceptions of types not derived from Exception pass through to the caller.
std::string ReadError(const std::string& bytes)
{
    try {
        ReadDicom(bytes);
    } catch (const Exception& e) {
        return e.Message;
    }
    return {};
}

std::vector<std::string> CanonicalDump(const TDicomDataElements& elements, bool bigEndian)
{
    std::vector<std::string> out;
    Dump(elements, 0, bigEndian, out);
    return out;
}

// Relies on fixed columns from the opening parenthesis: in "(0010,0010) PN [Doe^John] # 8, 1
// PatientName" the tag starts at 1, the VR at 12 and the value at 15.
std::vector<std::string> CanonicalFromDcmdump(const std::string& output)
{
    std::vector<std::string> out;
    for (const std::string& line : Split(output, '\n')) {
        const size_t open = line.find('(');
        if (line.empty() || line[0] == '#' || open == std::string::npos || line.size() < open + 15) continue;
        // Each nesting level is indented by two spaces.
        const int depth = static_cast<int>(open / 2);
        const std::string tag = line.substr(open + 1, 9);
        std::string vr = line.substr(open + 12, 2);
        // Searching from the end keeps a '#' inside the value from being taken for the start of
        // the trailing comment.
        const size_t hash = line.rfind('#');
        std::string value = line.substr(open + 15, hash == std::string::npos ? std::string::npos : hash - open - 15);
        value.erase(value.find_last_not_of(' ') + 1);
        const std::string comment = hash == std::string::npos ? std::string() : line.substr(hash + 1);
        if (tag == "fffe,e000") {
            if (vr == "na") out.push_back(Format("%d item", depth));
            continue;  // "pi": a pixel data fragment
        }
        // Delimiters have no counterpart in our dump, which shows nesting by depth alone.
        if (tag == "fffe,e00d" || tag == "fffe,e0dd") continue;
        if (vr == "??") vr = "UN";
        const std::string prefix = Format("%d %s %s", depth, tag, vr);
        if (vr == "SQ") {
            out.push_back(prefix);
        } else if (vr == "OB" || vr == "OW" || vr == "OF" || vr == "OD" || vr == "OL" || vr == "UN") {
            if (value.rfind("(PixelSequence", 0) == 0) {
                out.push_back(prefix + " len=u");
                continue;
            }
            // The comment starts with the length, and stoll stops at the comma: " 8, 1
            // PatientName" gives 8.
            out.push_back(prefix + Format(" len=%d", std::stoll(comment)));
        } else if (vr == "AT") {
            std::string tags;
            for (const std::string& part : Split(value, '\\')) {
                if (!tags.empty()) tags += '\\';
                // Drops the parentheses around each tag, so "(0010,0020)" becomes "0010,0020".
                tags += part.substr(1, 9);
            }
            out.push_back(prefix + " " + tags);
        } else if (value == "(no value available)") {
            out.push_back(prefix + " ");
        } else if (!value.empty() && value.front() == '[' && value.back() == ']') {
            out.push_back(prefix + " " + value.substr(1, value.size() - 2));
        } else {
            out.push_back(prefix + " " + value);
        }
    }
    return out;
}

bool SameLine(const std::string& ours, const std::string& oracle)
{
    if (ours == oracle) return true;
    const std::vector<std::string> a = Split(ours, ' ');
    const std::vector<std::string> b = Split(oracle, ' ');
    if (a.size() < 3 || b.size() < 3 || a[0] != b[0] || a[1] != b[1]) return false;
    // Implicit VR leaves a private creator (gggg,0010-00ff of an odd group) as UN bytes; the
    // tools know it as LO. The lengths must agree.
    const uint32_t group = static_cast<uint32_t>(std::stoul(a[1].substr(0, 4), nullptr, 16));
    const uint32_t element = static_cast<uint32_t>(std::stoul(a[1].substr(5, 4), nullptr, 16));
    if (a[2] == "UN" && b[2] == "LO" && (group & 1) && element >= 0x10 && element <= 0xFF) {
        // The text is measured from the whole line, past three fields and three spaces, because it
        // may contain spaces itself.
        const size_t textStart = b[0].size() + b[1].size() + b[2].size() + 3;
        size_t length = oracle.size() > textStart ? oracle.size() - textStart : 0;
        // Stored text is padded to even length, so a creator of 3 characters matches "len=4".
        length += length % 2;
        return ours == Format("%s %s UN len=%d", a[0], a[1], length);
    }
    if (a[2] != b[2] || a.size() != 4 || b.size() != 4) return false;
    if (a[2] != "FL" && a[2] != "FD") return false;
    const std::vector<std::string> x = Split(a[3], '\\');
    const std::vector<std::string> y = Split(b[3], '\\');
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        const double p = std::stod(x[i]);
        const double q = std::stod(y[i]);
        // The tolerance is relative above 1 and absolute below: an FL of 250 may differ by 2.5e-5,
        // one of 0.01 by 1e-7.
        const double tolerance = (a[2] == "FL" ? 1e-7 : 1e-15) * std::max(1.0, std::fabs(p));
        if (std::fabs(p - q) > tolerance) return false;
    }
    return true;
}

// Within single quotes only the quote itself is special to a POSIX shell, so it is closed, escaped
// and reopened: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

// The command goes through the shell, so paths in it need ShellQuote. The exit code is -1 when the
// pipe cannot be opened or the command does not exit normally.
std::string RunCommand(const std::string& command, int* exitCode)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (exitCode) *exitCode = -1;
        return output;
    }
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    // The output has been read to its end by now, so the command is not cut off while still
    // writing.
    const int status = pclose(pipe);
    if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

}  // namespace orbenta::dicomtest
