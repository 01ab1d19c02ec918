// Encrypting a transport package for one recipient with the workstation's GnuPG. gpg is started
// from its installed path with an argument vector (never through a shell, never a program chosen
// by the environment), waited for with a time limit and judged by its exit status and output
// file; it uses the user's own keyring, which must hold the recipient's public key.
#pragma once

#include <chrono>
#include <string>

namespace orbenta {

inline constexpr const char* GpgProgramPath = "/usr/bin/gpg";
inline constexpr std::chrono::seconds PgpTimeLimit{120};

// PlainFile encrypted for UserId into a new file of the sends' mail folder (MailFilesFolder, "OB",
// random characters, ".obp"); its name, or empty on failure after an error box: "PGP is not installed
// properly." without gpg, "Error ocurred while executing PGP." when gpg failed, ran past the
// time limit (it is then stopped) or left no output.
std::string PgpEncryptFile(const std::string& PlainFile, const std::string& UserId,
                           const std::string& GpgProgram = GpgProgramPath,
                           std::chrono::milliseconds TimeLimit = PgpTimeLimit);

}  // namespace orbenta
