// Turns the frames a device delivers into the rows of a 24-bit DIB (bottom row first, each row
// padded to 4 bytes, blue-green-red), the form the grabber and the video window take. Frames in
// BGR24 are only reordered; other formats (the YUYV fallback, MJPEG) are converted by
// libv4lconvert, which asks the device about its formats through the device's own calls.
//
// Frames come from the device, outside input: a frame shorter than its format needs, a format
// whose sizes do not add up, or one that libv4lconvert cannot convert, gives no rows.
#pragma once

#include <linux/videodev2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct v4lconvert_data;

namespace orbenta {

class IV4l2Device;

class TFrameToDib {
public:
    // Device answers libv4lconvert's questions; it must outlive the converter.
    explicit TFrameToDib(IV4l2Device& Device);
    ~TFrameToDib();
    TFrameToDib(const TFrameToDib&) = delete;
    TFrameToDib& operator=(const TFrameToDib&) = delete;

    // The format of the frames to come; false (with Error) when it cannot give DIB rows.
    bool SetFormat(const v4l2_pix_format& Format, std::string& Error);
    // The DIB rows of one frame of Used bytes, valid until the next call; nullptr when the frame
    // gives none.
    const uint8_t* Convert(const uint8_t* Frame, size_t Used);

    int32_t Width() const { return static_cast<int32_t>(format_.width); }
    int32_t Height() const { return static_cast<int32_t>(format_.height); }
    // Bytes of one DIB row and of all rows.
    size_t RowBytes() const { return rowBytes_; }
    size_t ImageBytes() const { return rows_.size(); }

private:
    void FlipInto(const uint8_t* TopDown, size_t SourceStride);

    IV4l2Device& device_;
    std::unique_ptr<v4lconvert_data, void (*)(v4lconvert_data*)> convert_;
    v4l2_pix_format format_{};
    size_t rowBytes_ = 0;
    size_t minimumBytes_ = 0;  // of a frame to convert
    std::vector<uint8_t> converted_;  // top-down BGR24 out of libv4lconvert
    std::vector<uint8_t> rows_;       // the DIB rows
};

}  // namespace orbenta
