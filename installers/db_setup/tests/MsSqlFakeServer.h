// A SQL Server as the installer's SQL Server code sees it, for tests: the catalogue of one
// database (table, column and data type), its version row, the server's database list and
// edition, answered over a recording ODBC session that keeps every call. The upgrade scripts'
// writes of the version row move the version, so that a test follows a chain of steps.
#pragma once

#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "storage/odbc/testing/RecordingOdbcSession.h"

namespace orbenta::dbsetuptest {

class TFakeMsSqlServer {
public:
    TFakeMsSqlServer()
    {
        Session.Answer = [this](const odbc::TRecordedOdbcCall& Call) { return AnswerOf(Call); };
    }
    TFakeMsSqlServer(const TFakeMsSqlServer&) = delete;
    TFakeMsSqlServer& operator=(const TFakeMsSqlServer&) = delete;

    // "Table.Column:type" entries of the current database.
    std::set<std::string> Columns;
    std::optional<std::string> Version;  // the version row's value; none: no row
    std::set<std::string> Databases;
    std::string Edition = "Standard Edition (64-bit)";
    // Called with the new version when a batch writes the version row.
    std::function<void(const std::string&)> OnVersion;
    odbc::TRecordingOdbcSession Session;

    // A session for code that owns the one it opens; the calls go to Session.
    std::unique_ptr<odbc::IOdbcSession> Open()
    {
        ++Opened;
        return std::make_unique<odbc::TForwardingOdbcSession>(Session);
    }
    int Opened = 0;

private:
    bool Has(const std::string& Table, const std::optional<std::string>& Column, const std::optional<std::string>& Type) const
    {
        for (const std::string& entry : Columns) {
            const size_t point = entry.find('.');
            const size_t colon = entry.find(':');
            if (entry.substr(0, point) != Table) continue;
            if (Column && entry.substr(point + 1, colon - point - 1) != *Column) continue;
            if (Type && entry.substr(colon + 1) != *Type) continue;
            return true;
        }
        return false;
    }

    static odbc::TOdbcRows One(const std::string& Column, const odbc::TOdbcValue& Value) { return {{Column}, {{Value}}}; }

    odbc::TOdbcRows AnswerOf(const odbc::TRecordedOdbcCall& Call)
    {
        const std::string& sql = Call.Sql;
        const auto param = [&](size_t i) -> std::optional<std::string> {
            return i < Call.Params.size() ? Call.Params[i] : std::nullopt;
        };
        if (sql.find("INFORMATION_SCHEMA.COLUMNS") != std::string::npos)
            return One("n", Has(param(0).value_or(""), param(1), param(2)) ? "1" : "0");
        if (sql.rfind("SELECT Value FROM Settings WHERE Name = 'CurrentVersion'", 0) == 0)
            return Version ? One("Value", Version) : odbc::TOdbcRows{{"Value"}, {}};
        if (sql.find("master.sys.databases WHERE LOWER(name)") != std::string::npos) {
            odbc::TOdbcRows rows{{"name"}, {}};
            for (const std::string& name : Databases)
                if (Lower(name) == Lower(param(0).value_or(""))) rows.Rows.push_back({name});
            return rows;
        }
        if (sql.find("SERVERPROPERTY") != std::string::npos) return One("edition", Edition);
        // A write of the version row: the value it writes.
        std::smatch match;
        if (sql.find("CurrentVersion") != std::string::npos && sql.find("SELECT Value") == std::string::npos) {
            std::optional<std::string> written;
            if (std::regex_search(sql, match, std::regex("Value = '([0-9]+\\.[0-9]+)'|VALUES \\([^)]*'([0-9]+\\.[0-9]+)'\\)")))
                written = match[1].matched ? match[1].str() : match[2].str();
            else if (!Call.Params.empty())
                written = Call.Params.front();
            if (written) {
                Version = written;
                if (OnVersion) OnVersion(*written);
            }
        }
        return {};
    }

    static std::string Lower(std::string Text)
    {
        for (char& c : Text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return Text;
    }
};

}  // namespace orbenta::dbsetuptest
