// Feeds arbitrary bytes to the readers of the Dental Desktop service's replies: the client list,
// the request status and the text taken from a failed reply. Every input must read or fail with
// the reader's errors, never crash, leak or hang; a failed client list is left empty.
//
// The first byte chooses the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cloud/dentaldesktop/ThreeShapeWebService.h"
#include "cloud/dentaldesktop/ThreeShapeXmlConvertor.h"
#include "platform/rtl/Exceptions.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const TThreeShapeXmlConvertor convertor;
    switch (data[0] % 3) {
    case 0: {
        TClientInfoList list;
        try {
            convertor.LoadClientInfoList(text, list);
        } catch (const Exception&) {
            if (list.GetCount() != 0) std::abort();
            return 0;
        }
        for (size_t i = 0; i < list.GetCount(); ++i) (void)list.GetItem(i).Modules.GetCount();
        return 0;
    }
    case 1: {
        TRequestStatus status;
        try {
            convertor.LoadRequestStatus(text, status);
        } catch (const Exception&) {
        }
        return 0;
    }
    default: (void)ThreeShapeHttpErrorText("HTTP/1.1 500 Internal Server Error", text); return 0;
    }
}
