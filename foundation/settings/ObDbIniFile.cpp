/*
 * Loads one database setting into an in-memory ini on construction and writes the whole text back
 * under the same name, group and mask when UpdateFile is called.
 */
#include "foundation/settings/ObDbIniFile.h"

namespace orbenta {

TObDbIniFile::TObDbIniFile(IntfPtr<IO3DbSettingsConnection> Source, std::string Name, int32_t Group,
                           int32_t ScopeMask, bool ReadOnly)
    : source_(std::move(Source)), name_(std::move(Name)), group_(Group), scopeMask_(ScopeMask), readOnly_(ReadOnly)
{
    std::string text;
    // When no entry is found the ini simply starts empty.
    if (source_->GetSetting(name_, group_, text, scopeMask_)) SetText(text);
}

void TObDbIniFile::UpdateFile()
{
    if (!Modified() || readOnly_) return;
    source_->SetSetting(name_, group_, GetText(), scopeMask_);
    // Reset only after the store has returned: if SetSetting throws, the changes still count as
    // modified and a later call tries again.
    SetModified(false);
}

}  // namespace orbenta
