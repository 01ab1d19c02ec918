// Page-by-page access to a CT volume stored as a multi-page TIFF file: the page count, the
// geometry of the current page, its description text and its rows.
//
// TPdxTiffLoaderTiffLib reads through the program's libtiff binding. It takes pages of one 8- or
// 16-bit sample per pixel in strips that decode row by row; any other page (tiles, separate
// planes, other sample sizes, compressions that do not decode by row) is refused with a message
// when its geometry is first asked for, so a row never outgrows the buffers sized from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orbenta {

class TPdxTiffXmlAttributes;
class TTiffFile;

// Fills the attributes from a page's description and its bits per sample: false when the text
// is empty or holds neither an "nci_image" nor an "image" element. A text that is no XML raises
// "Invalid XML description: <reason>".
bool LoadPdxXmlAttributes(const std::string& description, uint16_t bitsPerSample, TPdxTiffXmlAttributes& attributes);

class TPdxTiffLoaderBase {
public:
    virtual ~TPdxTiffLoaderBase() = default;

    void Open(const std::string& fileName);
    void Close();
    const std::string& FileName() const { return fileName_; }
    // From the current page's description (LoadPdxXmlAttributes).
    bool LoadXmlAttributes(TPdxTiffXmlAttributes& attributes);

    virtual int GetPage() const = 0;
    virtual void SetPage(int index) = 0;
    virtual int GetPageCount() const = 0;
    virtual std::string GetImageDescription() const = 0;
    virtual uint32_t GetWidth() = 0;
    virtual uint32_t GetHeight() = 0;
    virtual uint16_t GetBitsPerSample() = 0;
    // Bytes of one decoded row, and of the whole page.
    virtual uint64_t GetLineSize() = 0;
    uint64_t GetImageSize() { return GetLineSize() * GetHeight(); }
    // The rows of the current page, one after the other; buffer holds GetImageSize bytes.
    virtual void ReadImage(uint8_t* buffer) = 0;

protected:
    virtual void OpenFile(const std::string& fileName) = 0;
    virtual void CloseFile() = 0;

private:
    std::string fileName_;
};

class TPdxTiffLoaderTiffLib final : public TPdxTiffLoaderBase {
public:
    TPdxTiffLoaderTiffLib();
    ~TPdxTiffLoaderTiffLib() override;

    int GetPage() const override { return page_; }
    // Another page than the current one is made current; its header is read when next asked.
    void SetPage(int index) override;
    // 0 when no file is open (also when libtiff cannot be loaded).
    int GetPageCount() const override { return pageCount_; }
    std::string GetImageDescription() const override;
    uint32_t GetWidth() override { return Header().Width; }
    uint32_t GetHeight() override { return Header().Height; }
    uint16_t GetBitsPerSample() override { return Header().BitsPerSample; }
    uint64_t GetLineSize() override { return Header().LineSize; }
    // Raises "Error reading line from Tiff file: <name>" when a row does not decode.
    void ReadImage(uint8_t* buffer) override;

protected:
    // Without libtiff the loader stays without a file; a file that does not open raises "Error
    // loading TIFF image <name>: cannot open file".
    void OpenFile(const std::string& fileName) override;
    void CloseFile() override;

private:
    struct THeader {
        uint32_t Width = 0;
        uint32_t Height = 0;
        uint16_t BitsPerSample = 0;
        uint64_t LineSize = 0;
    };
    // The current page's header, read and checked on first use.
    const THeader& Header();

    std::unique_ptr<TTiffFile> file_;
    int pageCount_ = 0;
    int page_ = 0;
    bool headerRead_ = false;
    THeader header_;
};

}  // namespace orbenta
