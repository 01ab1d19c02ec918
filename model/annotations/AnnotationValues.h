// Annotation values: the simple graphic objects (line, line sequence, text, indicator pin,
// rectangle, ellipse) that an image data object carries as typed persistent values under
// "OBIMG_ANNOTATIONS", and the container that rebuilds them from those values. They travel with
// the image data wherever it goes; nothing converts them into the measured annotation items.
//
// This unit holds the stored form and the objects' points and drag handles; drawing, hit tests and
// moving by handles belong to the viewer.
//
// They live in orbenta::pv because the annotation item list of the field records is also called
// TAnnotations; the names are the system's, so both keep them and the namespace tells them apart.
//
// Ownership: the container owns its objects; an object owns its handles. Not thread-safe: used on
// the thread that owns the image data.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/util/Geometry.h"
#include "foundation/values/PersistentValuesClass.h"

namespace orbenta::pv {

// Value names of one object.
inline constexpr const char* AO_BASE_KIND = "AO_BASE_KIND";
inline constexpr const char* AO_BASE_PT1 = "AO_BASE_PT1";
inline constexpr const char* AO_BASE_COLOR = "AO_BASE_COLOR";
inline constexpr const char* AO_2COORD_PT2 = "AO_2COORD_PT2";
inline constexpr const char* AO_LINE_BEGINARROW = "AO_LINE_BEGINARROW";
inline constexpr const char* AO_LINE_ENDARROW = "AO_LINE_ENDARROW";
inline constexpr const char* AO_TEXT_FONTNAME = "AO_TEXT_FONTNAME";
inline constexpr const char* AO_TEXT_FONTSIZE = "AO_TEXT_FONTSIZE";
inline constexpr const char* AO_TEXT_FONTSTYLES = "AO_TEXT_FONTSTYLES";
inline constexpr const char* AO_TEXT_TEXT = "AO_TEXT_TEXT";
inline constexpr const char* AO_TEXT_COLOR = "AO_TEXT_COLOR";
inline constexpr const char* AO_FILLED_COLOR = "AO_FILLED_COLOR";
inline constexpr const char* AO_FILLED_FILLED = "AO_FILLED_FILLED";
inline constexpr const char* AO_FILLED_SYMMETRIC = "AO_FILLED_SYMMETRIC";

// Object kinds ("AO_BASE_KIND", low 8 bits).
inline constexpr uint8_t AoKindLine = 1;
inline constexpr uint8_t AoKindLineSequence = 2;
inline constexpr uint8_t AoKindText = 11;
inline constexpr uint8_t AoKindIndicator = 12;
inline constexpr uint8_t AoKindRectangle = 14;
inline constexpr uint8_t AoKindEllipse = 15;

// Handle kinds.
inline constexpr uint8_t AoHandlePoint = 0;        // the first point
inline constexpr uint8_t AoHandleSecondPoint = 1;  // second point, before a class sets its own kind
inline constexpr uint8_t AoHandleCorner = 4;       // rectangle corner linked to the first point's handle
inline constexpr uint8_t AoHandleLineEnd = 5;      // line end linked to the first point's handle

// Font style bits; only these four are written and read.
inline constexpr int32_t AoFontStyleMask = 0x0F;  // 1 bold, 2 italic, 4 underline, 8 strike-out

// One drag handle.
struct TAoHandle {
    TAoHandle* Link = nullptr;  // the handle it is linked to, or none
    int32_t Index = 0;          // its place in its list
    uint8_t HandleKind = AoHandlePoint;
    uint8_t HitPart = 0;  // set by the viewer's hit test
    TPoint Point;         // image coordinates
    int32_t PointIndex = 0;  // the object point it stands for
};

// The handles of one object, owned, and the active one.
class TAoHandleList {
public:
    // Appends a handle and makes it the active one.
    TAoHandle* AddHandle(const TPoint& point, uint8_t kind, int32_t pointIndex);
    TAoHandle* AddLinkedHandle(const TPoint& point, uint8_t kind, TAoHandle* linked, int32_t pointIndex);
    void ClearActive() { Active = nullptr; }
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(handles_.size()); }
    // Raises EListError outside 0..Count-1.
    TAoHandle* GetHandle(int32_t index) const;

    TAoHandle* Active = nullptr;

private:
    std::vector<std::unique_ptr<TAoHandle>> handles_;
};

class TAoBase {
public:
    explicit TAoBase(uint8_t kind) : Kind(kind) {}
    virtual ~TAoBase() = default;
    TAoBase(const TAoBase&) = delete;
    TAoBase& operator=(const TAoBase&) = delete;

    // A new nested list (from the value factory) holding the object's values, in their write
    // order: kind, first point, colour, then the class's own values. The object keeps no link to it.
    virtual IntfPtr<IPersistentValues> SaveToValues() const;
    // Reads the values (missing ones as 0, false, empty or (0, 0)) and rebuilds Points and Handles.
    virtual void LoadFromValues(IPersistentValues& values);

    // Points := [point], no drag offset, and one plain point handle for it.
    void InitPoint1(int32_t color, const TPoint& point);
    // Appends the second point and a handle of the kind for it, linked to the first handle; that
    // handle becomes the current one.
    void InitPoint2(const TPoint& point, uint8_t handleKind);

