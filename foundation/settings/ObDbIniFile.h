// One entry of a settings group in the database, held as an ini file: the entry's value is the
// complete ini text.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/settings/HvxMemIniFile.h"
#include "foundation/settings/O3DbSettingsConnection.h"

namespace orbenta {

class TObDbIniFile : public THvxMemIniFile {
public:
    // Reads the entry through the source; a stored text that is not valid ini text raises the
    // parser's syntax error.
    TObDbIniFile(IntfPtr<IO3DbSettingsConnection> Source, std::string Name, int32_t Group, int32_t ScopeMask,
                 bool ReadOnly);

    // Stores the ini text when something changed and the file is not read-only. Nothing is
    // stored when the object goes without it: a caller commits its changes explicitly.
    void UpdateFile() override;

    const std::string& Name() const { return name_; }
    int32_t Group() const { return group_; }
    int32_t ScopeMask() const { return scopeMask_; }

private:
    IntfPtr<IO3DbSettingsConnection> source_;
    std::string name_;
    int32_t group_;
    int32_t scopeMask_;
    bool readOnly_;
};

}  // namespace orbenta
