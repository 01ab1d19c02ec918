// The program and a plug-in library, each with copies of its own of the image library and the
// global memory, share the one codec library of the process: each gets blocks it can lock and
// free, before, while and after the other uses it, and after the plug-in is unloaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "imaging/codecs/DibCompression.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {
namespace {

// The program's own coding: the block's size, or 0 when the coder gave none.
size_t CodeJpegHere()
{
    size_t dibSize = 0;
    HGLOBAL dib = DibCreateGrayHandle(64, 48, 8, dibSize);
    size_t bytes = 0;
    HGLOBAL jpeg = CompressDibToJpeg(dib, 90, bytes, 2);
    GlobalFree(dib);
    if (jpeg == nullptr) return 0;
    EXPECT_NE(nullptr, GlobalLock(jpeg)) << "a block of another copy";
    GlobalUnlock(jpeg);
    EXPECT_EQ(nullptr, GlobalFree(jpeg));
    return bytes;
}

TEST(CodecCallersTest, TheProgramAndAPlugInEachGetBlocksOfTheirOwn)
{
    EXPECT_GT(CodeJpegHere(), 0u);
    void* plugIn = dlopen(OB_CODEC_CALLER_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, plugIn) << dlerror();
    using TCode = int64_t (*)();
    const auto code = reinterpret_cast<TCode>(dlsym(plugIn, "ProbeCodeJpeg"));
    ASSERT_NE(nullptr, code);
    EXPECT_GT(code(), 0);
    EXPECT_GT(CodeJpegHere(), 0u) << "the plug-in's coding took the program's blocks";
    EXPECT_GT(code(), 0);
    ASSERT_EQ(0, dlclose(plugIn));
    EXPECT_EQ(nullptr, dlopen(OB_CODEC_CALLER_PROBE, RTLD_NOW | RTLD_NOLOAD)) << "the plug-in stayed loaded";
    EXPECT_GT(CodeJpegHere(), 0u) << "the codec library kept a function of the unloaded plug-in";
}

}  // namespace
}  // namespace orbenta
