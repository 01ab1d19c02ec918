/*
 * Turns a multi-page TIFF file into a source that is read one page at a time: the description text
 * becomes scan attributes and the strips become rows in the caller's buffer. The free function
 * works on text alone, the base class feeds it from the current page, and the libtiff class
 * supplies the page access. They share one open file, a current page and a cached header, which a
 * page change or a close discards. A caller opens a file, selects a page, sizes a buffer from its
 * geometry and then reads.
 */
#include "plugins/ct_drivers/common/tiffstack/PdxTiffLoader.h"

#include <pugixml.hpp>

#include "imaging/tiff/TiffLib.h"
#include "plugins/ct_drivers/common/tiffstack/PdxTiffXmlAttributes.h"
#include "plugins/ct_drivers/common/tiffstack/PdxTiffXmlAttributesLoaderCliniView10.h"
#include "plugins/ct_drivers/common/tiffstack/PdxTiffXmlAttributesLoaderNci.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/PixelAllocGate.h"

namespace orbenta {

bool LoadPdxXmlAttributes(const std::string& description, uint16_t bitsPerSample, TPdxTiffXmlAttributes& attributes)
{
    if (description.empty()) return false;
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(description.data(), description.size());
    if (!parsed) throw Exception(Format("Invalid XML description: %s", parsed.description()));
    if (const pugi::xml_node nci = document.child("nci_image")) {
        TPdxTiffXmlAttributesLoaderNci loader;
        loader.SetRootNode(nci);
        loader.FillAttributes(attributes);
    } else if (const pugi::xml_node image = document.child("image")) {
        attributes.BitsAllocated.Set(16);
        attributes.BitsStored.Set(12);
        attributes.HighBit.Set(11);
        TPdxTiffXmlAttributesLoaderCliniView10 loader;
        loader.SetRootNode(image);
        loader.FillAttributes(attributes);
        // Set after FillAttributes, so the page's real sample size replaces whatever was there
        // before. For 16-bit pages the value range is overwritten too: 12 stored bits put the high
        // bit at 11 and the largest value at 2^12 - 1 = 4095.
        attributes.BitsAllocated.Set(bitsPerSample);
        if (bitsPerSample == 16) {
            attributes.BitsStored.Set(12);
            attributes.HighBit.Set(11);
            attributes.SmallestPixelValue.Set(0);
            attributes.LargestPixelValue.Set(4095);
        }
    } else {
        return false;
    }
    attributes.XmlText = description;
    return true;
}

void TPdxTiffLoaderBase::Open(const std::string& fileName)
{
    // The name is stored only once OpenFile has returned, so an open that raises leaves the
    // earlier name in place.
    OpenFile(fileName);
    fileName_ = fileName;
}

void TPdxTiffLoaderBase::Close()
{
    CloseFile();
}

bool TPdxTiffLoaderBase::LoadXmlAttributes(TPdxTiffXmlAttributes& attributes)
{
    // Asking for the bits per sample reads and checks the page header, so an unsupported page
    // raises here even when its description is empty.
    return LoadPdxXmlAttributes(GetImageDescription(), GetBitsPerSample(), attributes);
}

TPdxTiffLoaderTiffLib::TPdxTiffLoaderTiffLib() = default;

TPdxTiffLoaderTiffLib::~TPdxTiffLoaderTiffLib() { CloseFile(); }

void TPdxTiffLoaderTiffLib::OpenFile(const std::string& fileName)
{
    // Closing first means that a failed open leaves the loader empty, not still on the earlier
    // file.
    CloseFile();
    if (!LoadTiffLib()) return;
    // Not mapped: a mapped volume's pages would stay resident after they were read.
    auto file = std::make_unique<TTiffFile>(fileName, "rm", false);
    if (!*file) throw Exception(Format("Error loading TIFF image %s: cannot open file", fileName));
    file_ = std::move(file);
    // Counted once: libtiff walks every directory to count them.
    pageCount_ = static_cast<int>(LibTiff().NumberOfDirectories(file_->Handle()));
}

void TPdxTiffLoaderTiffLib::CloseFile()
{
    file_.reset();
    pageCount_ = 0;
    // libtiff starts a newly opened file at its first directory; SetPage skips the call for an
    // equal index, so page_ has to start at 0 as well.
    page_ = 0;
    headerRead_ = false;
    header_ = {};
}

void TPdxTiffLoaderTiffLib::SetPage(int index)
{
    if (index == page_) return;
    // The range is checked before the cast, because -1 would otherwise become a large directory
    // number.
    if (!file_ || index < 0 || index >= GetPageCount() ||
        LibTiff().SetDirectory(file_->Handle(), static_cast<tdir_t>(index)) != 1)
        throw Exception(Format("Error loading TIFF image %s: no page %d", FileName(), index + 1));
    page_ = index;
    headerRead_ = false;
}

std::string TPdxTiffLoaderTiffLib::GetImageDescription() const
{
    if (!file_) return {};
    const char* description = nullptr;
    if (LibTiff().GetField(file_->Handle(), TIFFTAG_IMAGEDESCRIPTION, &description) != 1 || description == nullptr)
        return {};
    // The text belongs to libtiff and may go away with the directory, so the caller gets a copy.
    return description;
}

const TPdxTiffLoaderTiffLib::THeader& TPdxTiffLoaderTiffLib::Header()
{
    if (headerRead_) return header_;
    if (!file_) throw Exception("Error loading TIFF image: no file open");
    const std::string page = Format("Error loading TIFF image %s, page %d: ", FileName(), page_ + 1);
    const uint16_t samples = file_->Defaulted16(TIFFTAG_SAMPLESPERPIXEL, 1);
    const uint16_t bits = file_->Defaulted16(TIFFTAG_BITSPERSAMPLE, 1);
    if (samples != 1) throw Exception(page + Format("%d samples per pixel (a CT slice has one)", samples));
    if (bits != 8 && bits != 16) throw Exception(page + Format("%d bits per sample (8 or 16 are read)", bits));
    if (!TiffReadsByScanline(*file_)) throw Exception(page + "tiles or a compression that is not read row by row");
    THeader header;
    header.Width = file_->Get32(TIFFTAG_IMAGEWIDTH, 0);
    header.Height = file_->Get32(TIFFTAG_IMAGELENGTH, 0);
    header.BitsPerSample = bits;
    header.LineSize = static_cast<uint64_t>(LibTiff().ScanlineSize64(file_->Handle()));
    // Rows must be packed without padding: 1000 pixels of 16 bits have to give 2000 bytes. The
    // product is formed in 64 bits so that a huge width cannot wrap and match by accident.
    if (header.Width == 0 || header.Height == 0 || header.LineSize != uint64_t{header.Width} * bits / 8)
        throw Exception(page + Format("no image of %u x %u pixels", header.Width, header.Height));
    // The converter widens every page to 16 bits: that buffer is the larger one.
    CheckedPixelBufferSize(header.Width, header.Height, 2, "TIFF stack");
    CheckTiffDataPresent(*file_, TTiffLayout{header.Width, header.Height, samples, bits}, page + "its data is incomplete");
    // Stored only after every check has passed, so a refused page raises again each time it is
    // asked for.
    header_ = header;
    headerRead_ = true;
    return header_;
}

void TPdxTiffLoaderTiffLib::ReadImage(uint8_t* buffer)
{
    // Header raises when no file is open, so it has to run before file_ is dereferenced.
    const THeader& header = Header();
    const TTiffLayout layout{header.Width, header.Height, 1, header.BitsPerSample};
    ReadTiffScanlines(*file_, layout, header.LineSize, "Error reading line from Tiff file: " + FileName(),
                      [&](uint32_t row) { return buffer + row * header.LineSize; }, [](uint8_t*) {});
}

}  // namespace orbenta
