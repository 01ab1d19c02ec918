/*
 * Keeps items as plain interface references and asks for I2DImage only on reading, so Add accepts
 * any object and GetImage may return empty.
 */
#include "model/storage_api/ImageList.h"


namespace orbenta {

void T2DImages::GetImage(int32_t Index, IntfPtr<I2DImage>& Image)
{
    Image.reset();
    if (Index < 0 || Index >= GetCount()) throw EListError::IndexOutOfBounds(Index);
    Image = Supports<I2DImage>(items_[static_cast<size_t>(Index)].get());
}

int32_t T2DImages::Add(IntfPtr<IInterface> Image)
{
    items_.push_back(std::move(Image));
    return GetCount() - 1;
}

}  // namespace orbenta
