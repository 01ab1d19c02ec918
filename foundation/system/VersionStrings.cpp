/*
 * Builds the version texts from one input object, the longer ones out of the shorter: the version
 * text extends the title, and the version code extends the text with flags, which extends the
 * three-part number. Nothing is stored, so a change to the input shows in the next call.
 */
#include "foundation/system/VersionStrings.h"

#include "platform/rtl/Format.h"

namespace orbenta {

TObVersionStrings::TObVersionStrings(TObVersionInput* Input, bool OwnsInput) : input_(Input), ownsInput_(OwnsInput) {}

TObVersionStrings::~TObVersionStrings()
{
    // An input that is not owned may already be gone here, so it is not touched.
    if (ownsInput_) delete input_;
}

std::string TObVersionStrings::GetProductName() const
{
    if (!input_ || input_->NoProductName) return {};
    return "Orbenta";
}

std::string TObVersionStrings::GetVersionTitle() const
{
    if (!input_) return {};
    return Format("%s V%d.%d", GetProductName(), input_->Major, input_->Minor);
}

std::string TObVersionStrings::GetVersionText() const
{
    if (!input_) return {};
    // The blank belongs to the mark, so without the flag the title gets no trailing blank.
    const std::string edition = input_->EditionFlag ? std::string(" ") + EditionMarkLong : std::string();
    return Format("%s%s%s%s", GetVersionTitle(), edition, "", "");
}

std::string TObVersionStrings::GetVersionBuildText() const
{
    if (!input_) return {};
    return Format("%s build %s%s", input_->VersionLabel, GetVersion4(), input_->Beta ? "-Beta" : "");
}

std::string TObVersionStrings::GetVersion3() const
{
    if (!input_) return {};
    return Format("%d.%d.%d", input_->Major, input_->Minor, input_->Release);
}

std::string TObVersionStrings::GetVersion4() const
{
    if (!input_) return {};
    return Format("%d.%d.%d.%d", input_->Major, input_->Minor, input_->Release, input_->Build);
}

std::string TObVersionStrings::GetVersionWithFlags() const
{
    if (!input_) return {};
    const std::string flags = input_->EditionFlag ? EditionMarkShort : "";
    return flags.empty() ? GetVersion3() : GetVersion3() + "-" + flags;
}

std::string TObVersionStrings::GetVersionCode() const
{
    if (!input_) return {};
    // With both flags set, release 7.2.0 gives "7.2.0-P-Beta".
    return GetVersionWithFlags() + (input_->Beta ? "-Beta" : "");
}

std::string TObVersionStrings::GetEditionName() const
{
    // Given as it is in the input, whether or not EditionFlag is set.
    return input_ ? input_->EditionText : std::string();
}

}  // namespace orbenta
