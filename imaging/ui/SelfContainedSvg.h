// The SVG that the metafile converter helper hands back, made fit for Qt's SVG renderer. The
// helper reads untrusted metafiles with a library that trusts them, so its SVG is untrusted too;
// Qt's renderer loads any file an <image> names (a FIFO there blocks it). The text is parsed,
// refused when anything in it refers outside the document, and written anew from the parsed tree,
// so the renderer reads exactly what was checked.
//
// Allowed references are those the converter writes: an <image> holds a PNG or JPEG picture as a
// base64 data URL (checked by its content, as the renderer decodes it by its content); every
// other href names an element of the document ("#id"), as does every url(...). Refused besides:
// a document type declaration (entities), processing instructions, xml:base, and CSS escapes or
// @import in styles.
#pragma once

#include <string>
#include <string_view>

namespace orbenta {

// The SVG written anew from its parsed tree. Raises Exception "the SVG is not well-formed
// (<reason>)" or "the SVG refers outside itself (<where>)".
std::string SelfContainedSvg(std::string_view Svg);

}  // namespace orbenta
