// The list of 2D images a CT driver fills when it scans the 2D images out of a recording: the
// acquisition host hands it to the driver as I2DImages and reads the entries back afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/base/HvxClasses.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

// One 2D image entry of a CT driver, read by the host in this order.
struct I2DImage : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{D9703888-0348-4196-A39E-C3B8F7DB84DE}");
    virtual std::string GetIdentifier() = 0;
    virtual std::string GetModality() = 0;
    virtual std::string GetPreviewFileName() = 0;
    virtual std::string GetImageFileName() = 0;
    virtual TDateTime GetDate() = 0;
    virtual std::string GetNotes() = 0;
};

struct I2DImages : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{837E902A-5EF9-48A3-8731-76C549A5A1AA}");
    virtual int32_t GetCount() = 0;
    // The item at Index as an I2DImage; empty when the item does not offer it. An index outside
    // the list raises EListError.
    virtual void GetImage(int32_t Index, IntfPtr<I2DImage>& Image) = 0;
    // The index of the new item.
    virtual int32_t Add(IntfPtr<IInterface> Image) = 0;
    virtual void Clear() = 0;
};

// Holds a reference to each item until it is cleared or freed.
class T2DImages : public THvxInterfacedObject, public I2DImages {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<I2DImages>(this, iid, obj); }

    int32_t GetCount() override { return static_cast<int32_t>(items_.size()); }
    void GetImage(int32_t Index, IntfPtr<I2DImage>& Image) override;
    int32_t Add(IntfPtr<IInterface> Image) override;
    void Clear() override { items_.clear(); }

private:
    std::vector<IntfPtr<IInterface>> items_;
};

}  // namespace orbenta
