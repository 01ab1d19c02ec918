// SQL Server scripts are sent batch by batch: a line that holds only "GO" (any case, blanks
// around it, a "--" comment after it) ends a batch, as the server's own script tools read it. A
// "GO" inside a string, a quoted name or a comment is text of the batch.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "storage/odbc/OdbcSession.h"

namespace orbenta {

// The batches of Script in order, each without its separator line; batches of blanks and line
// ends only are left out. Line ends inside a batch become "\n" (carriage returns before them
// are dropped).
std::vector<std::string> SplitSqlBatches(std::string_view Script);

// Sends the batches of Script in order and stops at the first that fails (its error raised).
// With AutoCommit on every batch commits itself; off, the whole script is committed at its end
// and rolled back when a batch fails. The session is left with auto-commit on.
void RunMsSqlScript(odbc::IOdbcSession& Session, std::string_view Script, bool AutoCommit);

}  // namespace orbenta
