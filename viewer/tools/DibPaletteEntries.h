// The grey-level histogram of a DIB as the enhancement tools use it: 256 counts with optional
// bins left out, the largest count and the cumulative distribution that the equalising
// transformations map through.
#pragma once

#include <cstdint>
#include <vector>

namespace orbenta {

struct TDibHistogramOptions {
    bool IgnoreMaximum = false;     // flatten the highest bin and its neighbours
    bool IgnoreBlackQuarter = false;  // leave out bins 0..63
    bool Ignore0And255 = false;     // leave out the two end bins
};

struct TDibHistogram {
    std::vector<int32_t> Counts;        // 256 bins; all 0 for a DIB that has no grey histogram
    int32_t Maximum = 0;                // largest count after the options
    std::vector<double> Distribution;   // 256 running shares of the total; all 0 for an empty histogram
};

// The histogram of the whole 8- or 24-bit DIB (DibComputeHistogram): the end bins and the dark
// quarter cleared as asked, bin 191 always replaced by the mean of its neighbours, the highest bin
// flattened as asked.
TDibHistogram GetDibPaletteEntries(const void* Dib, const TDibHistogramOptions& Options);
// The histogram the automatic enhancements work from: without the two end bins and with the
// highest peak flattened.
TDibHistogram EnhancementHistogramOf(const void* Dib);

}  // namespace orbenta
