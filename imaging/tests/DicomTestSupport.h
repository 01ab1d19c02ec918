// Helpers of the DICOM tests: a byte builder for hand-made (and malformed) files, a canonical
// dump of element lists that the tool comparisons share, and running the independent tools.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/dicom/DicomReader.h"

namespace orbenta::dicomtest {

inline constexpr uint32_t kUndefined = 0xFFFFFFFFu;
inline constexpr const char* kExplicitLE = "1.2.840.10008.1.2.1";
inline constexpr const char* kImplicitLE = "1.2.840.10008.1.2";
inline constexpr const char* kExplicitBE = "1.2.840.10008.1.2.2";
inline constexpr const char* kJpegBaseline = "1.2.840.10008.1.2.4.50";

// Builds element bytes in one encoding. Every call appends; Size() is the next offset.
class TDicomBytes {
public:
    explicit TDicomBytes(bool explicitVr = true, bool bigEndian = false) : explicit_(explicitVr), big_(bigEndian) {}

    TDicomBytes& U16(uint16_t value);
    TDicomBytes& U32(uint32_t value);
    TDicomBytes& Raw(std::string_view bytes);
    TDicomBytes& Tag(uint32_t tag);
    // An element header: explicit VR in the short or long form the VR takes (UR long, as the
    // standard gives it), or the implicit form.
    TDicomBytes& Header(uint32_t tag, std::string_view vr, uint32_t length);
    // A whole element with its value (no padding added).
    TDicomBytes& Element(uint32_t tag, std::string_view vr, std::string_view value);
    TDicomBytes& Item(uint32_t length = kUndefined);
    TDicomBytes& ItemEnd();
    TDicomBytes& SequenceEnd();

    size_t Size() const { return bytes_.size(); }
    const std::string& Bytes() const { return bytes_; }

private:
    bool explicit_;
    bool big_;
    std::string bytes_;
};

// Preamble, "DICM", the file meta group (group length, version, transfer syntax), then the
// data set bytes.
std::string DicomFile(std::string_view transferSyntax, std::string_view dataSet);
// The offset at which DicomFile places the data set.
size_t DataSetOffset(std::string_view transferSyntax);

// Reads a file held in memory (the reader owns a copy of the bytes).
std::unique_ptr<TDicomReader> ReadDicom(const std::string& bytes, uint8_t validationMode = 1);
// The message of the error reading raises, or "" when it reads.
std::string ReadError(const std::string& bytes);

// "<depth> <gggg,eeee> <VR> <value>" lines, as the pydicom dump script prints them.
std::vector<std::string> CanonicalDump(const TDicomDataElements& elements, bool bigEndian);
// dcmdump's output (options -q -Un +L) in the same form.
std::vector<std::string> CanonicalFromDcmdump(const std::string& output);
// Whether a line of ours matches a line of an oracle (numbers of FL/FD compared as numbers,
// private creators that implicit VR leaves as UN compared by length).
bool SameLine(const std::string& ours, const std::string& oracle);

// Runs a command line built from our own paths; returns its standard output, and the exit code.
std::string RunCommand(const std::string& command, int* exitCode = nullptr);
std::string ShellQuote(const std::string& text);

}  // namespace orbenta::dicomtest
