/*
 * Cuts bytes that arrive in pieces of any size into parts, with a small state machine over one
 * buffer. Feed appends and repeats Step until the current state needs more bytes. Boundary leads
 * to Head, Head to Body or, when the announced length is over the cap, to Skip, and both lead back
 * to Boundary. Bodies go to OnPart synchronously, from inside Feed. What is given up is counted
 * and logged by Drop, and reading resumes at a later boundary.
 */
#include "capture/cameras/MjpegParts.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "foundation/util/LogCategories.h"

namespace orbenta {

namespace {

// A part head longer than this is no head.
constexpr size_t MaxHeadBytes = 8192;

std::string Lower(std::string_view Text)
{
    std::string out(Text);
    // std::tolower is undefined for negative values, which a plain char above 127 can be, hence
    // the unsigned char.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::string_view Trim(std::string_view Text)
{
    while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.front()))) Text.remove_prefix(1);
    while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.back()))) Text.remove_suffix(1);
    return Text;
}

std::string WithoutDashes(std::string_view Boundary)
{
    if (Boundary.size() >= 2 && Boundary.substr(0, 2) == "--") Boundary.remove_prefix(2);
    return std::string(Boundary);
}

}  // namespace

std::string MjpegBoundaryOf(std::string_view ContentType)
{
    const std::string lower = Lower(ContentType);
    // Searched in the lowercase copy but cut from the original, since the boundary itself is
    // case-sensitive; lowering keeps the length, so the position fits both. The value "--frame" in
    // quotes, followed by ; x=1, loses the tail, then the quotes, then the dashes, and frame
    // remains.
    const size_t at = lower.find("boundary=");
    if (at == std::string::npos) return {};
    std::string_view value = ContentType.substr(at + 9);
    value = value.substr(0, value.find(';'));
    value = Trim(value);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return WithoutDashes(value);
}

TMjpegPartReader::TMjpegPartReader(std::string Boundary, size_t MaxPartBytes)
    : boundary_(WithoutDashes(Boundary)), maxPart_(MaxPartBytes)
{
}

void TMjpegPartReader::Feed(std::string_view Bytes)
{
    buffer_.append(Bytes);
    // A step returns true when it has changed state or consumed bytes, so the loop ends once more
    // input is needed. One call may deliver several parts or none.
    while (Step()) {
    }
}

bool TMjpegPartReader::Step()
{
    switch (state_) {
    case TState::Boundary: return ReadBoundaryLine();
    case TState::Head: return ReadHead();
    case TState::Body: return ReadBody();
    case TState::Skip: return SkipBody();
    }
    return false;
}

bool TMjpegPartReader::ReadBoundaryLine()
{
    // Anything before the boundary line (the previous body's line end, a preamble) is not ours.
    const std::string mark = "--" + boundary_;
    size_t at = buffer_.find(mark);
    if (at == std::string::npos) {
        // Keep what could still be the start of the mark.
        if (buffer_.size() > mark.size() + MaxHeadBytes) buffer_.erase(0, buffer_.size() - mark.size());
        return false;
    }
    const size_t end = buffer_.find('\n', at);
    if (end == std::string::npos) {
        // A boundary line that never ends is no boundary: look past it.
        if (buffer_.size() - at <= MaxHeadBytes) return false;
        // Only the two dashes go, so a real mark later in the same bytes is still found.
        buffer_.erase(0, at + 2);
        return true;
    }
    // The first line found names the boundary for the rest of the stream: for "--myb\r\n" the cut
    // is "myb\r", which Trim shortens to "myb".
    if (boundary_.empty()) boundary_ = std::string(Trim(std::string_view(buffer_).substr(at + 2, end - at - 2)));
    buffer_.erase(0, end + 1);
    state_ = TState::Head;
    return true;
}

