// What the Conexio transfer hands over in either direction besides the database rows: an image
// file from Conexio's database as image data for the host, the workstation's temporary patient id
// and patient texts fit for a VDDS parameter file.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {
class TObImageData;
}

namespace orbenta::ObDrvAcqKavo {

// The largest stored file taken: what the image library reads in one piece.
int64_t MaxConexioImageBytes();

// Loads Bytes (format found from the data) into Image as an intra-oral image. Conexio stores its
// JPEG files ("image/jpeg", "image/pjpeg" in any letter case) bottom row first: they are mirrored
// top to bottom, other formats are taken as they are. Raises with the reason when the file is
// larger than MaxConexioImageBytes (before it is decoded) or cannot be read.
void LoadConexioImage(const std::string& ContentType, const std::string& Bytes, TObImageData& Image);

// The host name cut to 16 characters (never inside a character); empty stays empty.
std::string ConexioTempPatientId(const std::string& HostName);

// A patient text as a VDDS parameter file may carry it: control characters (line breaks among
// them) are dropped and blanks at the ends trimmed, so that it stays one value of its key.
std::string VddsPatientText(const std::string& Text);

}  // namespace orbenta::ObDrvAcqKavo
