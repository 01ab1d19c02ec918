// The schema version of a SQL Server database: where each layout keeps it, and, for a database
// that carries none, the version its structure shows. Used by the storage backend's version
// check and by the database installer. The catalogue is asked with parameters.
#pragma once

#include <string>

#include "storage/odbc/OdbcSession.h"

namespace orbenta {

class TOb3MsSqlUtils {
public:
    // Session must outlive the object.
    explicit TOb3MsSqlUtils(odbc::IOdbcSession& Session) : session_(Session) {}

    // What the catalogue (INFORMATION_SCHEMA.COLUMNS) of the current database says.
    bool TableExists(const std::string& Table) const;
    bool ColumnExists(const std::string& Table, const std::string& Column) const;
    bool ColumnHasDataType(const std::string& Table, const std::string& Column, const std::string& Type) const;

    // The version a database without version row has, from its tables and columns.
    std::string GuessDbVersion() const;
    // The version row's value in the layout the database has; empty when there is none. With
    // WriteBack, a missing version is taken from the structure and, where a Settings table
    // exists, written into its layout.
    std::string GetDbVersion(bool WriteBack);

private:
    odbc::IOdbcSession& session_;
};

}  // namespace orbenta
