// What the FreeTDS driver will make of an encrypted connection, from its own configuration files.
// Its ODBC connection string takes no certificate keys: whether it checks the server's
// certificate is decided only by "ca file" (and "check certificate hostname") in freetds.conf.
#pragma once

#include <string>
#include <vector>

namespace orbenta {

// The files the driver reads, in its order: the file FREETDSCONF names, $FREETDS/etc/freetds.conf,
// ~/.freetds.conf and /etc/freetds/freetds.conf (missing ones are passed over).
std::vector<std::string> FreeTdsConfigFiles(const std::string& FreeTdsConf, const std::string& FreeTdsFolder,
                                            const std::string& HomeFolder);
// The same for this process's environment.
std::vector<std::string> FreeTdsConfigFiles();

// Whether the driver checks the certificate of Host's server against certificate authorities and
// its name, reading Files as it does: each readable file's section [global], then the section
// named after Host, which ends the search when the file has it; a later value of a key replaces an
// earlier one. Names of sections and keys are compared without regard to case or repeated blanks.
bool FreeTdsChecksCertificates(const std::vector<std::string>& Files, const std::string& Host);

}  // namespace orbenta