bool TMjpegPartReader::ReadHead()
{
    size_t end = buffer_.find("\r\n\r\n");
    size_t skip = 4;
    const size_t bare = buffer_.find("\n\n");
    // The earlier blank line wins, so that a "\n\n" inside the picture data is not taken for the
    // end of a head with "\r\n" lines.
    if (bare != std::string::npos && (end == std::string::npos || bare < end)) {
        end = bare;
        skip = 2;
    }
    // A part without head lines starts with its blank line.
    if (buffer_.compare(0, 2, "\r\n") == 0 && (end == std::string::npos || end > 0)) {
        end = 0;
        skip = 2;
    }
    if (end == std::string::npos) {
        if (buffer_.size() > MaxHeadBytes) {
            Drop("a part head without end");
            buffer_.clear();
            state_ = TState::Boundary;
        }
        return false;
    }
    length_ = std::string::npos;
    std::string_view head(buffer_.data(), end);
    while (!head.empty()) {
        const size_t lineEnd = head.find('\n');
        const std::string_view line = head.substr(0, lineEnd);
        head = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || Lower(Trim(line.substr(0, colon))) != "content-length") continue;
        const std::string_view value = Trim(line.substr(colon + 1));
        size_t length = 0;
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
        // The whole value must be a number that fits: "12x", "-5" or an overflowing one leaves
        // npos, and the body then runs to the next boundary. Of repeated headers the last valid
        // one counts.
        if (ec == std::errc() && ptr == value.data() + value.size()) length_ = length;
    }
    buffer_.erase(0, end + skip);
    // Judged before the body is collected, so an announced oversized part is never held in the
    // buffer as a whole.
    if (length_ != std::string::npos && length_ > maxPart_) {
        Drop("a part of " + std::to_string(length_) + " bytes");
        toSkip_ = length_;
        state_ = TState::Skip;
    } else {
        state_ = TState::Body;
    }
    return true;
}

bool TMjpegPartReader::ReadBody()
{
    if (length_ != std::string::npos) {
        if (buffer_.size() < length_) return false;
        // The view points into buffer_ and is valid only during the call, so the bytes are erased
        // afterwards and a handler must not feed this reader. A length of 0 delivers an empty
        // body.
        if (OnPart) OnPart(std::string_view(buffer_.data(), length_));
        buffer_.erase(0, length_);
        state_ = TState::Boundary;
        return true;
    }
    const std::string mark = "\n--" + boundary_;
    // The boundary is looked for only where a part within the cap can end (its "\r" included):
    // bytes that arrived beyond it in the same read never make a longer part.
    const size_t window = std::min(buffer_.size(), maxPart_ + 1 + mark.size());
    // With a cap of 100 and the boundary "b" the mark has 4 bytes and the window 105, so the mark
    // is found at 101 at the latest. With a "\r" at 100 the body has 100 bytes and passes; without
    // it, it has 101 and is dropped below.
    const size_t at = std::string_view(buffer_).substr(0, window).find(mark);
    if (at == std::string::npos) {
        if (buffer_.size() <= maxPart_ + 1 + mark.size()) return false;
        Drop("a part over " + std::to_string(maxPart_) + " bytes");
        state_ = TState::Boundary;
        // The next part may have come in the same read; else keep the tail, where its boundary
        // may begin.
        if (const size_t next = buffer_.find(mark, window - mark.size()); next != std::string::npos) {
            buffer_.erase(0, next + 1);
            return true;
        }
        buffer_.erase(0, buffer_.size() - mark.size());
        return false;
    }
    size_t bodyEnd = at;
    // For "AB\r\n--b" the mark is at 3 and the body ends at 2. Erasing 4 bytes leaves "--b", which
    // ReadBoundaryLine needs to see.
    if (bodyEnd > 0 && buffer_[bodyEnd - 1] == '\r') --bodyEnd;
    if (bodyEnd > maxPart_) {
        Drop("a part over " + std::to_string(maxPart_) + " bytes");
        buffer_.erase(0, at + 1);
        state_ = TState::Boundary;
        return true;
    }
    if (OnPart) OnPart(std::string_view(buffer_.data(), bodyEnd));
    buffer_.erase(0, at + 1);
    state_ = TState::Boundary;
    return true;
}

bool TMjpegPartReader::SkipBody()
{
    // With 1000 bytes to skip and 300 buffered, 300 go and 700 wait for the next Feed.
    const size_t n = std::min(toSkip_, buffer_.size());
    buffer_.erase(0, n);
    toSkip_ -= n;
    if (toSkip_ > 0) return false;
    state_ = TState::Boundary;
    return true;
}

void TMjpegPartReader::Drop(const std::string& Why)
{
    ++dropped_;
    LogVideo("Motion-JPEG stream: skipped " + Why, llInfo);
}

}  // namespace orbenta
