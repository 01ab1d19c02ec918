/*
 * Answers TWAIN calls with a SANE scanner. Entry sends a call without a destination to the source
 * manager's part and the others to the open TSaneSource, which turns capabilities, frames and
 * transfers into SANE options and reads. A call that fails returns TWRC_FAILURE and leaves its
 * reason in a condition, which DAT_STATUS reads and clears. The order is: open the manager, open a
 * source, set its options, enable it, wait for the transfer message, then ask for the image data
 * and read strips until TWRC_XFERDONE. The first request for image data starts the scan, so
 * options have to be set before it.
 */
#include "capture/scan/SaneTwainSource.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QInputDialog>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "acquisition/imagedevices/DeviceLibraryReplies.h"
#include "acquisition/imagedevices/SaneDevices.h"
#include "acquisition/imagedevices/SaneLibrary.h"
#include "foundation/lang/HvxLang.h"
#include "platform/rtl/PixelAllocGate.h"

namespace orbenta {

namespace {

// The number of the message a source posts when a transfer is ready ("SaNe").
constexpr uint32_t XferReadyMessage = 0x53614e65;
// Strips of about this many bytes, in whole rows.
constexpr uint32_t StripBytes = 64 * 1024;
// The text of the scans' language texts: "Scanners".
constexpr int32_t ScannersText = 889;

// SANE's strings may be null pointers, from which a std::string must not be built.
std::string SaneText(const char* Value) { return Value != nullptr ? Value : ""; }

// Text beyond 33 bytes is cut, so the last byte stays zero and the field is terminated.
void CopyName(char (&Target)[34], const std::string& Text)
{
    std::memset(Target, 0, sizeof Target);
    std::memcpy(Target, Text.data(), std::min(Text.size(), sizeof Target - 1));
}

// The length is bounded by the array, so a field filled to its end without a zero is not read past
// it.
std::string NameOf(const char (&Field)[34]) { return std::string(Field, strnlen(Field, sizeof Field)); }

// Only Text is lowered, so Part has to be given in lower case. The unsigned char matters: tolower
// is undefined for negative values, which bytes above 127 may be in a plain char.
bool ContainsNoCase(std::string Text, const char* Part)
{
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return std::tolower(c); });
    return Text.find(Part) != std::string::npos;
}

// Statuses without a counterpart here, such as a busy device, end as TWCC_BUMMER. OpenSource reads
// the TWCC_BADVALUE that comes from SANE_STATUS_INVAL in its own way, so a change of that line
// reaches there too.
uint16_t ConditionOf(SANE_Status Status)
{
    switch (Status) {
    case SANE_STATUS_GOOD: return TWCC_SUCCESS;
    case SANE_STATUS_UNSUPPORTED: return TWCC_BADPROTOCOL;
    case SANE_STATUS_INVAL: return TWCC_BADVALUE;
    case SANE_STATUS_JAMMED: return TWCC_PAPERJAM;
    case SANE_STATUS_NO_DOCS: return TWCC_NOMEDIA;
    case SANE_STATUS_COVER_OPEN: return TWCC_INTERLOCK;
    case SANE_STATUS_IO_ERROR: return TWCC_CHECKDEVICEONLINE;
    case SANE_STATUS_NO_MEM: return TWCC_LOWMEMORY;
    case SANE_STATUS_ACCESS_DENIED: return TWCC_DENIED;
    default: return TWCC_BUMMER;
    }
}

// Millimetres per one of Units (the scan area); none for units without a length.
std::optional<double> MillimetresPer(uint16_t Units, double DotsPerInch)
{
    switch (Units) {
    case TWUN_INCHES: return 25.4;
    case TWUN_CENTIMETERS: return 10.0;
    case TWUN_PICAS: return 25.4 / 6;
    case TWUN_POINTS: return 25.4 / 72;
    case TWUN_TWIPS: return 25.4 / 1440;
    case TWUN_PIXELS:
        // A pixel has a length only at a known resolution: at 300 dots per inch it is 25.4 / 300,
        // about 0.085 mm.
        if (DotsPerInch > 0) return 25.4 / DotsPerInch;
        return {};
    default: return {};
    }
}

// One open SANE device and its scan.
class TSaneSource {
public:
    // Takes over the open handle; the destructor closes it, which is why the class cannot be
    // copied.
    TSaneSource(SANE_Handle Handle, TW_IDENTITY Identity) : handle_(Handle), identity_(Identity) {}
    ~TSaneSource()
    {
        EndFrame();
        Sane().Close(handle_);
    }
    TSaneSource(const TSaneSource&) = delete;
    TSaneSource& operator=(const TSaneSource&) = delete;

    const TW_IDENTITY& Identity() const { return identity_; }
    // Why the last call on this source failed. DAT_STATUS sets it back to success once it is read.
    uint16_t Condition = TWCC_SUCCESS;
    // True from enabling the source until its transfer message is seen or the source is disabled,
    // so one enabling gives one MSG_XFERREADY.
    bool XferReadyPending = false;

    uint16_t Capability(uint16_t MSG, TW_CAPABILITY& Capability);
    uint16_t ImageInfo(TW_IMAGEINFO& Info);
    uint16_t ImageLayout(uint16_t MSG, TW_IMAGELAYOUT& Layout);
    uint16_t SetupMemXfer(TW_SETUPMEMXFER& Setup);
    uint16_t MemXfer(TW_IMAGEMEMXFER& Strip);
    // May be called at any time, as it cancels only a started frame. It is also due after a frame
    // was read to its end, since SANE wants a cancel to finish a scan, and Start does nothing
    // until started_ is false again.
    void EndFrame()
    {
        if (started_) Sane().Cancel(handle_);
        started_ = false;
    }

private:
    // An option as found at one moment. The descriptor belongs to the back end, is not freed here,
    // and its contents may change when another option is set.
    struct TOption {
        SANE_Int Index = 0;
        const SANE_Option_Descriptor* Descriptor = nullptr;
    };
    std::optional<TOption> FindOption(const char* Name) const;
    std::optional<double> NumberOf(const TOption& Option) const;
    // Sets the option to the allowed value nearest Value: success, "check status" when the device
    // took another value, failure otherwise.
    uint16_t SetNumber(const TOption& Option, double Value);
    std::optional<std::string> TextOf(const TOption& Option) const;
    uint16_t SetText(const TOption& Option, const std::string& Value);
    // The option's range (SANE units); none without a range or list.
    std::optional<std::pair<double, double>> RangeOf(const TOption& Option) const;
    std::vector<std::string> ListOf(const TOption& Option) const;

