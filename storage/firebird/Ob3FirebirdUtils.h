// Helpers every Firebird storage operation shares: the schema version record.
#pragma once

#include <string>
#include <string_view>

#include "storage/firebird/client/FbDatabase.h"

namespace orbenta {

class TOb3FirebirdUtils {
public:
    explicit TOb3FirebirdUtils(fb::TFbDatabase& component) : component_(component) {}

    // The version a database without version record is given.
    static constexpr std::string_view DefaultVersion = "1.0";

    // The version record ("CurrentVersion", no group, no scope), read in the caller's
    // transaction; empty when there is none. With create set, an empty version becomes
    // DefaultVersion and is written back.
    void ReadVersion(bool create, std::string& version);

private:
    fb::TFbDatabase& component_;
};

}  // namespace orbenta
