/*
 * Turns an analysis and the service's texts into the lines for the dialogs and the stored notes.
 * The status and risk codes become the last part of a text key. The notes use the same label and
 * value functions as the result dialog, so both show the same wording.
 */
#include "cloud/rovuduze/RovuduzeResultTexts.h"

#include <charconv>
#include <cmath>

#include "cloud/rovuduze/RovuduzeApiData.h"

namespace orbenta {

namespace {

std::string OneDecimal(const TNumberValue& Value)
{
    // A NaN or infinite score counts as missing, like null.
    if (Value.IsNull || !std::isfinite(Value.Value)) return {};
    char text[64];
    // to_chars ignores the locale, so the separator stays a point: -2.54 gives "-2.5" and 1 gives
    // "1.0".
    const auto result = std::to_chars(text, text + sizeof text, Value.Value, std::chars_format::fixed, 1);
    return std::string(text, result.ptr);
}

}  // namespace

std::string RovuduzeStatusLabel(const TRovuduzeSettings& Settings, const TRovuduzeOpAnalysis& Analysis)
{
    return Settings.Text("opAnalysis.statusLabels." + Analysis.status.Value);
}

std::string RovuduzeRiskLevelLabel(const TRovuduzeSettings& Settings, const TRovuduzeOpAnalysis& Analysis)
{
    return Settings.Text("opAnalysis.data.riskLevel." + Analysis.riskLevel.Value);
}

std::string RovuduzeValueText(const TRovuduzeOpAnalysis& Analysis)
{
    // The type alone picks the score: with "CAL" a filled tScoreNoCal is ignored.
    if (Analysis.tScoreType.Value == "CAL") return OneDecimal(Analysis.tScore);
    if (Analysis.tScoreType.Value == "NO_CAL") return OneDecimal(Analysis.tScoreNoCal);
    return {};
}

std::string RovuduzeResultNotes(const std::string& IdText, const TRovuduzeSettings& Settings,
                                const TRovuduzeOpAnalysis& Analysis)
{
    const std::string crlf = "\r\n";
    return "Rovuduze analysis" + crlf + crlf + IdText + ": " + std::to_string(Analysis.IdAsInteger()) + crlf +
           Settings.Text("opAnalysis.data.status") + ": " + RovuduzeStatusLabel(Settings, Analysis) + crlf +
           RovuduzeRiskLevelLabel(Settings, Analysis) + crlf +
           Settings.Text("opAnalysis.DONE.explanation.chart.legend.yourValue") + ": " + RovuduzeValueText(Analysis) +
           crlf;
}

}  // namespace orbenta
