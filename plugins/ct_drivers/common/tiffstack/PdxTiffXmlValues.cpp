#include "plugins/ct_drivers/common/tiffstack/PdxTiffXmlValues.h"

#include <cmath>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// The parts of the text between separators, blanks removed.
std::vector<std::string> Parts(std::string_view text, char separator)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else if (c != ' ')
            parts.back() += c;
    }
    return parts;
}

std::vector<uint16_t> ThreeNumbers(std::string_view text, char separator)
{
    const std::vector<std::string> parts = Parts(text, separator);
    if (parts.size() != 3) return {};
    std::vector<uint16_t> numbers;
    for (const std::string& part : parts) {
        const int32_t number = StrToInt(part);
        if (number < 0 || number > 0xFFFF) throw EConvertError(Format("'%s' is not a valid date or time part", part));
        numbers.push_back(static_cast<uint16_t>(number));
    }
    return numbers;
}

}  // namespace

int32_t ReadPdxInteger(const std::string& name, const std::string& text)
{
    int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw Exception(Format("Error reading integer attribute '%s' with value '%s': '%s' is not a valid integer value",
                               name, text, text));
    return value;
}

uint16_t ReadPdxWord(const std::string& name, const std::string& text)
{
    const int32_t value = ReadPdxInteger(name, text);
    if (value < 0 || value > 0xFFFF)
        throw Exception(Format("Error reading integer attribute '%s' with value '%s': out of range", name, text));
    return static_cast<uint16_t>(value);
}

void ReadPdxDecimal(TPdxAttribute<double>& attribute, const std::string& text)
{
    double value = 0;
    if (TryStrToFloat(text, value) && std::isfinite(value))
        attribute.Set(value);
    else
        attribute.SetUnreadable(text);
}

void ReadPdxRoundedInteger(TPdxAttribute<int32_t>& attribute, const std::string& text, double factor)
{
    double value = 0;
    const bool number = TryStrToFloat(text, value);
    value = std::rint(value * factor);
    if (number && std::isfinite(value) && std::abs(value) <= 2147483647.0)
        attribute.Set(static_cast<int32_t>(value));
    else
        attribute.SetUnreadable(text);
}

TDateTime ReadPdxDate(std::string_view text)
{
    const std::vector<uint16_t> parts = ThreeNumbers(text, '-');
    return parts.empty() ? 0 : EncodeDate(parts[0], parts[1], parts[2]);
}

TDateTime ReadPdxTime(std::string_view text)
{
    const std::vector<uint16_t> parts = ThreeNumbers(text, ':');
    return parts.empty() ? 0 : EncodeTime(parts[0], parts[1], parts[2], 0);
}

}  // namespace orbenta
