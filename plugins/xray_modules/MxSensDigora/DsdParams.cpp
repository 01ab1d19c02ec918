/*
 * Reads the parameter text of a finished image in one pass: the text is cut into lines, each line
 * is stored as "name=value", and the names known here also set a typed field. Bad numbers do not
 * stop the pass; they are collected as messages and returned. Fields whose names do not occur keep
 * what the caller had in them, so defaults must be set before the call.
 */
#include "plugins/xray_modules/MxSensDigora/DsdParams.h"

#include <cmath>
#include <limits>

#include "foundation/util/NumberTexts.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::MxSensDigora {
namespace {

// Either character ends a line, so "\r\n" yields an empty piece between the two, which is dropped
// along with blank lines.
std::vector<std::string> SplitLines(const std::string& Text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < Text.size()) {
        size_t end = Text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = Text.size();
        if (end > start) lines.push_back(Text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

int32_t ImageTypeOf(const std::string& Value)
{
    const std::string upper = UpperCase(Value);
    if (upper == "INTRAORAL") return 1;
    if (upper == "PANORAMIC") return 2;
    if (upper == "CEPHALOMETRIC") return 3;
    if (upper == "TOMOGRAPHIC") return 4;
    if (upper == "OCCLUSAL") return 5;
    return 0;
}

}  // namespace

std::vector<std::string> ParseDsdParams(const std::string& Text, TDsdImageParms& Parms)
{
    std::vector<std::string> errors;
    Parms.Params.clear();
    const auto real = [&](const std::string& Name, const std::string& Value, double& Field, double Scale) {
        // The fallback is NaN because any ordinary number could be a real value; the finite test
        // then catches failed conversions.
        const double v = StrToFloatCommaDef(Value, std::numeric_limits<double>::quiet_NaN());
        if (std::isfinite(v))
            Field = v * Scale;
        else
            errors.push_back(Format("Error converting DSD parameter '%s' with value '%s' to double", Name, Value));
    };
    const auto integer = [&](const std::string& Name, const std::string& Value, int32_t& Field) {
        int32_t v = 0;
        if (TryStrToInt(Trim(Value), v))
            Field = v;
        else
            errors.push_back(Format("Error converting DSD parameter '%s' with value '%s' to integer", Name, Value));
    };
    for (std::string line : SplitLines(Text)) {
        const size_t blank = line.find(' ');
        // Only the first blank is replaced, so a value may hold blanks itself. The length stays
        // the same, and the position found still splits the line below.
        if (blank != std::string::npos) line[blank] = '=';
        Parms.Params.push_back(line);
        // A line without a blank is kept in Params but sets no field.
        if (blank == std::string::npos) continue;
        const std::string name = UpperCase(line.substr(0, blank));
        const std::string value = line.substr(blank + 1);
        if (name == "PIXELSIZEH")
            real(name, value, Parms.PixelSizeH, 1000);
        else if (name == "PIXELSIZEV")
            real(name, value, Parms.PixelSizeV, 1000);
        else if (name == "MAGFACTOR")
            real(name, value, Parms.MagFactor, 1);
        else if (name == "IMAGEID")
            Parms.ImageId = value;
        else if (name == "DENTITION")
            Parms.Dentition = value;
        else if (name == "IMAGEWIDTH")
            integer(name, value, Parms.Width);
        else if (name == "IMAGEHEIGHT")
            integer(name, value, Parms.Height);
        else if (name == "IMAGETYPE")
            Parms.ImageType = ImageTypeOf(Trim(value));
    }
    return errors;
}

}  // namespace orbenta::MxSensDigora