    uint8_t Kind;
    int32_t Color = 0;  // 0x00BBGGRR
    std::vector<TPoint> Points;
    TAoHandleList Handles;
    TAoHandle* CurrentHandle = nullptr;
    TPoint DragOffset;

protected:
    virtual void WriteOwnValues(IPersistentValues& values) const;
    void ReadBase(IPersistentValues& values);
};

class TAo2Coord : public TAoBase {
public:
    using TAoBase::TAoBase;
    void LoadFromValues(IPersistentValues& values) override;

protected:
    void WriteOwnValues(IPersistentValues& values) const override;
    // The handle kind of the second point.
    virtual uint8_t SecondHandleKind() const = 0;
    virtual void ReadOwnValues(IPersistentValues& values) = 0;
};

class TAoLine : public TAo2Coord {
public:
    TAoLine() : TAo2Coord(AoKindLine) {}
    void SetArrows(bool begin, bool end);

    bool BeginArrow = false;
    bool EndArrow = false;

protected:
    void WriteOwnValues(IPersistentValues& values) const override;
    uint8_t SecondHandleKind() const override { return AoHandleLineEnd; }
    void ReadOwnValues(IPersistentValues& values) override;
};

// A polyline; only its first point is stored.
class TAoLineSequence : public TAoBase {
public:
    TAoLineSequence() : TAoBase(AoKindLineSequence) {}
};

// The text fields shared by the text object and the filled shapes.
struct TAoTextProps {
    std::string FontName;
    int32_t FontSize = 0;  // points
    int32_t FontStyles = 0;
    std::string Text;
    int32_t TextColor = 0;
};

class TAoText : public TAoBase, public TAoTextProps {
public:
    TAoText() : TAoBase(AoKindText) {}
    void LoadFromValues(IPersistentValues& values) override;
    void SetTextProps(const std::string& text, int32_t color, int32_t styles, int32_t size, const std::string& fontName);

protected:
    void WriteOwnValues(IPersistentValues& values) const override;
};

// A pin marking a point.
class TAoIndicator : public TAoBase {
public:
    TAoIndicator() : TAoBase(AoKindIndicator) {}
};

// Rectangle and ellipse: a fill and a text inside.
class TAoFilled : public TAo2Coord, public TAoTextProps {
public:
    using TAo2Coord::TAo2Coord;
    void SetFillProps(bool filled, int32_t fillColor, int32_t styles, int32_t size, const std::string& fontName,
                      int32_t textColor, const std::string& text, bool symmetric);

    int32_t FillColor = 0;
    bool Filled = false;
    bool Symmetric = false;  // kept and stored only

protected:
    void WriteOwnValues(IPersistentValues& values) const override;
    uint8_t SecondHandleKind() const override { return AoHandleCorner; }
    void ReadOwnValues(IPersistentValues& values) override;
};

class TAoRectangle : public TAoFilled {
public:
    TAoRectangle() : TAoFilled(AoKindRectangle) {}
};

class TAoEllipse : public TAoFilled {
public:
    TAoEllipse() : TAoFilled(AoKindEllipse) {}
};

// A new empty object of the kind, or none for a kind not in the table.
std::unique_ptr<TAoBase> CreateAnnotationObject(uint8_t kind);

// The value container of an image data object (not versioned): whenever values are attached,
// released or cleared it rebuilds its objects from the members that are nested lists, in order.
// A kind not in the table is reported ("Invalid Annotation Object type: <kind>") and skipped.
class TAnnotations : public TPersistentValuesClass {
public:
    explicit TAnnotations(bool versioned = false) : TPersistentValuesClass(versioned) {}
    static std::unique_ptr<TAnnotations> Create() { return CreateNew<TAnnotations>(false); }

    int32_t Count() const { return static_cast<int32_t>(objects_.size()); }
    // Raises EListError outside 0..Count-1.
    TAoBase& GetObject(int32_t index) const;
    // The members that are annotation records (nested lists).
    int32_t RecordCount() const;

    // A new object of the kind at the image point P, green, with the kind's defaults, written
    // into a new record at the end. Raises "TAnnotations.AddAnnotation: list count mismatch."
    // while records and objects differ in count (a record of an unknown kind) and "Invalid
    // annotation object kind" for another kind; both lists stay as they were then.
    TAoBase& AddAnnotation(uint8_t kind, const TPoint& P);
    // The objects from the last (topmost) to the first until hits is true for one. On a hit
    // mode 1 selects it (and clears Hot), mode 2 makes it Hot, mode 0 clears both; item is the
    // object hit. Without a hit Hot is cleared and Selected kept.
    bool HitTest(int32_t mode, TAoBase*& item, const std::function<bool(TAoBase&)>& hits);
    // The selected object and its record exchanged with the last ones (brought to the top).
    void BringSelectedToTop();
    // Writes the selected object into its record again (after it was moved).
    void StoreSelected();
    // Removes the selected object and its record; nothing stays selected or hot.
    void DeleteSelected();
    // True when something was selected or hot; both cleared.
    bool ClearSelection();

    TAoBase* Selected = nullptr;
    TAoBase* Hot = nullptr;

protected:
    void ValuesChanged() override;

private:
    // Index in Values() of the record of object index.
    int32_t RecordIndex(int32_t index) const;
    int32_t IndexOf(const TAoBase* object) const;

    std::vector<std::unique_ptr<TAoBase>> objects_;
};

}  // namespace orbenta::pv
