// The annotation items an image carries (dots, texts, lines, angles, implants, ...) and the list
// that owns them, as data: their fields, kinds, stored-form brackets, values and the geometry
// that does not depend on a screen. Painting, hit testing and dragging are added by the viewer.
//
// Coordinates are annotation coordinates: pixels of the image, x from the left edge, y from the
// bottom edge upwards. Items and the list are used on the main thread; their interfaces do no
// reference counting (the list owns its items).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "foundation/base/HvxClasses.h"
#include "foundation/util/Geometry.h"

namespace orbenta {

class TAnnotations;
class TAnnotItem;

// A value of GetVal: integers, doubles or texts.
using TAnnotValue = std::variant<int32_t, double, std::string>;

// The kinds, which are also the ids of the items' records in the field stream.
enum : int32_t {
    AnnotKindNone = 0,  // working items (selection, ruler), never stored
    AnnotKindDot = 405,
    AnnotKindText = 406,
    AnnotKindLine = 407,
    AnnotKindEndoFile = 408,
    AnnotKindLineSeq = 417,
    AnnotKindAngle = 421,
    AnnotKindLineDens = 423,
    AnnotKindImplantAngle = 426,
    AnnotKindCDot = 429,
    AnnotKindTomoLine = 433,
    AnnotKindImplant = 443,
    AnnotKindRectangle = 447,
    AnnotKindEllipse = 448,
    AnnotKindArrow = 449,
};

// Color of an item that follows its state colour.
inline constexpr uint32_t AnnotNoColor = 0xFF000000;

struct IObAnnotation : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{8BDA8551-29A1-422B-9BCB-9B5EB931A449}");
    virtual TRect GetRect() = 0;
    virtual bool GetLocked() = 0;
    virtual const char* GetText() = 0;
    virtual int32_t GetKind() = 0;
    virtual uint32_t GetColor() = 0;
    virtual int32_t GetLineWidth() = 0;
    virtual void SetRect(const TRect& Value) = 0;
    virtual void SetLocked(bool Value) = 0;
    virtual void SetText(const char* Value) = 0;
    virtual void SetColor(uint32_t Value) = 0;
    virtual void SetLineWidth(int32_t Value) = 0;
    virtual void BeforeLoad() = 0;
    virtual void AfterLoad() = 0;
    virtual void BeforeSave() = 0;
    virtual void AfterSave() = 0;
    virtual TAnnotItem* GetItemObject() = 0;
};

struct IObAnnotation2 : public IObAnnotation {
    static constexpr TGUID IID = TGUID::Literal("{0D38E559-3124-40C1-A834-5667C4B68CCE}");
    // Value by index: 0 the kind, 1-4 Bounds, 5 Locked, 6 Text, from 7 on the item's own; an
    // unknown index raises Exception "<class>.GetVal: invalid index: %d".
    virtual void GetVal(int32_t Index, TAnnotValue& Value) = 0;
};

// The settings the items measure with (the program's [Images] and [Settings] values).
struct TAnnotSettings {
    int32_t LineMinDist = 7;
    int32_t EndoMinDist = 10;
    int32_t SliderMinDist = 20;
    int32_t SliderLen = 10;
    double DefaultXMuPD = 45;
    double DefaultYMuPD = 45;
    double TomoScaleFactor = 3.7;
};

