/*
 * Answers the SDK messages meant for the CR scanner and the second video sub-driver: a message
 * they know returns true, any other false. A scanner image is converted to a bitmap, delivered
 * through OnImage and then freed. The lookup of scanner error texts stands apart from the message
 * handling.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/KodakOtherSubDrivers.h"

#include <array>

#include "platform/rtl/Format.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakTrace.h"

namespace orbenta::ObDrvAcqKodak {
std::string OrexErrorText(int32_t Code)
{
    static constexpr std::array<const char*, 5> Texts = {
        "Orex scanner interface is not installed", "No Orex image has been sent by the driver",
        "Image is not found in the directory indicated by scanner interface",
        "The image given by scanner interface is not in the right format",
        "The installed version of scanner interface is not the right one"};
    // The sign is tested before the cast, since a negative code would turn into a huge index. Code
    // 4 gives the last text; 5 and -1 both give the "Unknown Orex code" line.
    if (Code >= 0 && static_cast<size_t>(Code) < Texts.size()) return Texts[static_cast<size_t>(Code)];
    return Format("Unknown Orex code: %d", Code);
}

bool TKodakOrexDriver::HandleMessage(uint32_t Message, intptr_t First, intptr_t)
{
    switch (Message) {
    case WM_CLOSEOREXDRIVER:
        return true;
    case MSG_GIP_OREX_IMAGE_GRABBED: {
        KodakTrace("MSG_GIP_OREX_IMAGE_GRABBED");
        void* image = reinterpret_cast<void*>(First);
        if (image == nullptr) {
            ShowErrorMsg("The received imag e");
            return true;
        }
        bool freeImage = true;
        // The SDK gets the address of this copy, so image still holds the pointer to free,
        // whatever the conversion writes back.
        void* reference = image;
        KodakTrace("GIP_ConvertToHGlobal");
        DeliverSdkBitmap(owner_.Sdk().ConvertToHGlobal(&reference, 0), image, OnImage, freeImage);
        // Delivery receives the flag too; the image is freed here only while it is still true.
        if (freeImage) owner_.Sdk().FreeSGIPImage(image, 1);
        return true;
    }
    case MSG_GIP_OREX_END_ACQUISITION:
        KodakTrace("MSG_GIP_OREX_END_ACQUISITION");
        return true;
    default:
        return false;
    }
}

bool TKodakVideoDriverV2::HandleMessage(uint32_t Message, intptr_t, intptr_t Second)
{
    switch (Message) {
    case MSG_GIP_STV_IMAGEGRABBED:
        // The SDK's acquisition record is read only by an opened video sub-driver.
        KodakTrace(Format("MSG_GIP_STV_IMAGEGRABBED: %.8x", static_cast<uint64_t>(Second) & 0xFFFFFFFFULL));
        return true;
    case MSG_GIP_STV_BOARDON:
        KodakTrace("MSG_GIP_STV_BOARDON");
        return true;
    case MSG_GIP_STV_BOARDOFF:
        KodakTrace("MSG_GIP_STV_BOARDOFF");
        return true;
    default:
        return false;
    }
}

}  // namespace orbenta::ObDrvAcqKodak
