// The schema version of a SQL Server database: where each layout keeps it, and, for a database
// that carries none, the version its structure shows.
#pragma once

#include <string>

#include "storage/odbc/OdbcSession.h"

namespace orbenta {

// What the catalogue (INFORMATION_SCHEMA.COLUMNS) says of tables and columns.
class IMsSqlCatalogue {
public:
    virtual ~IMsSqlCatalogue() = default;
    virtual bool HasTable(const std::string& Table) const = 0;
    virtual bool HasColumn(const std::string& Table, const std::string& Column) const = 0;
    virtual bool HasColumnOfType(const std::string& Table, const std::string& Column, const std::string& Type) const = 0;
};

// The catalogue of the session's current database, asked with parameters.
class TMsSqlSessionCatalogue final : public IMsSqlCatalogue {
public:
    explicit TMsSqlSessionCatalogue(odbc::IOdbcSession& Session) : session_(Session) {}
    bool HasTable(const std::string& Table) const override;
    bool HasColumn(const std::string& Table, const std::string& Column) const override;
    bool HasColumnOfType(const std::string& Table, const std::string& Column, const std::string& Type) const override;

private:
    odbc::IOdbcSession& session_;
};

// The version a database without version row has, from its tables and columns.
std::string MsSqlVersionFromStructure(const IMsSqlCatalogue& Catalogue);

class TOb3MsSqlUtils {
public:
    explicit TOb3MsSqlUtils(odbc::IOdbcSession& Session) : session_(Session), catalogue_(Session) {}

    // The version row's value in the layout the database has; empty when there is none. With
    // Stamp, a missing version is taken from the structure and, where a Settings table exists,
    // written into its layout.
    std::string ReadVersion(bool Stamp);

private:
    odbc::IOdbcSession& session_;
    TMsSqlSessionCatalogue catalogue_;
};

}  // namespace orbenta
