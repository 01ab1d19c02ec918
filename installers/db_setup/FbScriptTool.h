// Runs a script through the Firebird command-line tool (isql-fb) with the console runner.
//
// The script goes to a new file in the user's private temporary folder (0600), deleted after
// the run; the login goes to the tool's own environment (ISC_USER, ISC_PASSWORD), never to its
// command line, where every user of the computer could read it.
#pragma once

#include <string>

namespace orbenta {

struct TFbToolLogin {
    // "host/port" of a Firebird server; empty: the tool opens the file with its embedded engine.
    std::string Server;
    // The database file as the server (or, embedded, this computer) sees it.
    std::string Database;
    std::string User;
    std::string Password;
};

// Characters a user name or password cannot carry into a script (control characters, which
// the tool would read as line ends or stop at): the first one found, else 0.
char FbScriptUnsafeCharacter(const std::string& Text);

// A text as an SQL string literal and as a quoted identifier.
std::string FbSqlLiteral(const std::string& Text);
std::string FbSqlIdentifier(const std::string& Text);

// Runs Script on the database of Login with the tool Program (found in PATH when it is a bare
// name), stopping at the first failing statement. Without AutoCommit the whole script is one
// transaction, committed by a "COMMIT;" appended here; a failing statement rolls it back.
// Raises with what the tool printed when it does not end with exit code 0.
void RunFbToolScript(const std::string& Program, const TFbToolLogin& Login, const std::string& Script,
                     bool AutoCommit);

}  // namespace orbenta
