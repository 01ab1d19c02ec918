// Feeds arbitrary bytes to the reader of SLIDA mailbox records, the file Sidexis appends its
// orders to. Every input must end without a crash or end in the reader's own error; an image
// message's date and time are always finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "links/programs/SlidaOrders.h"
#include "platform/rtl/Exceptions.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TSlidaOrders orders;
    try {
        orders.LoadFromBuffer(std::string_view(reinterpret_cast<const char*>(Data), Size), 0);
    } catch (const Exception&) {
    }
    for (int i = 0; i < orders.Count(); ++i) {
        TSlidaOrder& order = orders.Order(i);
        (void)order.Describe();
        if (order.Kind() == 'M' && !std::isfinite(static_cast<const TSlidaMOrder&>(order).ImageDateTime())) std::abort();
    }
    return 0;
}