class TAnnotItem : public TUnknownObject, public IObAnnotation2 {
public:
    explicit TAnnotItem(TAnnotations* Owner) : Owner(Owner) {}

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IObAnnotation2, IObAnnotation>(this, iid, obj);
    }
    TRect GetRect() override { return Bounds; }
    bool GetLocked() override { return Locked; }
    const char* GetText() override { return Text.c_str(); }
    int32_t GetKind() override { return AnnotKindNone; }
    uint32_t GetColor() override { return Color; }
    int32_t GetLineWidth() override { return LineWidth; }
    void SetRect(const TRect& Value) override { Bounds = Value; }
    void SetLocked(bool Value) override { Locked = Value; }
    void SetText(const char* Value) override { Text = Value ? Value : ""; }
    void SetColor(uint32_t Value) override { Color = Value; }
    void SetLineWidth(int32_t Value) override { LineWidth = Value; }
    void BeforeLoad() override {}
    void AfterLoad() override {}
    void BeforeSave() override {}
    void AfterSave() override {}
    TAnnotItem* GetItemObject() override { return this; }
    void GetVal(int32_t Index, TAnnotValue& Value) override;

    // 'A' plus the number of measuring items (line, density line, endodontic file, line
    // sequence, angle) before this item in the owner's list.
    char NextLabelChar() const;
    // The pixel sizes in micrometres: the owner's calibration, or the program defaults for both
    // when either is below 1e-15 (also without owner).
    void GetPixelSizes(double& SX, double& SY) const;
    // The distance in millimetres between two annotation points at those pixel sizes.
    double CalibratedDistance(const TPoint& P1, const TPoint& P2) const;
    void NormalizeItemRect() { NormalizeRect(Bounds); }
    // Whether the kind is one that NextLabelChar counts.
    static bool IsMeasuringKind(int32_t Kind);

    bool Locked = false;
    uint8_t State = 0;  // 0 normal, 1 under the mouse, 2 active
    std::string Text;
    uint32_t Color = AnnotNoColor;  // 0x00BBGGRR; above 0xFFFFFF: the state colour
    int32_t LineWidth = 0;
    TRect Bounds;
    TAnnotations* Owner;

protected:
    // Raises "<ClassName>.GetVal: invalid index: <Index>".
    [[noreturn]] static void InvalidValIndex(const char* ClassName, int32_t Index);
    // The base values for 0..6, else InvalidValIndex(ClassName, Index - Offset).
    void GetBaseVal(int32_t Index, TAnnotValue& Value, const char* ClassName, int32_t Offset);
    const TAnnotSettings& Settings() const;
};

struct IAnnotationList : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{356EF7EE-F90F-4FBD-ADF3-BCE2AF827E88}");
    // Removes and frees all items.
    virtual void ClearItems() = 0;
    virtual int32_t GetCount() = 0;
    // Raises EListError for an index outside 0..GetCount()-1.
    virtual IObAnnotation2* GetItem(int32_t Index) = 0;
    // A new item of the kind with this list as owner, not yet in the list; null for a kind
    // without item class.
    virtual std::unique_ptr<TAnnotItem> CreateItem(int32_t Kind) = 0;
    // Appends the item; an item of another list becomes this list's and runs AfterLoad.
    virtual void AddItem(std::unique_ptr<TAnnotItem> Item) = 0;
};

// The calibration block an image's list measures with: pixel sizes in micrometres.
struct TAnnotCalibration {
    double PixelSizeX = 0;
    double PixelSizeY = 0;
};

class TAnnotations : public TObject, public TUncounted<IAnnotationList> {
public:
    TAnnotations() = default;
    ~TAnnotations() override;
    TAnnotations(const TAnnotations&) = delete;
    TAnnotations& operator=(const TAnnotations&) = delete;

    void ClearItems() override;
    int32_t GetCount() override { return static_cast<int32_t>(items_.size()); }
    IObAnnotation2* GetItem(int32_t Index) override { return &Item(Index); }
    std::unique_ptr<TAnnotItem> CreateItem(int32_t Kind) override;
    void AddItem(std::unique_ptr<TAnnotItem> Item) override;

    // Raises EListError for an index outside 0..GetCount()-1.
    TAnnotItem& Item(int32_t Index) const;
    int32_t IndexOf(const TAnnotItem* Item) const;
    // Removes and frees the item; false when it is not in the list.
    bool DeleteItem(const TAnnotItem* Item);
    // State 0 for every item.
    void ResetItemStates();

    TAnnotCalibration Calibration;
    TAnnotSettings Settings;

private:
    std::vector<std::unique_ptr<TAnnotItem>> items_;
};

}  // namespace orbenta
