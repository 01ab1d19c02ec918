#include "installers/db_setup/MsSqlScriptBatches.h"

#include <cctype>
#include <exception>

namespace orbenta {

namespace {

// Where the scanner stands at the start of a line.
struct TSqlScanState {
    char Quote = 0;        // inside '...', "..." or [...] (']' closes '[')
    int BlockComments = 0;  // depth of /* */, which nest
};

bool IsSqlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// A line that is only "GO", blanks and a "--" comment.
bool IsSqlBatchSeparator(std::string_view Line)
{
    size_t i = 0;
    while (i < Line.size() && IsSqlBlank(Line[i])) ++i;
    if (Line.size() - i < 2 || std::toupper(static_cast<unsigned char>(Line[i])) != 'G' ||
        std::toupper(static_cast<unsigned char>(Line[i + 1])) != 'O')
        return false;
    i += 2;
    while (i < Line.size() && IsSqlBlank(Line[i])) ++i;
    return i == Line.size() || Line.substr(i, 2) == "--";
}

// Moves State over Line.
void ScanSqlLine(std::string_view Line, TSqlScanState& State)
{
    for (size_t i = 0; i < Line.size(); ++i) {
        const char c = Line[i];
        const char next = i + 1 < Line.size() ? Line[i + 1] : '\0';
        if (State.BlockComments > 0) {
            if (c == '*' && next == '/') {
                --State.BlockComments;
                ++i;
            } else if (c == '/' && next == '*') {
                ++State.BlockComments;
                ++i;
            }
        } else if (State.Quote != 0) {
            const char close = State.Quote == '[' ? ']' : State.Quote;
            if (c == close) {
                // A doubled closing character stands for itself.
                if (next == close)
                    ++i;
                else
                    State.Quote = 0;
            }
        } else if (c == '-' && next == '-') {
            return;
        } else if (c == '/' && next == '*') {
            ++State.BlockComments;
            ++i;
        } else if (c == '\'' || c == '"' || c == '[') {
            State.Quote = c;
        }
    }
}

bool IsBlankSqlBatch(const std::string& Batch)
{
    for (const char c : Batch)
        if (!IsSqlBlank(c) && c != '\n') return false;
    return true;
}

}  // namespace

std::vector<std::string> SplitSqlBatches(std::string_view Script)
{
    std::vector<std::string> batches;
    std::string batch;
    TSqlScanState state;
    auto finish = [&] {
        // Blank lines before the separator or the end belong to no statement.
        while (!batch.empty() && (batch.back() == '\n' || IsSqlBlank(batch.back()))) batch.pop_back();
        if (!IsBlankSqlBatch(batch)) batches.push_back(batch);
        batch.clear();
    };
    size_t start = 0;
    while (start <= Script.size()) {
        size_t end = Script.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = Script.size();
        std::string_view line = Script.substr(start, end - start);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (state.Quote == 0 && state.BlockComments == 0 && IsSqlBatchSeparator(line)) {
            finish();
        } else {
            if (!batch.empty()) batch += '\n';
            batch += line;
            ScanSqlLine(line, state);
        }
        if (last) break;
        start = end + 1;
    }
    finish();
    return batches;
}

void RunMsSqlScript(odbc::IOdbcSession& Session, std::string_view Script, bool AutoCommit)
{
    const std::vector<std::string> batches = SplitSqlBatches(Script);
    if (AutoCommit) {
        for (const std::string& batch : batches) Session.Execute(batch);
        return;
    }
    Session.SetAutoCommit(false);
    try {
        for (const std::string& batch : batches) Session.Execute(batch);
        Session.Commit();
    } catch (...) {
        try {
            Session.Rollback();
        } catch (const std::exception&) {
            // The batch's own error is the one to report.
        }
        Session.SetAutoCommit(true);
        throw;
    }
    Session.SetAutoCommit(true);
}

}  // namespace orbenta
