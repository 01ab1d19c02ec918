// The parts of a network camera's motion-JPEG stream (multipart/x-mixed-replace): the bytes are
// fed as they arrive and each complete picture comes out once. A part is taken by its
// Content-Length where the camera sends one, else up to the next boundary. A part longer than
// the size cap is skipped with a log line, as is a part head that never ends; the stream goes on
// with the next part.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace orbenta {

// The boundary named by a Content-Type "multipart/x-mixed-replace; boundary=..." (quotes and a
// leading "--" taken off); empty when the type names none.
std::string MjpegBoundaryOf(std::string_view ContentType);

class TMjpegPartReader {
public:
    // Boundary: as MjpegBoundaryOf returns it; empty: the stream's first "--" line names it.
    explicit TMjpegPartReader(std::string Boundary, size_t MaxPartBytes = size_t(16) << 20);

    // Called with each complete part's body.
    std::function<void(std::string_view Body)> OnPart;

    void Feed(std::string_view Bytes);

    size_t DroppedParts() const { return dropped_; }

private:
    enum class TState { Boundary, Head, Body, Skip };
    bool Step();
    bool ReadBoundaryLine();
    bool ReadHead();
    bool ReadBody();
    bool SkipBody();
    void Drop(const std::string& Why);

    std::string boundary_;
    const size_t maxPart_;
    std::string buffer_;
    TState state_ = TState::Boundary;
    // The body's length from its head; npos: up to the next boundary.
    size_t length_ = std::string::npos;
    size_t toSkip_ = 0;
    size_t dropped_ = 0;
};

}  // namespace orbenta
