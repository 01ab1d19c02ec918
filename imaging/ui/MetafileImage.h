// Enhanced metafiles (EMF) rendered into image data. The metafile is converted to SVG by
// libemf2svg in the helper program "ObEmfToSvg" (in the program's library folder; the library does
// not survive damaged files, so it runs with limits, a timeout and a kill on overrun); the SVG,
// untrusted as the file it comes from, is refused when it refers to anything outside itself
// (SelfContainedSvg.h), else drawn by Qt's SVG renderer onto a white 24-bit bitmap of the
// metafile's physical size at the requested resolution. What libemf2svg does not convert is not
// drawn (see the README's list of what the system does not do); a metafile it cannot convert at
// all fails.
//
// Text is drawn with the fonts Qt finds, so a QGuiApplication must exist (the program's does).
// GUI thread only, like every QPainter; an image data object belongs to one thread at a time.
#pragma once

#include <cstdint>

namespace orbenta {

class TImageData;
class TStream;

// The metafile from the stream's position to its end, rendered at dpi dots per inch: the bitmap
// is the metafile's frame (its physical size) at that resolution, and the core's pixel size is
// 25400 / dpi micrometres in both directions. Raises "LoadFromMetafileStream: ..." for a stream
// that is not an enhanced metafile, has no size, or cannot be converted (also when the converter
// crashes or overruns, or its SVG refers outside itself), and when the converter cannot be started
// or is refused (a file or folder others could have changed), with the reason.
void LoadFromMetafileStream(TImageData& image, TStream& stream, int32_t dpi);

// Installs LoadFromMetafileStream as the image data's metafile loader (LoadEmfStream), which the
// DSEMF loader uses too.
void InstallMetafileImageDataLoader();

}  // namespace orbenta
