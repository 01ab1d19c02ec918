// Splits a multi-frame CT file (an Enhanced CT object such as the TIFF stack conversion writes)
// into one classic CT Image Storage file per frame, for programs that read only one-slice files.
//
// Every output file carries the source's elements, its own SOP instance UID, its instance
// number, and the functional groups of its frame merged into the top level (a top-level element
// that had a value in the source wins over the groups; per-frame groups win over shared ones).
// Native pixels are written as explicit VR little endian; encapsulated frames keep the source's
// transfer syntax, each frame's fragments with an empty offset table.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace orbenta {

class TDicomReader;
class TDicomDataElements;

class TPalodexNciSplitDicomFile {
public:
    // Writes <TargetFolder>/<Prefix>001.dcm and so on, one file per frame of Number of Frames.
    static void SplitFile(TDicomReader& reader, const std::string& targetFolder, const std::string& prefix);
    static void WriteFrame(TDicomReader& reader, int frameIndex, const std::string& fileName, int frameCount);
    // Copies the elements of every macro of the item (a sequence's first item) into target; an
    // element of target whose tag is in fileValued (it held a value in the file) stays, and a
    // replaced one leaves fileValued.
    static void MergeFunctionalGroups(const TDicomDataElements& item, TDicomDataElements& target,
                                      std::set<uint32_t>& fileValued);
};

}  // namespace orbenta
