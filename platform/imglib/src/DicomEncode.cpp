// DICOM entries of the library other than DicomDecode. DicomRead, DicomWrite and the tag getters
// and setters are bound by the program but never called: they answer kCodecNotSupported.
#include "platform/imglib/src/CodecStatus.h"
#include "platform/imglib/src/ImgLibCommon.h"

namespace orbenta {

using namespace imglib;

OB_IMGLIB_API int DicomEncode() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomRead() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomFree() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomWrite() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomGetTagString() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomSetTagString() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomGetTagDateTime() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomSetTagDateTime() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomGetTagInteger() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomSetTagInteger() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomGetTagDWord() { return kCodecNotSupported; }
OB_IMGLIB_API int DicomSetTagDWord() { return kCodecNotSupported; }

}  // namespace orbenta
