// The texts of an analysis outcome, from the service's language-specific texts: the status and
// risk-level labels, the patient's value, and the notes of the stored result image.
#pragma once

#include <string>

namespace orbenta {

class TRovuduzeOpAnalysis;
class TRovuduzeSettings;

// The text "opAnalysis.statusLabels.<status>"; empty for a key the service did not deliver.
std::string RovuduzeStatusLabel(const TRovuduzeSettings& Settings, const TRovuduzeOpAnalysis& Analysis);
// The text "opAnalysis.data.riskLevel.<riskLevel>".
std::string RovuduzeRiskLevelLabel(const TRovuduzeSettings& Settings, const TRovuduzeOpAnalysis& Analysis);
// tScore ("CAL") or tScoreNoCal ("NO_CAL") with one decimal and "."; empty for another
// tScoreType or a null score.
std::string RovuduzeValueText(const TRovuduzeOpAnalysis& Analysis);
// "Rovuduze analysis", an empty line, "<ID>: <id>", "<status>: <status label>", the risk-level
// label and "<your value>: <value>", each line ended by CR LF. IdText: the program's text "ID".
std::string RovuduzeResultNotes(const std::string& IdText, const TRovuduzeSettings& Settings,
                                const TRovuduzeOpAnalysis& Analysis);

}  // namespace orbenta
