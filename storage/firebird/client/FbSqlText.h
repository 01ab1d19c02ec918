// Scanning of Firebird SQL text: script statements and named parameters. String literals,
// quoted identifiers and comments are passed over, so a ":" or ";" inside them means nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orbenta::fb {

// A statement with its ":Name" parameters replaced by "?", and the names in the order of the
// markers. A name may stand several times; names compare case-insensitively (upper-cased here).
struct TSqlWithParams {
    std::string Sql;
    std::vector<std::string> Names;
};
TSqlWithParams MapNamedParams(std::string_view sql);

// The statements of a script as isql reads them: each ends with the current terminator (";"
// unless "SET TERM x y" chose another), comments and blank statements are dropped, the
// "SET TERM" lines themselves are consumed. Statements come back without their terminator and
// trimmed. A script that ends inside a literal or comment raises EConvertError.
std::vector<std::string> SplitScript(std::string_view script);

}  // namespace orbenta::fb
