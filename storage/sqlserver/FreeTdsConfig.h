// What the FreeTDS driver will make of an encrypted connection, from its own configuration files.
// Its ODBC connection string takes no certificate keys: whether it checks the server's
// certificate is decided only by "ca file" (and "check certificate hostname") in freetds.conf.
#pragma once

#include <string>
#include <vector>

namespace orbenta {

// The connection string pairs every SQL Server connection of the program starts with: its texts
// are UTF-8, which FreeTDS converts to and from the server's forms, and a fixed protocol version
// (7.3: SQL Server 2008 and every later one), because with "tds version = auto" the driver keeps
// waiting for a server that accepts and never answers, whatever the login time-out.
inline constexpr const char* kFreeTdsConnectionBase = "ClientCharset=UTF-8;TDS_Version=7.3;";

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
