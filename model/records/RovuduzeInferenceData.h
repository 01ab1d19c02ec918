// The AI inference outcome of one image entry: whether the service answered, its error text and
// request identifier, and the findings with their rectangles in image pixels. Kept only in memory:
// the image record owns one, copies it with itself and frees it; nothing of it is stored. The
// cloud subsystem fills it from the service's reply.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/util/Geometry.h"

namespace orbenta {

// The class codes of a finding.
inline constexpr uint8_t InferenceClassUnknown = 0;
inline constexpr uint8_t InferenceClassSecondaryLesion = 1;
inline constexpr uint8_t InferenceClassEnamel = 2;
inline constexpr uint8_t InferenceClassDentine = 3;

class TObRovuduzeInferenceTensor {
public:
    int32_t Identifier = 0;
    // Image pixel coordinates; an empty rectangle (all 0) for a finding without coordinates.
    TRect Rect;
    double Confidence = 0;  // 0 to 1
    uint8_t ClassCode = InferenceClassUnknown;
};

class TObRovuduzeInferenceData {
public:
    // 0 no result, 1 result present, 2 failed.
    static constexpr uint8_t StateNone = 0;
    static constexpr uint8_t StateResult = 1;
    static constexpr uint8_t StateFailed = 2;

    // Copies state, texts and every finding.
    void Assign(const TObRovuduzeInferenceData& Source);
    void ClearTensors();
    // Appends a finding (making the list on first need) and returns it.
    TObRovuduzeInferenceTensor& AddTensor();
    // 0 without a list.
    int32_t Count() const;
    // Raises "Tensor index <n> out of bounds" for an index outside the list (and for every index
    // while there is no list).
    const TObRovuduzeInferenceTensor& Tensor(int32_t Index) const;

    uint8_t State = StateNone;
    std::string ErrorText;
    std::string RequestId;

private:
    std::unique_ptr<std::vector<TObRovuduzeInferenceTensor>> tensors_;
};

}  // namespace orbenta
