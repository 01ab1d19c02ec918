// The conversion of an enhanced metafile to SVG text by libemf2svg, as the helper program
// "ObEmfToSvg" runs it (and the fuzz target over it, in process).
//
// libemf2svg writes each text of the metafile into a CDATA section unchanged, so a text holding
// "]]>" would end that section and put its remainder into the SVG as markup. The texts handed to
// the library are marked where they hold "]]>", and the marks turn into a split CDATA section in
// the SVG, so such a text is drawn as written and adds no markup.
//
// libemf2svg trusts the records it reads: call this only in a process that may end on a damaged
// file (the helper), or under the fuzzer.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orbenta {

// The SVG of the metafile drawn into width x height pixels (both > 0); empty when libemf2svg
// does not convert it.
std::string ConvertEmfToSvg(std::span<const uint8_t> Emf, int32_t Width, int32_t Height);

}  // namespace orbenta
