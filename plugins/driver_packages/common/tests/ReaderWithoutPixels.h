// A TIFF reader that finds a picture without pixels, put in place of this program's own while the
// object lives. No picture file the real readers take loads without data (they refuse it with a
// reason), so this is how a test gives a package's dialog an image without data. Only a package
// built into the test program reads through this program's readers.
#pragma once

#include <string>

#include "imaging/core/ImageData.h"

namespace orbenta::ObDrvAcqBase::testing {

class TScopedReaderWithoutPixels {
public:
    TScopedReaderWithoutPixels() : saved_(ImageDataLoaders().LoadTiffFile)
    {
        ImageDataLoaders().LoadTiffFile = [](TImageData& Image, const std::string&, int32_t, bool) {
            Image.GetCore().InitIpp();
        };
    }
    ~TScopedReaderWithoutPixels() { ImageDataLoaders().LoadTiffFile = saved_; }
    TScopedReaderWithoutPixels(const TScopedReaderWithoutPixels&) = delete;
    TScopedReaderWithoutPixels& operator=(const TScopedReaderWithoutPixels&) = delete;

private:
    decltype(TImageDataLoaders::LoadTiffFile) saved_;
};

}  // namespace orbenta::ObDrvAcqBase::testing
