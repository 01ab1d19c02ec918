// The numbered program functions that user roles allow or refuse, with their default roles. The
// parts of the program that own a command check its number before they act.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/roles/UserRoleConst.h"

namespace orbenta {

class TFuncSettingsBase;
struct TFunctionEnabled;

// Makes the settings object of a function that has one (image deletion's days).
using TFuncSettingsFactory = std::unique_ptr<TFuncSettingsBase> (*)();

struct TRoleFunction {
    int32_t FuncID = 0;
    std::string Name;
    // The roles allowed by default (bits as in TFunctionEnabled); always with the administrator.
    uint8_t DefaultRoles = 0;
    TFuncSettingsFactory SettingsClass = nullptr;
    // Point into the configuration in force (TRoleConfiguration::LinkFunctions).
    TFunctionEnabled* Enabled = nullptr;
    TFuncSettingsBase* Settings = nullptr;
};

// The built-in functions, sorted by FuncID.
class TRoleFunctionList {
public:
    TRoleFunctionList();

    const std::vector<TRoleFunction>& Items() const { return items_; }
    std::vector<TRoleFunction>& Items() { return items_; }
    // None when the number is unknown.
    TRoleFunction* Find(int32_t FuncID);
    // Raises error 7001 (" FunctionList: FuncID %0.4d not found") when the number is unknown.
    TRoleFunction& Get(int32_t FuncID);

private:
    std::vector<TRoleFunction> items_;
};

}  // namespace orbenta