    // Records the reason and gives the return code in one go, so that a failing path can end with
    // return Fail(...).
    uint16_t Fail(uint16_t Code)
    {
        Condition = Code;
        return TWRC_FAILURE;
    }
    uint16_t SetCapability(uint16_t Cap, uint32_t Item, uint16_t ItemType);
    std::optional<std::pair<uint16_t, uint32_t>> CurrentOf(uint16_t Cap);
    uint16_t SetPixelType(uint16_t Type);
    uint16_t SetResolution(const char* Axis, double Value);
    double DotsPerInch() const;
    uint16_t SetScaled(const char* Name, double Value, double Low, double High);
    uint16_t SetLightPath(uint16_t Path);
    uint16_t Start();

    SANE_Handle handle_;
    TW_IDENTITY identity_;
    // The unit in which the caller states resolutions and frames. SANE itself is spoken to in dots
    // per inch and millimetres, so values are converted on the way in and out.
    uint16_t units_ = TWUN_INCHES;
    bool started_ = false;
    double frameDotsPerInch_ = 0;  // of the started frame
    // Filled by Start and meaningful only while started_ is true.
    SANE_Parameters parameters_{};
    // Whole rows handed out so far in this frame; also the vertical offset of the next strip.
    int64_t linesRead_ = 0;
    // Set with the last strip, while started_ stays true until EndFrame. In between, MemXfer
    // refuses to read on.
    bool ended_ = false;
};

std::optional<TSaneSource::TOption> TSaneSource::FindOption(const char* Name) const
{
    // Option 0 is SANE's count of options, so the search starts at 1 and ends at the first missing
    // descriptor. Inactive options are passed over, so callers see them as not there.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* option = Sane().GetOptionDescriptor(handle_, i);
        if (option == nullptr) return {};
        if (option->name != nullptr && std::strcmp(option->name, Name) == 0 && SANE_OPTION_IS_ACTIVE(option->cap))
            return TOption{i, option};
    }
}

