/*
 * Holds the findings of an inference in a list that is made only when the first one is added. No
 * list and an empty list both count as zero.
 */
#include "model/records/RovuduzeInferenceData.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

void TObRovuduzeInferenceData::Assign(const TObRovuduzeInferenceData& Source)
{
    if (&Source == this) return;
    State = Source.State;
    ErrorText = Source.ErrorText;
    RequestId = Source.RequestId;
    // The findings are copied into a new vector, so the two objects share nothing and references
    // into the former list become invalid.
    if (Source.tensors_)
        tensors_ = std::make_unique<std::vector<TObRovuduzeInferenceTensor>>(*Source.tensors_);
    else
        tensors_.reset();
}

void TObRovuduzeInferenceData::ClearTensors()
{
    if (tensors_) tensors_->clear();
}

TObRovuduzeInferenceTensor& TObRovuduzeInferenceData::AddTensor()
{
    if (!tensors_) tensors_ = std::make_unique<std::vector<TObRovuduzeInferenceTensor>>();
    // The reference holds only until the next AddTensor, which may move the findings.
    return tensors_->emplace_back();
}

int32_t TObRovuduzeInferenceData::Count() const { return tensors_ ? static_cast<int32_t>(tensors_->size()) : 0; }

const TObRovuduzeInferenceTensor& TObRovuduzeInferenceData::Tensor(int32_t Index) const
{
    if (Index < 0 || Index >= Count()) throw Exception(Format("Tensor index %d out of bounds", Index));
    return (*tensors_)[static_cast<size_t>(Index)];
}

}  // namespace orbenta
