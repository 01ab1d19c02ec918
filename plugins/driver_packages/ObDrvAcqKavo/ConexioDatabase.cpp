/*
 * Builds a connection from the driver's settings and runs three statements over it: list the
 * temporary patient's images, fetch the stored file of one, delete one. The listing yields the IDs
 * that the other two take, so it comes first. A failed connection is raised again with the
 * database and server named in front of the driver's text, while errors of later statements reach
 * the caller as they are.
 */
#include "plugins/driver_packages/ObDrvAcqKavo/ConexioDatabase.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "plugins/driver_packages/ObDrvAcqKavo/KavoConexioSettings.h"

namespace orbenta::ObDrvAcqKavo {

namespace {

// The server's text of a date and time, with or without its fraction of a second.
TDateTime ServerDateTime(const std::string& Text)
{
    // The text is cut at the first dot: "2026-12-30 10:01:00.123" is parsed as "2026-12-30
    // 10:01:00". Without a dot, find gives npos and substr keeps the whole text.
    TDateTime value = 0;
    return TryStrToDateTime(Text.substr(0, Text.find('.')), value) ? value : 0;
}

}  // namespace

std::vector<TConexioImageInfo> TConexioOdbcDatabase::TempPatientImages(const std::string& TempPatientId)
{
    // Rows of equal Created are ordered by ID, so that repeated calls list them alike.
    const odbc::TOdbcRows rows = session_->Query(
        "SELECT d.ID, d.Created FROM Datas d JOIN PatientExternalIDs p ON p.PatientID = d.PatientID "
        "WHERE p.ExternalApp = ? AND p.ExternalID = ? AND d.Type LIKE 'image%' ORDER BY d.Created, d.ID",
        {odbc::TOdbcParam(ConexioExternalApp), odbc::TOdbcParam(TempPatientId, odbc::TOdbcParamType::Unicode)});
    const int id = rows.ColumnIndex("ID");
    const int created = rows.ColumnIndex("Created");
    std::vector<TConexioImageInfo> images;
    for (size_t row = 0; row < rows.Rows.size(); ++row)
        images.push_back({ServerDateTime(rows.Text(row, created)), rows.Text(row, id), true});
    return images;
}

std::optional<TConexioImageFile> TConexioOdbcDatabase::ImageFile(const std::string& DataId)
{
    const odbc::TOdbcRows rows =
        session_->Query("SELECT ContentType, FileStreamData FROM FileLinks WHERE DataID = ?", {odbc::TOdbcParam(DataId)});
    if (rows.Rows.empty()) return std::nullopt;
    // Should the image have several links, the first row returned is taken.
    return TConexioImageFile{rows.Text(0, rows.ColumnIndex("ContentType")), rows.Text(0, rows.ColumnIndex("FileStreamData"))};
}

void TConexioOdbcDatabase::DeleteImage(const std::string& DataId)
{
    session_->Execute("DELETE FROM Datas WHERE ID = ?", {odbc::TOdbcParam(DataId)});
}

odbc::TOdbcConnectParams ConexioConnectParams(const TKavoConexioVideoSettings& Settings)
{
    return odbc::SqlServerConnectParams(Settings.GetDbServer(), Settings.GetDatabase(),
                                        Settings.GetDbUseWinAuthentication(), Settings.GetDbUsername(),
                                        Settings.GetDbPassword());
}

std::unique_ptr<IConexioDatabase> ConnectConexioDatabase(const TKavoConexioVideoSettings& Settings)
{
    // Built outside the try, because the handler needs its database and server for the message.
    const odbc::TOdbcConnectParams params = ConexioConnectParams(Settings);
    try {
        return std::make_unique<TConexioOdbcDatabase>(std::make_unique<odbc::TOdbcConnection>(params));
    } catch (const std::exception& e) {
        throw Exception(Format("Could not connect to Conexio database (%s on server %s)", params.Database, params.Server) +
                        "\r\n\r\n" + e.what());
    }
}

}  // namespace orbenta::ObDrvAcqKavo
