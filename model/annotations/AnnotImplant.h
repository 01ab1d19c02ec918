// The implant annotation: the outline of an implant object drawn to scale at a centre and an
// angle on the image.
#pragma once

#include <memory>

#include "model/annotations/AnnotItem.h"
#include "model/fields/ImplantItem.h"

namespace orbenta {

struct IAiImplant : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{E90558B6-8301-490E-987A-1140DFCA4710}");
    // Frees the implant object and makes a new one of the kind (0 free, else parametric).
    virtual IImplantItem* NewImplantItem(uint8_t Kind) = 0;
    // Raises Exception "Cannot get interface for nil implant" without implant object.
    virtual IImplantItem* GetImplantItem() = 0;
    virtual uint8_t GetImplantKind() = 0;
    virtual double GetImplantAngle() = 0;
    virtual TDPoint GetImplantCentre() = 0;
    virtual void SetImplantAngle(double Value) = 0;
    virtual void SetImplantCentre(const TDPoint& Value) = 0;
};

class TAiImplant : public TAnnotItem, public IAiImplant {
public:
    // Takes the implant object; centre (X, Y), the angle in degrees.
    TAiImplant(TAnnotations* Owner, double X, double Y, std::unique_ptr<TImplantItem> Implant, double Angle);
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IAiImplant, IObAnnotation2, IObAnnotation>(this, iid, obj);
    }
    int32_t GetKind() override { return AnnotKindImplant; }
    void AfterLoad() override { UpdateBounds(); }
    // 7 and 8 the centre, 9 the angle, 10-15 the implant object's bytes (Mode, Tapered, Threads,
    // CollarKind, ApexKind, LengthMode), 16-18 CollarHeight, CollarWidth, ApexHeight, 19
    // FamilyName, 20 Name, 21-23 Height, WidthTop, WidthBottom.
    void GetVal(int32_t Index, TAnnotValue& Value) override;

    IImplantItem* NewImplantItem(uint8_t Kind) override;
    IImplantItem* GetImplantItem() override;
    uint8_t GetImplantKind() override;
    double GetImplantAngle() override { return Angle; }
    TDPoint GetImplantCentre() override { return Centre; }
    void SetImplantAngle(double Value) override { Angle = Value; }
    void SetImplantCentre(const TDPoint& Value) override { Centre = Value; }

    // The axis ends from the centre, the angle and the implant's length at the owner's vertical
    // pixel size; nothing without owner or with a pixel size of 0.
    void UpdateAxis();
    // The rounded axis ends grown by the outline's points at the axis' scale, normalised.
    void UpdateBounds();

    std::unique_ptr<TImplantItem> ImplantItem;
    TDPoint AxisA, AxisB;
    double Angle = 0;  // degrees, the direction from AxisA to AxisB
    TDPoint Centre;
    uint8_t DragPart = 0;
};

}  // namespace orbenta
