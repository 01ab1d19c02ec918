// ob_langc: compiles language text sources (resources/lang/README.md) into the binary "LANG"
// tables and writes them as a C++ source that registers them with the module's resources.
//
//   ob_langc --output <file.cpp> <source.txt>...
//
// Sources of the same section and language make one table; a later source replaces the texts of
// the ids it lists (variant files come after the common ones). Any fault in a source stops the
// build with "file:line: message".
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Table {
    std::string section;
    uint16_t langId = 0;
    int32_t first = 0;
    int32_t last = -1;
    std::map<int32_t, std::string> texts;
};

struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& message)
{
    throw SourceError(file + ":" + std::to_string(line) + ": " + message);
}

std::string Unescape(const std::string& text, const std::string& file, int line)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) Fail(file, line, "a backslash ends the text");
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 's': out += ' '; break;
        default: Fail(file, line, std::string("unknown escape \\") + text[i]);
        }
    }
    return out;
}

int64_t ParseInt(const std::string& s, int base, const std::string& file, int line)
{
    if (s.empty()) Fail(file, line, "number expected");
    size_t used = 0;
    long long value = 0;
    try {
        value = std::stoll(s, &used, base);
    } catch (const std::exception&) {
        Fail(file, line, "not a number: " + s);
    }
    if (used != s.size()) Fail(file, line, "not a number: " + s);
    return value;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string ResourceName(const Table& t)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", t.langId);
    return Upper(t.section) + hex;
}

// Reads one source; merges its texts into the table of the same name in `tables`.
void ReadSource(const std::string& file, std::map<std::string, Table>& tables)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) throw SourceError(file + ": cannot open");
    Table source;
    bool haveSection = false, haveLang = false, haveRange = false;
    std::map<int32_t, std::string> texts;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '@') {
            std::istringstream words(line.substr(1));
            std::string key, a, b, extra;
            words >> key >> a >> b >> extra;
            if (key == "section" && !a.empty() && b.empty()) {
                for (char c : a)
                    if (!std::isalnum(static_cast<unsigned char>(c))) Fail(file, lineNo, "section names are letters and digits");
                source.section = a;
                haveSection = true;
            } else if (key == "langid" && b.empty()) {
                // Exactly four hex digits: the number would otherwise take a sign or "0x" and
                // name the table after something else.
                if (a.size() != 4 || a.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
                    Fail(file, lineNo, "@langid takes four hexadecimal digits");
                source.langId = static_cast<uint16_t>(ParseInt(a, 16, file, lineNo));
                haveLang = true;
            } else if (key == "range" && !b.empty() && extra.empty()) {
                const int64_t first = ParseInt(a, 10, file, lineNo), last = ParseInt(b, 10, file, lineNo);
                if (first < 1 || last < first || last > INT32_MAX) Fail(file, lineNo, "bad range");
                source.first = static_cast<int32_t>(first);
                source.last = static_cast<int32_t>(last);
                haveRange = true;
            } else {
                Fail(file, lineNo, "unknown directive: " + line);
            }
            continue;
        }
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) Fail(file, lineNo, "expected <id><TAB><text>");
        if (!haveRange) Fail(file, lineNo, "@range must come before the texts");
        const int64_t id = ParseInt(line.substr(0, tab), 10, file, lineNo);
        if (id < source.first || id > source.last) Fail(file, lineNo, "id " + std::to_string(id) + " outside the range");
        std::string text = Unescape(line.substr(tab + 1), file, lineNo);
        if (text.size() > 0xFFFF) Fail(file, lineNo, "text longer than 65535 bytes");
        if (!texts.emplace(static_cast<int32_t>(id), std::move(text)).second)
            Fail(file, lineNo, "id " + std::to_string(id) + " appears twice");
    }
    if (!haveSection || !haveLang || !haveRange) Fail(file, lineNo, "@section, @langid and @range are required");

    const std::string name = ResourceName(source);
    auto it = tables.find(name);
    if (it == tables.end()) {
        source.texts = std::move(texts);
        tables.emplace(name, std::move(source));
        return;
    }
    if (it->second.first != source.first || it->second.last != source.last)
        Fail(file, lineNo, "the range differs from the earlier source of " + name);
    for (auto& [id, text] : texts) it->second.texts[id] = std::move(text);
}

void PutI32(std::vector<uint8_t>& out, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

std::vector<uint8_t> Encode(const Table& t)
{
    std::vector<uint8_t> out = {'L', 'A', 'N', 'G'};
    PutI32(out, 100);
    out.push_back(static_cast<uint8_t>(t.langId));
    out.push_back(static_cast<uint8_t>(t.langId >> 8));
    PutI32(out, t.first);
    PutI32(out, t.last);
    PutI32(out, t.last - t.first + 1);
    for (int64_t id = t.first; id <= t.last; ++id) {
        auto it = t.texts.find(static_cast<int32_t>(id));
        const std::string empty;
        const std::string& text = it == t.texts.end() ? empty : it->second;
        out.push_back(static_cast<uint8_t>(text.size()));
        out.push_back(static_cast<uint8_t>(text.size() >> 8));
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

void WriteSource(const std::string& file, const std::map<std::string, Table>& tables)
{
    std::ostringstream out;
    out << "// Generated by ob_langc from resources/lang; do not edit.\n"
           "#include \"foundation/base/ModuleResources.h\"\n\nnamespace {\n\n";
    int index = 0;
    for (const auto& [name, table] : tables) {
        const std::vector<uint8_t> bytes = Encode(table);
        out << "// " << name << ": ids " << table.first << " to " << table.last << "\n"
            << "const uint8_t kTable" << index++ << "[] = {";
        for (size_t i = 0; i < bytes.size(); ++i) out << (i % 24 == 0 ? "\n    " : "") << int(bytes[i]) << ",";
        out << "\n};\n\n";
    }
    out << "const orbenta::TResourceEntry kEntries[] = {\n";
    index = 0;
    for (const auto& [name, table] : tables) {
        out << "    {\"" << name << "\", kTable" << index << ", sizeof kTable" << index << "},\n";
        ++index;
    }
    out << "};\n\nconst orbenta::TResourceRegistration kRegistration{kEntries};\n\n}  // namespace\n";

    const std::string text = out.str();
    std::ofstream of(file, std::ios::binary | std::ios::trunc);
    of << text;
    if (!of.flush()) throw SourceError(file + ": cannot write");
}

}  // namespace

int main(int argc, char** argv)
{
    std::string output;
    std::vector<std::string> sources;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--output" && i + 1 < argc)
            output = argv[++i];
        else
            sources.push_back(arg);
    }
    if (output.empty() || sources.empty()) {
        std::cerr << "usage: ob_langc --output <file.cpp> <source.txt>...\n";
        return 2;
    }
    try {
        std::map<std::string, Table> tables;
        for (const std::string& source : sources) ReadSource(source, tables);
        WriteSource(output, tables);
    } catch (const SourceError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
