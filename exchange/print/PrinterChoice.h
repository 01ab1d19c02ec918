// The normal and the photo printer, kept per computer in the "Settings" section of settings group
// 15: device (the queue name), driver (its make and model), port (unused by CUPS, kept empty) and
// the index in the system's printer list.
#pragma once

class QPrinter;

namespace orbenta {

// Selects the stored printer on Printer: by its name, else the default printer when a name was
// stored (the queue is gone), else by the stored index; when that fails too, the first printer,
// which is then stored. No error is shown.
void LoadPrinterSettings(QPrinter& Printer, bool Photo);
// Stores the printer Printer is set to.
void SavePrinterSettings(const QPrinter& Printer, bool Photo);

}  // namespace orbenta
