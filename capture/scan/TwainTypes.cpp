/*
 * Sizes container items and converts the protocol's 16.16 fixed-point numbers to and from double
 * and 32-bit items.
 */
#include "capture/scan/TwainTypes.h"

#include <cmath>
#include <cstring>

namespace orbenta {

uint32_t TwainItemSize(uint16_t Type)
{
    switch (Type) {
    case TWTY_INT8:
    case TWTY_UINT8: return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL: return 2;
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32: return 4;
    case TWTY_FRAME: return sizeof(TW_FRAME);
    case TWTY_STR32: return 34;
    case TWTY_STR64: return 66;
    case TWTY_STR128: return 130;
    case TWTY_STR255: return 256;
    default: return 0;
    }
}

TW_FIX32 FloatToFix32(double Value)
{
    const double scaled = Value * 65536.0;
    const double rounded = scaled >= 0 ? std::floor(scaled + 0.5) : std::ceil(scaled - 0.5);
    // Clamps to the int32_t range before the cast, which would otherwise be undefined; NaN ends at
    // the maximum. -1.5 becomes 0xfffe8000: Whole -2, Frac 32768.
    const auto bits = static_cast<uint32_t>(static_cast<int32_t>(std::fmax(std::fmin(rounded, 2147483647.0), -2147483648.0)));
    return {static_cast<int16_t>(bits >> 16), static_cast<uint16_t>(bits & 0xffff)};
}

double Fix32ToFloat(TW_FIX32 Value) { return Value.Whole + Value.Frac / 65536.0; }

uint32_t Fix32ToItem(TW_FIX32 Value)
{
    uint32_t item = 0;
    // Copies bytes, not the numeric value: on a little-endian machine 1.5 gives 0x80000001, with
    // Whole in the low half.
    std::memcpy(&item, &Value, sizeof Value);
    return item;
}

TW_FIX32 ItemToFix32(uint32_t Item)
{
    TW_FIX32 value{};
    std::memcpy(&value, &Item, sizeof value);
    return value;
}

}  // namespace orbenta
