/*
 * Scans SQL text byte by byte in two ways: MapNamedParams turns ":Name" markers into "?" and
 * collects the names, and SplitScript cuts a script into statements. Both ask SkippableLength
 * first at each position they visit, so markers and terminators are recognised only outside quoted
 * text and comments. SplitScript strips the comments from a piece before testing it for emptiness
 * or for SET TERM, while MapNamedParams copies comments into its result unchanged.
 */
#include "storage/firebird/client/FbSqlText.h"

#include <cctype>

#include "platform/rtl/Exceptions.h"

namespace orbenta::fb {

namespace {

// The cast is needed because the ctype functions are undefined for negative values, which bytes
// above 127 give where char is signed.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// Length of the literal, quoted identifier or comment starting at pos, 0 when none starts there.
// Raises when it is not closed.
size_t SkippableLength(std::string_view s, size_t pos) {
    // The caller must pass pos below s.size(), as the character is read unchecked.
    const char c = s[pos];
    if (c == '\'' || c == '"') {
        // A doubled quote inside stays part of it.
        size_t i = pos + 1;
        for (;;) {
            i = s.find(c, i);
            if (i == std::string_view::npos) throw EConvertError("Unterminated quoted text in SQL");
            // For 'it''s' the search stops at index 3, sees the pair, resumes at 5 and finds the
            // closing quote at 6, so the length is 7.
            if (i + 1 < s.size() && s[i + 1] == c) {
                i += 2;
                continue;
            }
            return i + 1 - pos;
        }
    }
    if (c == '-' && pos + 1 < s.size() && s[pos + 1] == '-') {
        const size_t end = s.find('\n', pos);
        // The newline belongs to the comment; a comment on the last line ends with the text and is
        // no error.
        return (end == std::string_view::npos ? s.size() : end + 1) - pos;
    }
    if (c == '/' && pos + 1 < s.size() && s[pos + 1] == '*') {
        const size_t end = s.find("*/", pos + 2);
        if (end == std::string_view::npos) throw EConvertError("Unterminated comment in SQL");
        return end + 2 - pos;
    }
    return 0;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string UpperSql(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Drops comments (a statement made only of comments is blank).
std::string WithoutComments(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        const size_t skip = SkippableLength(s, i);
        if (skip > 0 && s[i] != '\'' && s[i] != '"') {
            // One space stands in for the comment, so words separated only by a comment do not run
            // together.
            out += ' ';
        } else if (skip > 0) {
            out.append(s.substr(i, skip));
        } else {
            out += s[i];
            ++i;
            continue;
        }
        i += skip;
    }
    return out;
}

// "SET TERM x y" (any case and spacing): the new terminator x, or empty when the statement is
// no such line.
std::string SetTermTarget(std::string_view statement) {
    // A successful call also consumes the word from statement, so SET must be tested before TERM.
    // A bare "SET TERM" fails the second test, since nothing follows TERM, and stays an ordinary
    // statement.
    auto keyword = [&](std::string_view word) {
        if (statement.size() <= word.size() || UpperSql(statement.substr(0, word.size())) != word ||
            !std::isspace(static_cast<unsigned char>(statement[word.size()])))
            return false;
        statement = Trim(statement.substr(word.size()));
        return true;
    };
    if (!keyword("SET") || !keyword("TERM")) return {};
    size_t end = 0;
    while (end < statement.size() && !std::isspace(static_cast<unsigned char>(statement[end]))) ++end;
    return std::string(statement.substr(0, end));
}

}  // namespace

TSqlWithParams MapNamedParams(std::string_view sql) {
    TSqlWithParams result;
    result.Sql.reserve(sql.size());
    for (size_t i = 0; i < sql.size();) {
        if (const size_t skip = SkippableLength(sql, i); skip > 0) {
            result.Sql.append(sql.substr(i, skip));
            i += skip;
        } else if (sql[i] == ':' && i + 1 < sql.size() && IsNameStart(sql[i + 1])) {
            // For "a=:id or b=:ID" the result is "a=? or b=?" with the names ID and ID. A colon
            // not followed by a letter or underscore is copied as it is.
            size_t end = i + 1;
            while (end < sql.size() && IsNameChar(sql[end])) ++end;
            result.Names.push_back(UpperSql(sql.substr(i + 1, end - i - 1)));
            result.Sql += '?';
            i = end;
        } else {
            result.Sql += sql[i++];
        }
    }
    return result;
}

std::vector<std::string> SplitScript(std::string_view script) {
    std::vector<std::string> statements;
    std::string terminator = ";";
    size_t start = 0;
    auto finish = [&](size_t end) {
        // This string must outlive statement, which is only a view into it.
        const std::string text = WithoutComments(script.substr(start, end - start));
        const std::string_view statement = Trim(text);
        if (statement.empty()) return;
        if (const std::string term = SetTermTarget(statement); !term.empty()) {
            terminator = term;
            return;
        }
        // Keep the statement's own text (with its comments) apart from leading ones.
        statements.emplace_back(statement);
    };
    for (size_t i = 0; i < script.size();) {
        if (const size_t skip = SkippableLength(script, i); skip > 0) {
            i += skip;
        } else if (script.compare(i, terminator.size(), terminator) == 0) {
            finish(i);
            i += terminator.size();
            start = i;
        } else {
            ++i;
        }
    }
    // Text after the last terminator counts as a statement too: "a; b" gives "a" and "b".
    finish(script.size());
    return statements;
}

}  // namespace orbenta::fb
