// The DICOM file writer: file meta information and element lists of the element model as
// explicit VR little endian, the one form every writer of this program produces.
//
// Lengths are computed before a value is written (DicomElementValueLength) and agree byte for
// byte with what WriteDataElement writes: odd text values get their padding byte, sequences and
// items get defined lengths, no delimiters. Values longer than their length field allows are not
// cut; the field takes what results. A writer belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/dicom/DicomDataElements.h"

namespace orbenta {

class TStream;

namespace DicomTransferSyntaxUid {
inline constexpr const char* ExplicitVrLittleEndian = "1.2.840.10008.1.2.1";
}

// The implementation class UID this program's files carry unless a setting gives another.
inline constexpr const char* OrbentaImplementationClassUid = "2.25.318633623680118473356228413774549107306";

// Whether an explicit-VR header of that VR carries two reserved bytes and a 32-bit length.
bool DicomHasLongLength(uint16_t vr);
// Bytes of one value as written (a sequence: its items with their 8-byte item headers).
uint64_t DicomValueLength(const TDicomVrBase& value);
// The value length in the element's header: its values, one backslash between text values,
// rounded up to even for the VRs that pad.
uint64_t DicomElementValueLength(const TDicomDataElement& element);
// Header and value of an element.
uint64_t DicomElementLength(const TDicomDataElement& element);
// The bytes of an item (an element list inside a sequence), without the item header.
uint64_t DicomItemLength(const TDicomDataElements& item);

// "2.25." followed by a new random 128-bit UUID as one decimal number: at most 44 characters,
// unique without an organisation root.
std::string NewDicomUid();

class TDicomWriter : public TObject {
public:
    // Writes into a stream the caller keeps (or hands over with ownsStream).
    TDicomWriter(TStream* stream, TDicomVrOptions* options, bool ownsStream);
    // Creates or truncates the file (EFCreateError when it cannot be made).
    TDicomWriter(const std::string& fileName, TDicomVrOptions* options);
    ~TDicomWriter() override;
    TDicomWriter(const TDicomWriter&) = delete;
    TDicomWriter& operator=(const TDicomWriter&) = delete;

    void WriteUInt16(uint16_t value);
    void WriteUInt32(uint32_t value);
    void WriteTag(uint32_t tag);
    // 128 zero bytes and "DICM".
    void WritePreamble();
    // Preamble, "DICM" and group 0002 with its group length. Any transfer syntax other than
    // explicit VR little endian raises "TDicomWriter.Create: TransferSyntax <uid> not implemented"
    // before anything is written.
    void WriteFileMetaInformation(const std::string& sopClassUid, const std::string& sopInstanceUid,
                                  const std::string& transferSyntaxUid, const std::string& implementationVersionName,
                                  const std::string& implementationClassUid);
    // Preamble, "DICM", the group length of Meta's elements and the elements (all of group 0002),
    // whatever transfer syntax they name: for writers whose data set follows in that syntax.
    void WriteFileMetaInformation(const TDicomDataElements& meta);
    // Tag, VR and length only: the caller writes the value (pixel data, encapsulated items).
    void WriteElementHeader(uint32_t tag, uint16_t vr, uint32_t length);
    void WriteElementHeader(const TDicomDataElement& element, uint32_t length);
    void WriteDataElement(const TDicomDataElement& element);
    // In list order, which is ascending tag order.
    void WriteDataElements(const TDicomDataElements& list);
    // Raw bytes into the stream (pixel values).
    void WriteBytes(const void* data, int64_t count);
    // Writes what a file writer still buffers; raises when that fails (a full disk). Call it
    // before taking a file as complete.
    void Flush();

private:
    void WriteValue(const TDicomDataElement& element, const TDicomVrBase& value);

    TStream* stream_;
    bool ownsStream_;
    TDicomVrOptions* options_;  // handed to the lists the writer makes; not owned
};

}  // namespace orbenta
