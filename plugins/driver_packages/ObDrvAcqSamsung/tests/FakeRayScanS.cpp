// The stand-in for RayScanS: started as "RayScanS <input file>", it appends its argument vector
// (one argument a line) to "argv.txt" and copies the input file to "RayScan_in.xml" in the folder
// named by OB_FAKE_RAYSCAN_DIR. It then copies the files OB_FAKE_RAYSCAN_IMAGES names (separated
// by ":") beside the output file the input names and writes that output file listing the copies,
// with the input's modality, the spacing OB_FAKE_RAYSCAN_SPACING (default 0.1 mm) and the
// acquisition time under the element name the unit misspells. The output file appears at once,
// complete (written aside and renamed); with OB_FAKE_RAYSCAN_OUTPUT=none it never appears (a
// unit still waiting for its exposure); with OB_FAKE_RAYSCAN_LINKS=1 the images are links to the
// named files instead of copies.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& File)
{
    std::ifstream in(File, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ValueOf(const std::string& Xml, const std::string& Element)
{
    const std::string start = "<" + Element + " value=\"";
    const size_t at = Xml.find(start);
    if (at == std::string::npos) return {};
    const size_t from = at + start.size();
    return Xml.substr(from, Xml.find('"', from) - from);
}

std::string Env(const char* Name, const char* Default)
{
    const char* value = std::getenv(Name);
    return value != nullptr ? value : Default;
}

}  // namespace

int main(int Argc, char** Argv)
{
    const std::string record = Env("OB_FAKE_RAYSCAN_DIR", ".");
    {
        std::ofstream argv(record + "/argv.txt", std::ios::app);
        for (int i = 0; i < Argc; ++i) argv << Argv[i] << "\n";
    }
    if (Argc < 2) return 2;
    const std::string input = ReadAll(Argv[1]);
    std::ofstream(record + "/RayScan_in.xml", std::ios::binary) << input;
    const fs::path output = ValueOf(input, "OutPath");
    if (output.empty()) return 3;
    if (Env("OB_FAKE_RAYSCAN_OUTPUT", "") == "none") return 0;

    std::vector<std::string> copies;
    std::stringstream sources(Env("OB_FAKE_RAYSCAN_IMAGES", ""));
    for (std::string source; std::getline(sources, source, ':');) {
        if (source.empty()) continue;
        const fs::path copy = output.parent_path() / fs::path(source).filename();
        if (Env("OB_FAKE_RAYSCAN_LINKS", "") == "1")
            fs::create_symlink(source, copy);
        else
            fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
        copies.push_back(copy.string());
    }
    const std::string spacing = Env("OB_FAKE_RAYSCAN_SPACING", "0.1");
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RAYSCAN>\n  <AcquisitionInfo>\n";
    xml += "    <Modality value=\"" + ValueOf(input, "Modality") + "\"/>\n";
    xml += "    <PixelSpacingX value=\"" + spacing + "\"/>\n    <PixelSpacingY value=\"" + spacing + "\"/>\n";
    xml += "    <AcquisitonTime value=\"2024-03-05 14:07:09\"/>\n  </AcquisitionInfo>\n  <ImageInfo>\n";
    xml += "    <ImageCount value=\"" + std::to_string(copies.size()) + "\"/>\n    <ImageList>\n";
    for (const std::string& copy : copies) xml += "      <ImagePath value=\"" + copy + "\"/>\n";
    xml += "    </ImageList>\n  </ImageInfo>\n</RAYSCAN>\n";
    const std::string part = output.string() + ".part";
    std::ofstream(part, std::ios::binary) << xml;
    fs::rename(part, output);
    return 0;
}
