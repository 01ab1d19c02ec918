// Conexio's SQL Server database as the temporary-patient transfer reads it: the image rows of the
// workstation's temporary patient, the stored file of one image, and the removal of an imported
// image. Every value reaches the server as a statement parameter.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "storage/odbc/OdbcConnection.h"

namespace orbenta::ObDrvAcqKavo {

class TKavoConexioVideoSettings;

// The practice program's name in Conexio's external ids (and in the VDDS files).
inline constexpr const char* ConexioExternalApp = "Orbenta_PVS";

// One image row found in Conexio's database.
struct TConexioImageInfo {
    TDateTime Created = 0;  // 0 when the server's text is no date
    std::string ID;
    bool Seen = false;
};

// The file of one image: its MIME type as Conexio recorded it and its bytes.
struct TConexioImageFile {
    std::string ContentType;
    std::string Bytes;
};

class IConexioDatabase {
public:
    virtual ~IConexioDatabase() = default;
    // The rows of Datas whose Type begins with "image", of the patient whose external id of
    // "Orbenta_PVS" is TempPatientId, oldest first.
    virtual std::vector<TConexioImageInfo> TempPatientImages(const std::string& TempPatientId) = 0;
    // The FileLinks row of the image; none when it has none.
    virtual std::optional<TConexioImageFile> ImageFile(const std::string& DataId) = 0;
    // Removes the image's Datas row.
    virtual void DeleteImage(const std::string& DataId) = 0;
};

class TConexioOdbcDatabase final : public IConexioDatabase {
public:
    explicit TConexioOdbcDatabase(std::unique_ptr<odbc::IOdbcSession> Session) : session_(std::move(Session)) {}

    std::vector<TConexioImageInfo> TempPatientImages(const std::string& TempPatientId) override;
    std::optional<TConexioImageFile> ImageFile(const std::string& DataId) override;
    void DeleteImage(const std::string& DataId) override;

private:
    std::unique_ptr<odbc::IOdbcSession> session_;
};

// The connection of the settings: FreeTDS as the system's ODBC configuration registers it, the
// server as "host\instance", the Windows account as a Kerberos trusted connection.
odbc::TOdbcConnectParams ConexioConnectParams(const TKavoConexioVideoSettings& Settings);

// Connects; raises "Could not connect to Conexio database (<database> on server <server>)",
// two line breaks and the driver's message when it cannot.
std::unique_ptr<IConexioDatabase> ConnectConexioDatabase(const TKavoConexioVideoSettings& Settings);

}  // namespace orbenta::ObDrvAcqKavo
