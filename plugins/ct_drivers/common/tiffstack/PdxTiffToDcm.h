// Turns a CT volume stored as a multi-page TIFF file with its XML description into one
// multi-frame Enhanced CT DICOM file (explicit VR little endian), one frame per page.
//
// The volume goes through page by page, in two buffers of one page each; the whole volume is
// never held. 8-bit pages are widened to 16-bit frames. The description must agree with the file
// (rows, columns and depth with the page size and count) and every page must be laid out as the
// first, or the conversion fails before the DICOM file is made.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "plugins/ct_drivers/common/tiffstack/PdxTiffLoader.h"
#include "plugins/ct_drivers/common/tiffstack/PdxTiffXmlAttributes.h"

namespace orbenta {

class TDicomWriter;
class TDicomDataElements;

// Minutes east of UTC of the local time zone at the instant given as a UTC date-time, from the
// time zone database.
int LocalZoneOffsetMinutes(TDateTime utc);

class TPdxTiffToDcmBase {
public:
    virtual ~TPdxTiffToDcmBase();

    // Splits the text at backslashes (blanks ignored) into the frame type list.
    void SetImageType(const std::string& text);
    // Writes DcmFileName from TiffFileName. A file without pages makes nothing. Every failure
    // raises; a DICOM file whose writing started stays with what was written.
    void Convert(const std::string& tiffFileName, const std::string& dcmFileName);

    std::string ImplementationClassUid;
    std::string ImplementationVersionName;
    std::vector<std::string> FrameTypes;
    std::string SoftwareVersions;
    // The offset used for the acquisition instant (the time zone database unless replaced).
    std::function<int(TDateTime utc)> ZoneOffsetMinutes = LocalZoneOffsetMinutes;

protected:
    TPdxTiffToDcmBase() = default;

private:
    void CheckPages();
    std::unique_ptr<TDicomDataElements> DataSet(int pageCount, const std::string& sopInstanceUid);
    void WritePixelData(TDicomWriter& writer, int pageCount);

    TPdxTiffLoaderTiffLib loader_;
    TPdxTiffXmlAttributes attributes_;
    std::string studyUid_;
    std::string seriesUid_;
    std::string frameOfReferenceUid_;
};

// Files that identify themselves as the vendor's viewer writes them.
class TPdxTiffToDcmCliniView11 : public TPdxTiffToDcmBase {
public:
    TPdxTiffToDcmCliniView11();
};

// Files that identify themselves as this program's own.
class TPdxTiffToDcmOrbenta : public TPdxTiffToDcmBase {
public:
    TPdxTiffToDcmOrbenta();
};

}  // namespace orbenta
