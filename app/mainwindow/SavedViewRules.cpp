/*
 * Saves and deletes a patient's named compare views, changing the list and LastViewIx together so
 * that the index does not run past the end. Both functions find the view by name first and work on
 * its index.
 */
#include "app/mainwindow/SavedViewRules.h"

#include "platform/rtl/SysUtils.h"

namespace orbenta {

TSavedViewSave SaveViewAs(TPatientData& Patient, const std::string& Name, const TImgViewRecord& Layout)
{
    TSavedViewSave result;
    const std::string name = Trim(Name);
    if (name.empty()) return result;
    result.Index = Patient.SavedViews.IndexOfName(name);
    if (result.Index < 0) {
        ISavedImgView* view = Patient.SavedViews.Add();
        view->SetName(name.c_str());
        view->SetViewData(Layout);
        result.Index = Patient.SavedViews.Count() - 1;
        Patient.LastViewIx = result.Index;
        result.Added = true;
        result.Changed = true;
        return result;
    }
    TSavedImgView& view = Patient.SavedViews.Item(result.Index);
    // Compared before the layout is overwritten; afterwards the two would be equal. LastViewIx is
    // not touched when an existing view is replaced.
    result.Changed = !(view.View == Layout);
    view.View = Layout;
    return result;
}

int32_t DeleteSavedView(TPatientData& Patient, const std::string& Name)
{
    const int32_t index = Patient.SavedViews.IndexOfName(Name);
    if (index < 0) return -1;
    Patient.SavedViews.Delete(index);
    // A view before the current one goes: the current one keeps its view.
    if (index < Patient.LastViewIx) --Patient.LastViewIx;
    // Covers a deleted current view at the end: with four views and index 3, three are left and
    // the index becomes 2. Deleting the sole view turns 0 into -1.
    if (Patient.LastViewIx >= Patient.SavedViews.Count()) Patient.LastViewIx = Patient.SavedViews.Count() - 1;
    return index;
}

}  // namespace orbenta
