// The stand-in for Sirona's SIDIIN program. Each run appends its arguments, each in brackets, as
// one line to the file FAKE_SIDIIN_RECORD names, and keeps a copy of the exchange folder's
// "sidiin_in.ini" beside it (<record>.in). It answers with the first line of the file
// FAKE_SIDIIN_ANSWERS names, which it removes from there: "image <width> <height>" writes the
// picture of FakeSironaPicture.h as an 8-bit TIFF into the image folder the input file names (or
// the exchange folder) and names it in "sidiin_out.ini"; "error <number> <text>" leaves only the
// error; "none" leaves no output file. Without an answer it writes a 40 x 30 image.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqSirona/tests/FakeSironaTiff.h"

namespace {

std::string Read(const std::string& File)
{
    std::ifstream in(File, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of Key in the input file (no sections needed: the keys are unique).
std::string InputValue(const std::string& Input, const std::string& Key)
{
    std::istringstream lines(Input);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(Key + "=", 0) == 0) return line.substr(Key.size() + 1);
    }
    return {};
}

std::string NextAnswer()
{
    const char* file = std::getenv("FAKE_SIDIIN_ANSWERS");
    if (file == nullptr) return {};
    std::istringstream lines(Read(file));
    std::string first, rest;
    std::getline(lines, first);
    for (std::string line; std::getline(lines, line);) rest += line + "\n";
    std::ofstream(file, std::ios::trunc) << rest;
    return first;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string folder;
    std::string line;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        line += "[" + argument + "]";
        if (argument.rfind("/datapath=", 0) == 0) folder = argument.substr(10);
    }
    const std::string input = Read(folder + "/sidiin_in.ini");
    if (const char* record = std::getenv("FAKE_SIDIIN_RECORD")) {
        std::ofstream(record, std::ios::app) << line << "\n";
        std::ofstream(std::string(record) + ".in", std::ios::trunc) << input;
    }
    if (folder.empty()) return 2;
    std::istringstream answer(NextAnswer());
    std::string verb;
    answer >> verb;
    if (verb == "none") return 0;
    std::ofstream out(folder + "/sidiin_out.ini", std::ios::trunc);
    if (verb == "error") {
        std::string number, text;
        answer >> number;
        std::getline(answer >> std::ws, text);
        out << "[Info]\r\nErrorNr=" << number << "\r\nErrorMsg=" << text << "\r\nDebugInfo=fake\r\n";
        return 0;
    }
    int width = 40, height = 30;
    if (verb == "image") answer >> width >> height;
    std::string images = InputValue(input, "ImageDataPath");
    if (images.empty()) images = folder;
    const std::string type = InputValue(input, "Type");
    const std::string file = images + "/Img_" + type + ".tif";
    if (!orbenta::ObDrvAcqSirona::test::WriteFakeSironaTiff(file, width, height)) return 3;
    out << "[Config]\r\nImageDataPathFile=" << file << "\r\n[Info]\r\nType=" << type << "\r\nErrorNr=\r\n";
    return 0;
}