std::optional<double> TSaneSource::NumberOf(const TOption& Option) const
{
    const int type = SaneEnumValue(Option.Descriptor->type);
    // The value is read into a single word. An option holding several words would be written past
    // it, so the size is checked first.
    if ((type != SANE_TYPE_INT && type != SANE_TYPE_FIXED) || Option.Descriptor->size != static_cast<SANE_Int>(sizeof(SANE_Word)))
        return {};
    SANE_Word value = 0;
    if (Sane().ControlOption(handle_, Option.Index, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD) return {};
    // SANE's fixed-point numbers have 16 bits of fraction: 1.5 is held as 98304.
    return type == SANE_TYPE_FIXED ? SANE_UNFIX(value) : static_cast<double>(value);
}

std::optional<std::pair<double, double>> TSaneSource::RangeOf(const TOption& Option) const
{
    const SANE_Option_Descriptor& d = *Option.Descriptor;
    const bool fixed = SaneEnumValue(d.type) == SANE_TYPE_FIXED;
    auto number = [fixed](SANE_Word Word) { return fixed ? SANE_UNFIX(Word) : static_cast<double>(Word); };
    const int kind = SaneEnumValue(d.constraint_type);
    if (kind == SANE_CONSTRAINT_RANGE && d.constraint.range != nullptr)
        return std::pair{number(d.constraint.range->min), number(d.constraint.range->max)};
    // The first word of the list is the number of values after it. A list of 3, 75, 150, 300 gives
    // the range 75 to 300.
    if (kind == SANE_CONSTRAINT_WORD_LIST && d.constraint.word_list != nullptr && d.constraint.word_list[0] > 0) {
        double low = number(d.constraint.word_list[1]), high = low;
        for (SANE_Int i = 1; i <= d.constraint.word_list[0]; ++i) {
            low = std::min(low, number(d.constraint.word_list[i]));
            high = std::max(high, number(d.constraint.word_list[i]));
        }
        return std::pair{low, high};
    }
    return {};
}

uint16_t TSaneSource::SetNumber(const TOption& Option, double Value)
{
    const SANE_Option_Descriptor& d = *Option.Descriptor;
    const int type = SaneEnumValue(d.type);
    // An option the device does not offer now (inactive in this mode) it does not have.
    if ((type != SANE_TYPE_INT && type != SANE_TYPE_FIXED) || d.size != static_cast<SANE_Int>(sizeof(SANE_Word)) ||
        !SANE_OPTION_IS_SETTABLE(d.cap) || !SANE_OPTION_IS_ACTIVE(d.cap))
        return Fail(TWCC_CAPUNSUPPORTED);
    double wanted = Value;
    if (SaneEnumValue(d.constraint_type) == SANE_CONSTRAINT_WORD_LIST && d.constraint.word_list != nullptr) {
        // The listed value nearest the wanted one.
        double best = 0;
        bool any = false;
        for (SANE_Int i = 1; i <= d.constraint.word_list[0]; ++i) {
            const double v = type == SANE_TYPE_FIXED ? SANE_UNFIX(d.constraint.word_list[i]) : d.constraint.word_list[i];
            // The first value is taken whatever its distance, so the starting 0 of best cannot
            // win. With 75, 150 and 300 listed, a wanted 200 becomes 150 (50 away against 100); on
            // a tie the earlier value stays.
            if (!any || std::fabs(v - Value) < std::fabs(best - Value)) best = v;
            any = true;
        }
        if (any) wanted = best;
    } else if (const auto range = RangeOf(Option)) {
        wanted = std::clamp(Value, range->first, range->second);
    }
    // A fixed-point word holds numbers below 32768, so this limit keeps SANE_FIX from overflowing.
    // The test for finite values catches a NaN, which clamp lets through.
    if (!std::isfinite(wanted) || std::fabs(wanted) > 32000) return Fail(TWCC_BADVALUE);
    SANE_Word word = type == SANE_TYPE_FIXED ? SANE_FIX(wanted) : static_cast<SANE_Word>(std::lround(wanted));
    SANE_Int info = 0;
    const SANE_Status status = Sane().ControlOption(handle_, Option.Index, SANE_ACTION_SET_VALUE, &word, &info);
    if (status != SANE_STATUS_GOOD) return Fail(ConditionOf(status));
    // The option is read back and compared with the value the caller asked for, not with the
    // adjusted one. A wanted 200 that became 150 thus answers TWRC_CHECKSTATUS, as does an option
    // that cannot be read back.
    const std::optional<double> now = NumberOf(Option);
    return now && std::fabs(*now - Value) < 1e-3 ? TWRC_SUCCESS : TWRC_CHECKSTATUS;
}

std::optional<std::string> TSaneSource::TextOf(const TOption& Option) const
{
    if (SaneEnumValue(Option.Descriptor->type) != SANE_TYPE_STRING || Option.Descriptor->size <= 0) return {};
    // The extra zero byte ends the string even if the back end fills the whole size.
    std::vector<char> value(static_cast<size_t>(Option.Descriptor->size) + 1, 0);
    if (Sane().ControlOption(handle_, Option.Index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
        return {};
    return std::string(value.data());
}

uint16_t TSaneSource::SetText(const TOption& Option, const std::string& Value)
{
    const SANE_Option_Descriptor& d = *Option.Descriptor;
    // An option's size counts the closing zero, so a size of 8 takes at most 7 characters.
    if (SaneEnumValue(d.type) != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(d.cap) || d.size <= 0 ||
        Value.size() >= static_cast<size_t>(d.size))
        return Fail(TWCC_CAPUNSUPPORTED);
    // The buffer has the option's full size rather than the text's, because the back end may write
    // the value it took back into it.
    std::vector<char> value(static_cast<size_t>(d.size), 0);
    std::memcpy(value.data(), Value.data(), Value.size());
    const SANE_Status status =
        Sane().ControlOption(handle_, Option.Index, SANE_ACTION_SET_VALUE, value.data(), nullptr);
    return status == SANE_STATUS_GOOD ? TWRC_SUCCESS : Fail(ConditionOf(status));
}

std::vector<std::string> TSaneSource::ListOf(const TOption& Option) const
{
    std::vector<std::string> items;
    const SANE_Option_Descriptor& d = *Option.Descriptor;
    if (SaneEnumValue(d.constraint_type) != SANE_CONSTRAINT_STRING_LIST || d.constraint.string_list == nullptr) return items;
    // The list has no count; a null pointer ends it.
    for (const SANE_String_Const* item = d.constraint.string_list; *item != nullptr; ++item) items.emplace_back(*item);
    return items;
}

// The horizontal resolution comes first, then the one for both axes. 0 means unknown: CurrentOf
// then reports no resolution, and a frame in pixels cannot be converted.
double TSaneSource::DotsPerInch() const
{
    for (const char* name : {SANE_NAME_SCAN_X_RESOLUTION, SANE_NAME_SCAN_RESOLUTION})
        if (const auto option = FindOption(name))
            if (const auto value = NumberOf(*option)) return *value;
    return 0;
}

// Picks the mode by looking for a word in the names the device lists, as these differ between back
// ends: "Color" and "24bit Color" both serve for TWPT_RGB, and the first match wins. The mode is
// set before the bit depth, because the depth on offer can depend on it.
uint16_t TSaneSource::SetPixelType(uint16_t Type)
{
    const auto mode = FindOption(SANE_NAME_SCAN_MODE);
    const auto depth = FindOption(SANE_NAME_BIT_DEPTH);
    if (!mode) return Fail(TWCC_CAPUNSUPPORTED);
    const std::vector<std::string> modes = ListOf(*mode);
    auto find = [&](const char* Wanted) -> std::optional<std::string> {
        for (const std::string& m : modes)
            if (ContainsNoCase(m, Wanted)) return m;
        return {};
    };
    std::optional<std::string> chosen;
    double bits = 8;
    switch (Type) {
    case TWPT_BW:
        chosen = find("lineart");
        // A device without line art can still give black and white if its gray mode can be set to
        // a depth of 1 bit; without a depth option the request fails.
        if (!chosen && depth) {
            chosen = find("gray");
            bits = 1;
        }
        break;
    case TWPT_GRAY: chosen = find("gray"); break;
    case TWPT_RGB: chosen = find("color"); break;
    default: break;
    }
    if (!chosen) return Fail(TWCC_BADVALUE);
    if (const uint16_t result = SetText(*mode, *chosen); result != TWRC_SUCCESS) return result;
    // The mode may change which depths there are: look the option up again.
    if (const auto newDepth = FindOption(SANE_NAME_BIT_DEPTH)) {
        const std::optional<double> current = NumberOf(*newDepth);
        // Gray of 16 bits stays (it comes windowed to 8); colour of 16 bits a sample would come as
        // 48 bits, which the image engine takes no more than line art needs 1: those go to 8.
        const bool colour = Type == TWPT_RGB;
        if (bits == 1 || !current || *current == 1 || (colour && *current != 8)) return SetNumber(*newDepth, bits);
    }
    return TWRC_SUCCESS;
}

// Value is per centimetre when that is the unit in force and is taken as dots per inch otherwise:
// 118.11 per centimetre times 2.54 is 300. A device with one resolution for both axes gets the
// horizontal and the vertical request on the same option, so the later one stays.
uint16_t TSaneSource::SetResolution(const char* Axis, double Value)
{
    const double dpi = units_ == TWUN_CENTIMETERS ? Value * 2.54 : Value;
    if (const auto option = FindOption(Axis)) return SetNumber(*option, dpi);
    if (const auto option = FindOption(SANE_NAME_SCAN_RESOLUTION)) return SetNumber(*option, dpi);
    return Fail(TWCC_CAPUNSUPPORTED);
}

// Maps Value from Low..High onto the device's own range in proportion. A brightness of 500 in
// -1000..1000 has the share 0.75, which is 50 on a device that goes from -100 to 100. Values
// outside Low..High end at the device's limits.
uint16_t TSaneSource::SetScaled(const char* Name, double Value, double Low, double High)
{
    const auto option = FindOption(Name);
    if (!option) return Fail(TWCC_CAPUNSUPPORTED);
    const auto range = RangeOf(*option);
    // Without a range there is nothing to scale to, so the value goes to the device as it is.
    if (!range) return SetNumber(*option, Value);
    const double share = std::clamp((Value - Low) / (High - Low), 0.0, 1.0);
    return SetNumber(*option, range->first + share * (range->second - range->first));
}

uint16_t TSaneSource::SetLightPath(uint16_t Path)
{
    const auto option = FindOption(SANE_NAME_SCAN_SOURCE);
    if (!option) return Fail(TWCC_CAPUNSUPPORTED);
    // The first fitting entry is taken. Reflective means neither a transparency unit nor a feeder,
    // so "Flatbed" fits while "ADF" is passed over, though a feeder scans by reflected light as
    // well.
    for (const std::string& item : ListOf(*option)) {
        const bool transmissive = ContainsNoCase(item, "transparen") || ContainsNoCase(item, "film") ||
                                  ContainsNoCase(item, "negative") || ContainsNoCase(item, "slide") ||
                                  ContainsNoCase(item, "tpu") || ContainsNoCase(item, "tma");
        const bool feeder = ContainsNoCase(item, "feeder") || ContainsNoCase(item, "adf");
        if ((Path == TWLP_TRANSMISSIVE && transmissive) || (Path == TWLP_REFLECTIVE && !transmissive && !feeder))
            return SetText(*option, item);
    }
    return Fail(TWCC_BADVALUE);
}

uint16_t TSaneSource::SetCapability(uint16_t Cap, uint32_t Item, uint16_t ItemType)
{
    // ItemType decides how Item is read: a FIX32 fills its 32 bits, while for the other types the
    // lower 16 bits are the value.
    const double number = ItemType == TWTY_FIX32 ? Fix32ToFloat(ItemToFix32(Item)) : static_cast<double>(Item & 0xffff);
    switch (Cap) {
    case ICAP_XFERMECH:
        // Asking for another mechanism is no failure. TWRC_CHECKSTATUS tells the caller that the
        // source stays with memory transfer, which MSG_GET also reports.
        if ((Item & 0xffff) == TWSX_MEMORY) return TWRC_SUCCESS;
        return TWRC_CHECKSTATUS;
    case ICAP_PIXELTYPE: return SetPixelType(static_cast<uint16_t>(Item));
    case ICAP_UNITS:
        // The resolution of 1 is there just to let TWUN_PIXELS pass; the check is whether the unit
        // has a length at all.
        if (!MillimetresPer(static_cast<uint16_t>(Item), 1)) return Fail(TWCC_BADVALUE);
        // Resolutions and frames are converted with the unit in force when they arrive, so the
        // unit has to be set before them.
        units_ = static_cast<uint16_t>(Item);
        return TWRC_SUCCESS;
    case ICAP_XRESOLUTION: return SetResolution(SANE_NAME_SCAN_X_RESOLUTION, number);
    case ICAP_YRESOLUTION: return SetResolution(SANE_NAME_SCAN_Y_RESOLUTION, number);
    case ICAP_BRIGHTNESS: return SetScaled(SANE_NAME_BRIGHTNESS, number, -1000, 1000);
    case ICAP_CONTRAST: return SetScaled(SANE_NAME_CONTRAST, number, -1000, 1000);
    case ICAP_SHADOW: return SetScaled(SANE_NAME_SHADOW, number, 0, 255);
    case ICAP_HIGHLIGHT: return SetScaled(SANE_NAME_HIGHLIGHT, number, 0, 255);
    case ICAP_GAMMA: {
        const auto option = FindOption(SANE_NAME_ANALOG_GAMMA);
        return option ? SetNumber(*option, number) : Fail(TWCC_CAPUNSUPPORTED);
    }
    case ICAP_LIGHTPATH: return SetLightPath(static_cast<uint16_t>(Item));
    default: return Fail(TWCC_CAPUNSUPPORTED);
    }
}

// Gives the type and the item of a capability's present value. None makes Capability answer
// TWCC_CAPUNSUPPORTED, so a capability that can be set, such as the brightness, is not readable
// until it gets a case here.
std::optional<std::pair<uint16_t, uint32_t>> TSaneSource::CurrentOf(uint16_t Cap)
{
    auto fix = [](double Value) { return std::pair<uint16_t, uint32_t>{TWTY_FIX32, Fix32ToItem(FloatToFix32(Value))}; };
    switch (Cap) {
    case ICAP_UNITS: return std::pair<uint16_t, uint32_t>{TWTY_UINT16, units_};
    case ICAP_PIXELFLAVOR:
        // SANE's line art has 1 for black.
        return std::pair<uint16_t, uint32_t>{TWTY_UINT16, TWPF_VANILLA};
    case ICAP_XRESOLUTION:
    case ICAP_YRESOLUTION: {
        // Both axes report the same number. With centimetres in force, 300 dots per inch go out as
        // 118.11.
        const double dpi = DotsPerInch();
        if (dpi <= 0) return {};
        return fix(units_ == TWUN_CENTIMETERS ? dpi / 2.54 : dpi);
    }
    case ICAP_GAMMA:
        if (const auto option = FindOption(SANE_NAME_ANALOG_GAMMA))
            if (const auto value = NumberOf(*option)) return fix(*value);
        return {};
    case ICAP_LIGHTPATH:
        if (const auto option = FindOption(SANE_NAME_SCAN_SOURCE))
            if (const auto value = TextOf(*option)) {
                const bool transmissive = ContainsNoCase(*value, "transparen") || ContainsNoCase(*value, "film") ||
                                          ContainsNoCase(*value, "negative") || ContainsNoCase(*value, "slide");
                return std::pair<uint16_t, uint32_t>{TWTY_UINT16, transmissive ? TWLP_TRANSMISSIVE : TWLP_REFLECTIVE};
            }
        return {};
    default: return {};
    }
}

// For MSG_SET the caller's container is read and stays the caller's. For the two reading messages
// a new block is allocated, which the caller has to free, as TWAIN lays down.
uint16_t TSaneSource::Capability(uint16_t MSG, TW_CAPABILITY& Capability)
{
    if (MSG == MSG_SET) {
        if (Capability.ConType != TWON_ONEVALUE) return Fail(TWCC_CAPBADOPERATION);
        TLockedBlock locked(Capability.hContainer);
        // The block's size is checked before the copy, so a container that is too small is refused
        // rather than read past its end.
        if (locked.Size() < sizeof(TW_ONEVALUE)) return Fail(TWCC_BADVALUE);
        TW_ONEVALUE value;
        std::memcpy(&value, locked.Data(), sizeof value);
        return SetCapability(Capability.Cap, value.Item, value.ItemType);
    }
    if (MSG == MSG_GET && Capability.Cap == ICAP_XFERMECH) {
        // The one mechanism this source has.
        HGLOBAL block = GlobalAlloc(GHND, offsetof(TW_ENUMERATION, ItemList) + 2);
        if (block == nullptr) return Fail(TWCC_LOWMEMORY);
        auto* list = reinterpret_cast<TW_ENUMERATION*>(GlobalLock(block));
        // GHND gives zeroed memory, so the current and the default index are already 0 and point
        // to the single entry.
        list->ItemType = TWTY_UINT16;
        list->NumItems = 1;
        const uint16_t memory = TWSX_MEMORY;
        std::memcpy(list->ItemList, &memory, sizeof memory);
        GlobalUnlock(block);
        Capability.ConType = TWON_ENUMERATION;
        Capability.hContainer = block;
        return TWRC_SUCCESS;
    }
    if (MSG != MSG_GET && MSG != MSG_GETCURRENT) return Fail(TWCC_CAPBADOPERATION);
    // MSG_GET and MSG_GETCURRENT get the same answer here: one value, not the choice the device
    // offers.
    const auto current = CurrentOf(Capability.Cap);
    if (!current) return Fail(TWCC_CAPUNSUPPORTED);
    HGLOBAL block = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    if (block == nullptr) return Fail(TWCC_LOWMEMORY);
    auto* value = static_cast<TW_ONEVALUE*>(GlobalLock(block));
    value->ItemType = current->first;
    value->Item = current->second;
    GlobalUnlock(block);
    Capability.ConType = TWON_ONEVALUE;
    Capability.hContainer = block;
    return TWRC_SUCCESS;
}

// Starts the frame when it is first needed. ImageInfo and SetupMemXfer both come through here, in
// whichever order the caller uses them, and the second call finds the frame started and changes
// nothing.
uint16_t TSaneSource::Start()
{
    if (started_) return TWRC_SUCCESS;
    // A back end may refuse to read options while it scans: the frame's resolution is read first.
    frameDotsPerInch_ = DotsPerInch();
    const SANE_Status status = Sane().Start(handle_);
    if (status != SANE_STATUS_GOOD) {
        // started_ is still false, so EndFrame would not cancel anything; the back end is told
        // directly.
        Sane().Cancel(handle_);
        return Fail(ConditionOf(status));
    }
    // Set before the parameters are read, so that EndFrame on the failing paths below really
    // cancels the scan.
    started_ = true;
    linesRead_ = 0;
    ended_ = false;
    if (Sane().GetParameters(handle_, &parameters_) != SANE_STATUS_GOOD) {
        EndFrame();
        return Fail(TWCC_BUMMER);
    }
    const int format = SaneEnumValue(parameters_.format);
    // Lets through just the frames ImageInfo can describe: gray of 1, 8 or 16 bits, and colour of
    // 8 or 16 bits a sample in a single frame. The positive line size also keeps the divisions by
    // it in SetupMemXfer and MemXfer valid.
    const bool usable = parameters_.last_frame && (format == SANE_FRAME_GRAY || format == SANE_FRAME_RGB) &&
                        parameters_.pixels_per_line > 0 && parameters_.bytes_per_line > 0 &&
                        (parameters_.depth == 1 || parameters_.depth == 8 || parameters_.depth == 16) &&
                        !(format == SANE_FRAME_RGB && parameters_.depth == 1);
    // The bytes the pixels of a line fill, rounded up: 2550 pixels of line art need (2550 + 7) / 8
    // = 319. Longer lines are accepted, as a back end may pad them. The 64 bits keep the product
    // from overflowing.
    const int64_t needed = (int64_t{parameters_.pixels_per_line} * (format == SANE_FRAME_RGB ? 3 : 1) * parameters_.depth + 7) / 8;
    if (!usable || parameters_.bytes_per_line < needed) {
        // Colour in three passes, or a frame whose lines do not hold their pixels.
        EndFrame();
        return Fail(TWCC_BADVALUE);
    }
    return TWRC_SUCCESS;
}

uint16_t TSaneSource::ImageInfo(TW_IMAGEINFO& Info)
{
    // The real size is known once the scan runs, so asking for the image's data starts it.
    if (const uint16_t result = Start(); result != TWRC_SUCCESS) return result;
    const bool colour = SaneEnumValue(parameters_.format) == SANE_FRAME_RGB;
    Info = {};
    // Uses the resolution noted by Start, because the options may not be readable during the scan.
    const double dpi = frameDotsPerInch_;
    const double perUnit = units_ == TWUN_CENTIMETERS ? dpi / 2.54 : dpi;
    Info.XResolution = Info.YResolution = FloatToFix32(perUnit);
    Info.ImageWidth = parameters_.pixels_per_line;
    // SANE gives no line count when the length is not known in advance, as with hand-fed paper;
    // TWAIN's sign for that is -1.
    Info.ImageLength = parameters_.lines > 0 ? parameters_.lines : -1;
    Info.SamplesPerPixel = static_cast<int16_t>(colour ? 3 : 1);
    for (int i = 0; i < Info.SamplesPerPixel; ++i) Info.BitsPerSample[i] = static_cast<int16_t>(parameters_.depth);
    Info.BitsPerPixel = static_cast<int16_t>(Info.SamplesPerPixel * parameters_.depth);
    Info.PixelType = static_cast<int16_t>(colour ? TWPT_RGB : parameters_.depth == 1 ? TWPT_BW : TWPT_GRAY);
    Info.Compression = 0;
    return TWRC_SUCCESS;
}

// Reads or sets the scan area through the four corner options, which have to exist and be in
// millimetres. The names and the fields of the frame below stand in the same order, so one index
// joins them.
uint16_t TSaneSource::ImageLayout(uint16_t MSG, TW_IMAGELAYOUT& Layout)
{
    const char* names[4] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X, SANE_NAME_SCAN_BR_Y};
    std::optional<TOption> options[4];
    for (int i = 0; i < 4; ++i) {
        options[i] = FindOption(names[i]);
        if (!options[i] || SaneEnumValue(options[i]->Descriptor->unit) != SANE_UNIT_MM) return Fail(TWCC_BADPROTOCOL);
    }
    // With pixels as the unit the factor comes from the present resolution, so the resolution has
    // to be set before the frame and has to be readable.
    const std::optional<double> perUnit = MillimetresPer(units_, DotsPerInch());
    if (!perUnit) return Fail(TWCC_BADVALUE);
    TW_FIX32* fields[4] = {&Layout.Frame.Left, &Layout.Frame.Top, &Layout.Frame.Right, &Layout.Frame.Bottom};
    if (MSG == MSG_GET) {
        for (int i = 0; i < 4; ++i) {
            const std::optional<double> mm = NumberOf(*options[i]);
            if (!mm) return Fail(TWCC_BUMMER);
            *fields[i] = FloatToFix32(*mm / *perUnit);
        }
        Layout.DocumentNumber = Layout.PageNumber = Layout.FrameNumber = 1;
        return TWRC_SUCCESS;
    }
    if (MSG != MSG_SET) return Fail(TWCC_BADPROTOCOL);
    uint16_t answer = TWRC_SUCCESS;
    for (int i = 0; i < 4; ++i) {
        // A right edge of 8.5 inches becomes 8.5 * 25.4 = 215.9 mm. If the device ends at 215 mm,
        // SetNumber clamps it and answers TWRC_CHECKSTATUS; one such corner marks the whole
        // answer, and the remaining corners are still set.
        const uint16_t result = SetNumber(*options[i], Fix32ToFloat(*fields[i]) * *perUnit);
        if (result == TWRC_FAILURE) return result;
        if (result == TWRC_CHECKSTATUS) answer = TWRC_CHECKSTATUS;
    }
    return answer;
}

uint16_t TSaneSource::SetupMemXfer(TW_SETUPMEMXFER& Setup)
{
    if (const uint16_t result = Start(); result != TWRC_SUCCESS) return result;
    const auto row = static_cast<uint32_t>(parameters_.bytes_per_line);
    Setup.MinBufSize = row;
    // Buffers are counted in whole rows, with at least one even if a row is longer than a strip.
    // Rows of 7650 bytes give 65536 / 7650 = 8 rows, or 61200 bytes, and a maximum of 64 rows.
    // With rows of 319 bytes, 205 rows are preferred, more than 64, so the maximum is raised to
    // match.
    Setup.Preferred = row * std::max<uint32_t>(1, StripBytes / row);
    Setup.MaxBufSize = std::max(Setup.Preferred, row * 64);
    return TWRC_SUCCESS;
}

// Fills the caller's buffer with as many whole rows as fit and says with TWRC_XFERDONE that the
// strip was the last. A failed or cancelled read ends the frame, so reading cannot go on without a
// new Start.
uint16_t TSaneSource::MemXfer(TW_IMAGEMEMXFER& Strip)
{
    if (!started_ || ended_) return Fail(TWCC_SEQERROR);
    const auto row = static_cast<uint32_t>(parameters_.bytes_per_line);
    if (Strip.Memory.TheMem == nullptr || Strip.Memory.Length < row) return Fail(TWCC_BADVALUE);
    const bool knownLength = parameters_.lines > 0;
    uint32_t rows = Strip.Memory.Length / row;
    // Keeps the last strip from reaching past the image: with 1000 lines and 205 rows a strip,
    // four strips bring 820 lines and the fifth asks for 180.
    if (knownLength) rows = static_cast<uint32_t>(std::min<int64_t>(rows, parameters_.lines - linesRead_));
    auto* target = static_cast<uint8_t*>(Strip.Memory.TheMem);
    const size_t wanted = size_t{rows} * row;
    size_t got = 0;
    bool endOfFrame = false;
    // A SANE read may return fewer bytes than asked, even part of a row, so it is repeated until
    // the strip is full or the frame ends.
    while (got < wanted) {
        SANE_Int length = 0;
        // SANE takes the length as a signed 32-bit number, so a larger remainder is asked for in
        // parts.
        const SANE_Int asked = static_cast<SANE_Int>(std::min<size_t>(wanted - got, INT32_MAX));
        const SANE_Status status = Sane().Read(handle_, target + got, asked, &length);
        if (status == SANE_STATUS_EOF) {
            endOfFrame = true;
            break;
        }
        if (status == SANE_STATUS_CANCELLED) {
            // A cancel is a return code of its own and not a failure, so Condition stays as it is.
            EndFrame();
            return TWRC_CANCEL;
        }
        if (status != SANE_STATUS_GOOD) {
            EndFrame();
            return Fail(ConditionOf(status));
        }
        // A negative length counts as nothing read; added as it is, it would wrap the unsigned
        // sum.
        got += static_cast<size_t>(std::max<SANE_Int>(length, 0));
    }
    // Rows left incomplete at the end of the frame are dropped. If the end comes before a whole
    // row was read, the strip has 0 rows and still answers TWRC_XFERDONE, so callers have to
    // accept an empty last strip.
    const auto whole = static_cast<uint32_t>(got / row);
    Strip.Compression = 0;
    Strip.BytesPerRow = row;
    Strip.Columns = static_cast<uint32_t>(parameters_.pixels_per_line);
    Strip.Rows = whole;
    Strip.XOffset = 0;
    Strip.YOffset = static_cast<uint32_t>(linesRead_);
    Strip.BytesWritten = whole * row;
    linesRead_ += whole;
    // With a known length the last strip is full before SANE reports the end, so the line count
    // has to end the frame as well; with an unknown length only SANE's report does.
    if (endOfFrame || (knownLength && linesRead_ >= parameters_.lines)) {
        ended_ = true;
        return TWRC_XFERDONE;
    }
    return TWRC_SUCCESS;
}

// Shows a modal list that takes no typed text and returns the position in Names, or none when the
// user cancels. Equal names cannot be told apart by their text, so the first of them is returned.
std::optional<size_t> ChooseInList(void* ParentWindow, const std::vector<std::string>& Names, size_t Default)
{
    QStringList items;
    for (const std::string& name : Names) items << QString::fromStdString(name);
    bool chosen = false;
    const QString title = QString::fromStdString(GetLangStr(ScannersText));
    const QString item = QInputDialog::getItem(static_cast<QWidget*>(ParentWindow), title, title, items,
                                               static_cast<int>(Default), false, &chosen);
    if (!chosen) return {};
    const auto at = items.indexOf(item);
    return at < 0 ? std::nullopt : std::optional<size_t>(static_cast<size_t>(at));
}

// The source manager: SANE's device list and at most one open device.
class TSaneTwainSourceManager : public ITwainSourceManager {
public:
    explicit TSaneTwainSourceManager(TSaneSourceChooser Chooser) : chooser_(std::move(Chooser)) {}

    uint16_t Entry(TW_IDENTITY*, TW_IDENTITY* Destination, uint32_t DG, uint16_t DAT, uint16_t MSG, void* Data) override
    {
        if (Destination == nullptr) return ToManager(DG, DAT, MSG, Data);
        // The identity's Id has to be that of the open source, which OpenSource writes into the
        // caller's identity. Calls with an old identity are refused here.
        if (!source_ || Destination->Id != source_->Identity().Id) {
            // A source that is not open has no status of its own: the source manager's tells why
            // the last call failed (opening it, above all).
            if (DAT == DAT_STATUS && MSG == MSG_GET && Data != nullptr) {
                *static_cast<TW_STATUS*>(Data) = {condition_, 0};
                condition_ = TWCC_SUCCESS;
                return TWRC_SUCCESS;
            }
            return Fail(TWCC_BADDEST);
        }
        return ToSource(*source_, DG, DAT, MSG, Data);
    }

private:
    // Sets the manager's own condition, which is kept apart from the source's, so reading the one
    // does not clear the other.
    uint16_t Fail(uint16_t Code)
    {
        condition_ = Code;
        return TWRC_FAILURE;
    }

    // Asks SANE anew at each call, for local devices only. An Id is the position in this one list
    // plus 1 and may mean another device the next time, which is why OpenSource looks for the
    // name. Without a working session the list is empty.
    std::vector<TW_IDENTITY> Sources()
    {
        std::vector<TW_IDENTITY> sources;
        const SANE_Device** list = nullptr;
        if (!session_ || !session_->Ok || Sane().GetDevices(&list, SANE_TRUE) != SANE_STATUS_GOOD) return sources;
        for (uint32_t i = 0; list != nullptr && list[i] != nullptr; ++i) {
            TW_IDENTITY identity{};
            identity.Id = i + 1;
            identity.ProtocolMajor = 1;
            identity.ProtocolMinor = 9;
            identity.SupportedGroups = DG_CONTROL | DG_IMAGE;
            CopyName(identity.Manufacturer, SaneText(list[i]->vendor));
            CopyName(identity.ProductFamily, SaneText(list[i]->model));
            // The product name holds SANE's device name rather than the model, because OpenSource
            // passes it to SANE to open the device.
            CopyName(identity.ProductName, SaneText(list[i]->name));
            sources.push_back(identity);
        }
        return sources;
    }

    uint16_t ToManager(uint32_t DG, uint16_t DAT, uint16_t MSG, void* Data)
    {
        if (DG != DG_CONTROL || Data == nullptr) return Fail(TWCC_BADPROTOCOL);
        if (DAT == DAT_PARENT && MSG == MSG_OPENDSM) {
            session_ = TSaneSession::Get();
            // A session that does not work is dropped at once, so a set session_ means that the
            // manager is open; the check before the identity messages relies on that.
            if (!session_->Ok) {
                session_.reset();
                return Fail(TWCC_BUMMER);
            }
            // Only the pointer is kept, so the caller's structure has to live until MSG_CLOSEDSM;
            // the chooser and MSG_ENABLEDS use it.
            parent_ = static_cast<TTwainParent*>(Data);
            return TWRC_SUCCESS;
        }
        if (DAT == DAT_PARENT && MSG == MSG_CLOSEDSM) {
            // The open device has to be closed first, as closing it still calls SANE.
            if (source_) return Fail(TWCC_SEQERROR);
            session_.reset();
            parent_ = nullptr;
            return TWRC_SUCCESS;
        }
        if (DAT == DAT_STATUS && MSG == MSG_GET) {
            *static_cast<TW_STATUS*>(Data) = {condition_, 0};
            condition_ = TWCC_SUCCESS;
            return TWRC_SUCCESS;
        }
        if (DAT != DAT_IDENTITY || !session_) return Fail(TWCC_SEQERROR);
        auto& identity = *static_cast<TW_IDENTITY*>(Data);
        switch (MSG) {
        case MSG_GETFIRST:
            // The list is taken once and MSG_GETNEXT walks along it, so a scanner plugged in
            // meanwhile shows up at the next MSG_GETFIRST. Falling through returns the first entry
            // or, with no scanners, the end of the list.
            list_ = Sources();
            next_ = 0;
            [[fallthrough]];
        case MSG_GETNEXT:
            if (next_ >= list_.size()) return TWRC_ENDOFLIST;
            identity = list_[next_++];
            return TWRC_SUCCESS;
        // No default is stored: the first device SANE lists counts as one.
        case MSG_GETDEFAULT: {
            const std::vector<TW_IDENTITY> sources = Sources();
            if (sources.empty()) return Fail(TWCC_NODS);
            identity = sources.front();
            return TWRC_SUCCESS;
        }
        case MSG_USERSELECT: {
            const std::vector<TW_IDENTITY> sources = Sources();
            if (sources.empty()) return Fail(TWCC_NODS);
            std::vector<std::string> names;
            size_t preselected = 0;
            for (size_t i = 0; i < sources.size(); ++i) {
                names.push_back(NameOf(sources[i].ProductName));
                // On entry the caller's identity holds the earlier choice. It is found again by
                // name, and if it is gone the first scanner is preselected.
                if (names.back() == NameOf(identity.ProductName)) preselected = i;
            }
            // A chooser given to SaneTwainLibrary replaces the Qt dialog. Its answer comes from
            // outside this class, so the index is checked against the list before use.
            const std::optional<size_t> chosen =
                (chooser_ ? chooser_ : ChooseInList)(parent_ != nullptr ? parent_->Window : nullptr, names, preselected);
            if (!chosen || *chosen >= sources.size()) return TWRC_CANCEL;
            identity = sources[*chosen];
            return TWRC_SUCCESS;
        }
        case MSG_OPENDS: return OpenSource(identity);
        case MSG_CLOSEDS:
            if (!source_) return Fail(TWCC_SEQERROR);
            source_.reset();
            return TWRC_SUCCESS;
        default: return Fail(TWCC_BADPROTOCOL);
        }
    }

    // Opens the device named by the caller's identity, or the first one listed if the name is
    // empty. One source can be open at a time.
    uint16_t OpenSource(TW_IDENTITY& Identity)
    {
        if (source_) return Fail(TWCC_MAXCONNECTIONS);
        const std::vector<TW_IDENTITY> sources = Sources();
        const TW_IDENTITY* found = nullptr;
        const std::string wanted = NameOf(Identity.ProductName);
        for (const TW_IDENTITY& source : sources)
            if (wanted.empty() ? &source == &sources.front() : NameOf(source.ProductName) == wanted) found = &source;
        if (found == nullptr) return Fail(TWCC_NODS);
        SANE_Handle handle = nullptr;
        const SANE_Status status = Sane().Open(NameOf(found->ProductName).c_str(), &handle);
        // On opening, SANE_STATUS_INVAL means that SANE does not know the device name, so it is
        // reported as a missing source rather than as a bad value.
        if (status != SANE_STATUS_GOOD) return Fail(ConditionOf(status) == TWCC_BADVALUE ? TWCC_NODS : ConditionOf(status));
        // The caller gets the full identity back, with the Id that Entry compares in later calls.
        Identity = *found;
        source_ = std::make_unique<TSaneSource>(handle, Identity);
        return TWRC_SUCCESS;
    }

    uint16_t ToSource(TSaneSource& Source, uint32_t DG, uint16_t DAT, uint16_t MSG, void* Data)
    {
        if (Data == nullptr) return SourceFail(Source, TWCC_BADVALUE);
        if (DG == DG_CONTROL) {
            switch (DAT) {
            case DAT_STATUS:
                *static_cast<TW_STATUS*>(Data) = {Source.Condition, 0};
                Source.Condition = TWCC_SUCCESS;
                return TWRC_SUCCESS;
            case DAT_CAPABILITY: return Source.Capability(MSG, *static_cast<TW_CAPABILITY*>(Data));
            case DAT_USERINTERFACE:
                if (MSG == MSG_ENABLEDS) {
                    // No dialog of its own: the scan is ready at once.
                    Source.XferReadyPending = true;
                    // The message goes through the program's own queue and comes back to DAT_EVENT
                    // below, so the transfer starts from the message loop and not inside this
                    // call.
                    if (parent_ != nullptr && parent_->PostMessage) parent_->PostMessage(XferReadyMessage);
                    return TWRC_SUCCESS;
                }
                // Clearing the flag makes a message that is still in the queue count as not ours
                // when it arrives.
                if (MSG == MSG_DISABLEDS) {
                    Source.XferReadyPending = false;
                    Source.EndFrame();
                    return TWRC_SUCCESS;
                }
                return SourceFail(Source, TWCC_BADPROTOCOL);
            case DAT_EVENT: {
                auto& event = *static_cast<TW_EVENT*>(Data);
                // Set before the tests, so the caller finds a defined value for foreign events
                // too.
                event.TWMessage = MSG_NULL;
                // The event is read as a 32-bit message number, so the caller has to pass a
                // pointer to one and not a window system's message structure.
                const bool ours = event.pEvent != nullptr && *static_cast<const uint32_t*>(event.pEvent) == XferReadyMessage;
                if (MSG != MSG_PROCESSEVENT || !ours || !Source.XferReadyPending) return TWRC_NOTDSEVENT;
                Source.XferReadyPending = false;
                event.TWMessage = MSG_XFERREADY;
                return TWRC_DSEVENT;
            }
            case DAT_SETUPMEMXFER:
                if (MSG != MSG_GET) return SourceFail(Source, TWCC_BADPROTOCOL);
                return Source.SetupMemXfer(*static_cast<TW_SETUPMEMXFER*>(Data));
            case DAT_PENDINGXFERS:
                if (MSG != MSG_ENDXFER && MSG != MSG_RESET && MSG != MSG_GET) return SourceFail(Source, TWCC_BADPROTOCOL);
                // Asking for the count leaves the scan running, while the other two messages end
                // it. The count is 0 in each case, as one enabling yields one image; the next page
                // needs a new MSG_ENABLEDS.
                if (MSG != MSG_GET) Source.EndFrame();
                *static_cast<TW_PENDINGXFERS*>(Data) = {0, 0};
                return TWRC_SUCCESS;
            default: return SourceFail(Source, TWCC_BADPROTOCOL);
            }
        }
        if (DG == DG_IMAGE) {
            switch (DAT) {
            case DAT_IMAGEINFO:
                if (MSG != MSG_GET) return SourceFail(Source, TWCC_BADPROTOCOL);
                return Source.ImageInfo(*static_cast<TW_IMAGEINFO*>(Data));
            case DAT_IMAGELAYOUT: return Source.ImageLayout(MSG, *static_cast<TW_IMAGELAYOUT*>(Data));
            case DAT_IMAGEMEMXFER:
                if (MSG != MSG_GET) return SourceFail(Source, TWCC_BADPROTOCOL);
                return Source.MemXfer(*static_cast<TW_IMAGEMEMXFER*>(Data));
            default: return SourceFail(Source, TWCC_BADPROTOCOL);
            }
        }
        return SourceFail(Source, TWCC_BADPROTOCOL);
    }

    // Stores the reason in the source, because a status call addressed to the open source is
    // answered from there.
    static uint16_t SourceFail(TSaneSource& Source, uint16_t Code)
    {
        Source.Condition = Code;
        return TWRC_FAILURE;
    }

    TSaneSourceChooser chooser_;
    std::shared_ptr<TSaneSession> session_;
    TTwainParent* parent_ = nullptr;
    std::vector<TW_IDENTITY> list_;
    size_t next_ = 0;
    uint16_t condition_ = TWCC_SUCCESS;
    // Declared last and so destroyed first: the device is closed while session_ still holds the
    // SANE session.
    std::unique_ptr<TSaneSource> source_;
};

}  // namespace

// The chooser is copied into the function and from there into each manager it makes; an empty one
// means the Qt dialog. Loading reports success without calling SANE, so a SANE that does not work
// shows up at MSG_OPENDSM.
TTwainLibrary SaneTwainLibrary(TSaneSourceChooser Chooser)
{
    return {"SANE", [Chooser](std::unique_ptr<ITwainSourceManager>& Manager) {
                Manager = std::make_unique<TSaneTwainSourceManager>(Chooser);
                return TTwainLoadResult::Loaded;
            }};
}

}  // namespace orbenta
