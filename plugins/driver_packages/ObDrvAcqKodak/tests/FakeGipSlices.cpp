/*
 * Builds one small CT image as a DICOM dataset in memory and saves it uncompressed, giving each
 * file its own instance UID while the patient, size and 16-bit grey layout stay the same.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/tests/FakeGipSlices.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <array>
#include <cstdint>

bool WriteFakeSlice(const std::string& FileName, int Index)
{
    DcmFileFormat file;
    DcmDataset* data = file.getDataset();
    std::array<char, 100> uid{};
    data->putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    data->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid.data(), SITE_INSTANCE_UID_ROOT));
    data->putAndInsertString(DCM_Modality, "CT");
    data->putAndInsertString(DCM_PatientName, "Doe^Ann");
    // Instance numbers start at 1 while the caller counts slices from 0, so slice 0 is stored as
    // instance 1.
    data->putAndInsertString(DCM_InstanceNumber, std::to_string(Index + 1).c_str());
    data->putAndInsertUint16(DCM_Rows, 4);
    data->putAndInsertUint16(DCM_Columns, 4);
    data->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    data->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    data->putAndInsertUint16(DCM_BitsAllocated, 16);
    data->putAndInsertUint16(DCM_BitsStored, 16);
    data->putAndInsertUint16(DCM_HighBit, 15);
    data->putAndInsertUint16(DCM_PixelRepresentation, 0);
    std::array<Uint16, 16> pixels{};
    // The values tell the slices apart: slice 0 holds 0 to 15, slice 1 holds 100 to 115.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<Uint16>(Index * 100 + static_cast<int>(i));
    data->putAndInsertUint16Array(DCM_PixelData, pixels.data(), pixels.size());
    return file.saveFile(FileName.c_str(), EXS_LittleEndianExplicit).good();
}
