#include "links/vdds/VddsLink.h"

#include <exception>

#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"

namespace orbenta {

TVddsLinkImpl::TVddsLinkImpl(THvxLangImpl& LangManager) : langManager_(LangManager)
{
    controller_.SetActive(true);
}

void TVddsLinkImpl::ScanPvsModules()
{
    modules_.clear();
    try {
        TStringList programs;
        controller_.ReadSectionValues("PVS", programs);
        for (int i = 0; i < programs.Count(); ++i) {
            TPvsRegisterInfo info;
            if (controller_.ReadRegisterInfo(programs[i], info) && info.DirectImageImport)
                modules_.push_back({info.WantThumbnails, info.MmoInfImport});
        }
    } catch (const std::exception& e) {
        LogLink(std::string("Error scanning Vdds Pvs import modules: ") + e.what(), 1);
    }
}

}  // namespace orbenta
