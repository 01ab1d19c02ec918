// Eight floats, on which the image filters' inner loops run (as two halves where the processor
// has no longer vectors), read and written at any float of a row: rows are only float-aligned.
#pragma once

namespace orbenta {

using TEightFloats = float __attribute__((vector_size(32)));

struct __attribute__((packed, may_alias)) TUnalignedFloats {
    TEightFloats v;
};

inline const TUnalignedFloats& FloatsAt(const float* at) { return *reinterpret_cast<const TUnalignedFloats*>(at); }
inline TUnalignedFloats& FloatsAt(float* at) { return *reinterpret_cast<TUnalignedFloats*>(at); }

}  // namespace orbenta
