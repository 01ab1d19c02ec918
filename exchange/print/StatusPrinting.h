// Printing the status view on one landscape sheet of the normal printer: every box of a panel at
// its place on screen scaled to the page, or the fixed grids of the front teeth, the molars or
// the bitewings with the header turned to run down the right edge.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class QPrinter;

namespace orbenta {

class IImagePrintHost;
class TPhotoData;

// One box of a status-view panel, in panel pixels.
struct TStatusPrintBox {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    int32_t PositionCode = 0;
    TPhotoData* Shown = nullptr;  // the image the box shows; none for an empty box
};

struct TStatusPrintPanel {
    int32_t Width = 0, Height = 0;
    std::vector<TStatusPrintBox> Boxes;  // in the panel's child order
};

// The bitewing images by code ("bwl1", "bwr1", "bwl2", "bwr2", "bwl", "bwr"), newest first.
using TBitewingLists = std::map<std::string, std::vector<TPhotoData*>>;

enum class TStatusSheet { FrontTeeth = 0, Molars = 1, Bitewings = 2 };

// The print dialog, then the sheet on the normal printer; nothing when it is cancelled.
void PrintEntireStatus(IImagePrintHost& Host, const TStatusPrintPanel& Panel);
void PrintStatusView(IImagePrintHost& Host, const TStatusPrintPanel& Panel, const TBitewingLists& Bitewings,
                     TStatusSheet Sheet, bool Separated, bool Tall);

// The sheets onto Printer, whose output and orientation are already chosen.
void PrintEntireStatusOn(QPrinter& Printer, IImagePrintHost& Host, const TStatusPrintPanel& Panel);
void PrintStatusViewOn(QPrinter& Printer, IImagePrintHost& Host, const TStatusPrintPanel& Panel,
                       const TBitewingLists& Bitewings, TStatusSheet Sheet, bool Separated, bool Tall);

}  // namespace orbenta
