// Image views of a patient: the view record (how the image area was laid out and which images it
// showed), a named saved view and the patient's list of saved views.
//
// The interfaces here do no reference counting: the patient record owns the objects, and an
// interface taken from them must not outlive it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/base/HvxClasses.h"

namespace orbenta {

inline constexpr int ImgViewPaneCount = 16;
inline constexpr size_t ImgViewIdLength = 20;  // the stored slot of an image id holds 20 characters

// One view of the image area; copied as a whole.
struct TImgViewRecord {
    uint8_t SplitType = 0;       // layout of the image area; 0 never set
    int32_t SelectedIndex = 0;   // selected pane, -1 none
    std::array<std::string, ImgViewPaneCount> ImageIds;  // per pane; empty = empty pane
    friend bool operator==(const TImgViewRecord&, const TImgViewRecord&) = default;
};

struct ISavedImgView : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{7B97ACC3-AFC2-4DD0-87BC-FE68A5A0A9A0}");
    // The object's own view record; the caller may change it in place.
    virtual TImgViewRecord* GetViewData() = 0;
    // The name, or null for a view without one.
    virtual const char* GetName() = 0;
    virtual void SetViewData(const TImgViewRecord& View) = 0;
    virtual void SetName(const char* Name) = 0;
};

struct ISavedImgViews : public virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{FF2C3EA7-DC63-4DD3-A4D5-6DCB609D14A7}");
    // Appends a new, empty saved view.
    virtual ISavedImgView* Add() = 0;
    virtual void Clear() = 0;
    virtual int32_t Count() const = 0;
    // Raises EListError for an index outside 0..Count-1.
    virtual ISavedImgView* GetView(int32_t Index) = 0;
};

// A named view; a new one has an empty name and a view record of zeros.
class TSavedImgView : public TUnknownObject, public ISavedImgView {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<ISavedImgView>(this, iid, obj);
    }
    TImgViewRecord* GetViewData() override { return &View; }
    const char* GetName() override { return Name.c_str(); }
    void SetViewData(const TImgViewRecord& Value) override { View = Value; }
    void SetName(const char* Value) override { Name = Value ? Value : ""; }

    std::string Name;
    TImgViewRecord View;
};

// The saved views in the order they were added; owns them.
class TSavedImgViews : public TUnknownObject, public ISavedImgViews {
public:
    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<ISavedImgViews>(this, iid, obj);
    }
    ISavedImgView* Add() override;
    void Clear() override { views_.clear(); }
    int32_t Count() const override { return static_cast<int32_t>(views_.size()); }
    ISavedImgView* GetView(int32_t Index) override { return &Item(Index); }

    // Raises EListError for an index outside 0..Count-1.
    TSavedImgView& Item(int32_t Index) const;
    // Removes the view at Index; raises EListError for an index outside 0..Count-1.
    void Delete(int32_t Index);
    // The first view whose name, lower-cased, equals Name lower-cased and trimmed; -1 when none.
    // The stored names are compared as they are.
    int32_t IndexOfName(const std::string& Name) const;

private:
    std::vector<std::unique_ptr<TSavedImgView>> views_;
};

}  // namespace orbenta
