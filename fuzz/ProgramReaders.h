// The image readers the program installs at its start (app/Orbenta.cpp): TIFF, DICOM, the small
// formats and metafiles, for the targets that read images as the program does. The metafile
// renderer draws text, which needs a GUI application (offscreen here).
#pragma once

#include <QGuiApplication>

#include "imaging/dicom/DicomImageLoader.h"
#include "imaging/formats/SmallFormats.h"
#include "imaging/tiff/TiffImage.h"
#include "imaging/ui/MetafileImage.h"

namespace orbenta::fuzzing {

inline void InstallProgramImageReaders()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (QGuiApplication::instance() == nullptr) new QGuiApplication(argc, argv);
    InstallTiffImageDataLoaders();
    InstallDicomImageLoader();
    InstallSmallFormatImageDataLoaders();
    InstallMetafileImageDataLoader();
}

}  // namespace orbenta::fuzzing
