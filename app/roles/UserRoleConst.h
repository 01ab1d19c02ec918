// The user roles under which a workstation runs. A higher value is the more privileged role
// wherever roles are compared; bit n of a function's role mask stands for the role with value n.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

enum TRoleID : uint8_t { riNone = 0, riAnonymous = 1, riBasic = 2, riPower = 3, riAdmin = 4 };

inline constexpr int RoleCount = 5;

// Where a link command came from: the local per-user channels are trusted; anything another user
// could have written (a file in a shared folder) is not.
enum class TLinkTrust { Untrusted, Trusted };

// The enumeration name ("riPower"), as the log shows a role.
std::string RoleIdName(TRoleID Role);

constexpr uint16_t RoleBit(TRoleID Role) { return static_cast<uint16_t>(1u << Role); }

// The error codes of the role manager; messages begin with FormatErrorCode of the code.
inline constexpr int32_t RoleErrorInvalidPassword = 6000;
inline constexpr int32_t RoleErrorNotAllowed = 6001;
inline constexpr int32_t RoleErrorEmptyRoleName = 7000;
inline constexpr int32_t RoleErrorFuncNotFound = 7001;
inline constexpr int32_t RoleErrorEmptyConfig = 7003;
inline constexpr int32_t RoleErrorDuplicateExtRoleID = 7004;
inline constexpr int32_t RoleErrorTestArguments = 7005;
inline constexpr int32_t RoleErrorDefaultRoleCount = 7006;
inline constexpr int32_t RoleErrorUnknownExtRoleID = 7007;
inline constexpr int32_t RoleErrorBlankExtRoleID = 7008;
inline constexpr int32_t RoleErrorVersionTooNew = 7009;

}  // namespace orbenta
