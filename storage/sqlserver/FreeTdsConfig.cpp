/*
 * Works out from FreeTDS configuration files whether the server certificate is checked for a host.
 * The candidate files are gone through in order, and each that opens is read twice into one shared
 * set of keys: first its global section, then the host's, so that the host's values win wherever
 * the sections stand. The first file with a section for the host ends the search.
 */
#include "storage/sqlserver/FreeTdsConfig.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Text without blanks at its ends and with each run of blanks inside made one blank, as the
// driver reads names and values.
std::string Collapsed(const std::string& Text)
{
    std::string out;
    bool blank = false;
    for (const char c : Text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // Leading blanks are not noted, and a noted one is written only before a further
            // character, so trailing ones vanish: "  ca \t file " becomes "ca file".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// An empty optional means that no section read so far has set the key, which differs from a key
// set to an empty text.
struct TCertificateKeys {
    std::optional<std::string> CaFile;
    std::optional<bool> CheckHostname;
};

std::optional<bool> FreeTdsBoolean(const std::string& Value)
{
    for (const char* yes : {"yes", "on", "true"})
        if (SameText(Value, yes)) return true;
    for (const char* no : {"no", "off", "false"})
        if (SameText(Value, no)) return false;
    return std::nullopt;
}

// Applies the keys of Section in File to Keys; true when the file has the section.
bool ReadSection(const std::string& File, const std::string& Section, TCertificateKeys& Keys)
{
    std::ifstream in(File);
    bool inSection = false;
    bool found = false;
    std::string line;
    while (std::getline(in, line)) {
        const size_t first = line.find_first_not_of(" \t\r\f\v");
        if (first == std::string::npos || line[first] == ';' || line[first] == '#') continue;
        const size_t equals = line.find('=');
        const std::string name = LowerCase(Collapsed(line.substr(0, equals)));
        std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
        // A value ends at the first ';' or '#': "yes ; note" gives "yes".
        value = Collapsed(value.substr(0, value.find_first_of(";#")));
        if (!name.empty() && name[0] == '[') {
            // Takes the text between the brackets: in "[global]" the ']' is at 7, so six
            // characters from position 1.
            inSection = SameText(name.substr(1, name.find(']') - 1), Section);
            found = found || inSection;
        } else if (inSection && name == "ca file") {
            Keys.CaFile = value;
        } else if (inSection && name == "check certificate hostname") {
            // An unrecognised word leaves the earlier value in force.
            if (const std::optional<bool> on = FreeTdsBoolean(value)) Keys.CheckHostname = on;
        }
    }
    return found;
}

std::string EnvText(const char* Name)
{
    const char* value = std::getenv(Name);
    return value != nullptr ? value : "";
}

}  // namespace

std::vector<std::string> FreeTdsConfigFiles(const std::string& FreeTdsConf, const std::string& FreeTdsFolder,
                                            const std::string& HomeFolder)
{
    // The order matters: a later file's values replace earlier ones. Empty settings add no path.
    std::vector<std::string> files;
    if (!FreeTdsConf.empty()) files.push_back(FreeTdsConf);
    if (!FreeTdsFolder.empty()) files.push_back(FreeTdsFolder + "/etc/freetds.conf");
    if (!HomeFolder.empty()) files.push_back(HomeFolder + "/.freetds.conf");
    files.emplace_back("/etc/freetds/freetds.conf");
    return files;
}

std::vector<std::string> FreeTdsConfigFiles()
{
    return FreeTdsConfigFiles(EnvText("FREETDSCONF"), EnvText("FREETDS"), EnvText("HOME"));
}

bool FreeTdsChecksCertificates(const std::vector<std::string>& Files, const std::string& Host)
{
    TCertificateKeys keys;
    for (const std::string& file : Files) {
        if (!std::ifstream(file).is_open()) continue;
        ReadSection(file, "global", keys);
        if (!Host.empty() && ReadSection(file, Host, keys)) break;
    }
    // Needs a non-empty CA file; the host name check counts as on unless it was turned off.
    return keys.CaFile && !keys.CaFile->empty() && keys.CheckHostname.value_or(true);
}

}  // namespace orbenta
