/*
 * Fills and checks the service's records: an image from a JPEG file, an analysis id as an integer,
 * a settings text by key, and a date. Unusable input is raised as an exception, except that an
 * unknown key or an empty date simply gives an empty result.
 */
#include "cloud/rovuduze/RovuduzeApiData.h"

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "cloud/documents/Iso8601DateTime.h"
#include "foundation/util/Base64.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

void TRovuduzeImage::Clear()
{
    TObjectValue::Clear();
    for (TStringValue* text : {&encodedContent, &filename, &contentType, &url, &urlWithRoi}) text->Clear();
    id.Clear();
}

void TRovuduzeImage::LoadFromFile(const std::string& FileName)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_regular_file(FileName, error)) throw ERovuduzeError("Image file does not exist: \r\n\r\n" + FileName);
    const fs::path path(FileName);
    filename.SetValue(path.filename().string());
    if (!SameText(path.extension().string(), ".jpg")) throw ERovuduzeError("Unsupported file type: " + FileName);
    contentType.SetValue("image/jpeg");
    const std::vector<uint8_t> bytes = ReadFileBytes(FileName);
    encodedContent.SetValue(EncodeBase64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    // Set last, so a null image whose loading fails stays null.
    IsNull = false;
}

int32_t TRovuduzeOpAnalysis::IdAsInteger() const
{
    const double value = id.IsNull ? NAN : std::trunc(id.Value);
    // NaN, used here for a null id, fails both comparisons and is caught by the negation; testing
    // for "too small or too large" would let it through to the cast. 7.9 becomes 7, and 2147483648
    // is refused.
    if (!(value >= INT32_MIN && value <= INT32_MAX)) throw ERovuduzeError("The service gave no usable analysis id");
    return static_cast<int32_t>(value);
}

std::string TRovuduzeSettings::Text(std::string_view Key) const
{
    const int index = Texts.IndexOfName(Key);
    return index < 0 ? std::string() : Texts.ValueFromIndex(index);
}

void ParseRovuduzeDate(std::string_view Text, TIso8601DateTimeValue& Holder)
{
    if (Text.empty()) {
        Holder.Clear();
        return;
    }
    // The seconds piece is the third of the time text (after "T", before "Z"); the shared reader
    // would take a fraction there, which this service never sends.
    if (const size_t t = Text.find('T'); t != std::string_view::npos) {
        std::string_view time = Text.substr(t + 1);
        time = time.substr(0, time.find('Z'));
        const size_t first = time.find(':');
        const size_t second = first == std::string_view::npos ? first : time.find(':', first + 1);
        // "10:20:30.5" leaves the piece "30.5", and StrToInt is called only for the exception it
        // raises on that. Times without a second colon are left to Parse.
        if (second != std::string_view::npos && time.substr(second + 1).find('.') != std::string_view::npos)
            StrToInt(time.substr(second + 1));
    }
    auto value = std::make_unique<TIso8601DateTime>();
    // Parsed before the holder is touched, so a malformed date leaves its old value in place.
    value->Parse(Text);
    Holder.SetValue(std::move(value));
}

}  // namespace orbenta
