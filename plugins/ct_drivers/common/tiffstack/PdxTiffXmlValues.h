// Reading the values of the TIFF stack descriptions: integers, decimal numbers with "." as the
// separator, dates as year-month-day and times as hours:minutes:seconds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plugins/ct_drivers/common/tiffstack/PdxTiffXmlAttributes.h"

namespace orbenta {

// Raises "Error reading integer attribute '<name>' with value '<text>': <reason>".
int32_t ReadPdxInteger(const std::string& name, const std::string& text);
// As ReadPdxInteger, also for a value outside 0..65535.
uint16_t ReadPdxWord(const std::string& name, const std::string& text);
// Sets the number, or marks the attribute unreadable with the text.
void ReadPdxDecimal(TPdxAttribute<double>& attribute, const std::string& text);
// The number rounded to the nearest integer (halves to the even one), or unreadable.
void ReadPdxRoundedInteger(TPdxAttribute<int32_t>& attribute, const std::string& text, double factor);
// Three parts (blanks ignored) as year-month-day or hours:minutes:seconds; any other form gives
// 0. Parts that are not integers, or a date or time that does not exist, raise EConvertError.
TDateTime ReadPdxDate(std::string_view text);
TDateTime ReadPdxTime(std::string_view text);

}  // namespace orbenta
