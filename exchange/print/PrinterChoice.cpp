/*
 * Picks a system printer from the stored settings and writes a choice back. Loading and saving
 * take their key names from one table, so the normal and the photo printer share all code but
 * never each other's entries. Both open the settings anew on each call and work on the caller's
 * QPrinter.
 */
#include "exchange/print/PrinterChoice.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

struct TPrinterKeys {
    const char* Device;
    const char* Driver;
    const char* Port;
    const char* Index;
};

TPrinterKeys PrinterKeysOf(bool Photo)
{
    if (Photo) return {"PhotoPrinterDevice", "PhotoPrinterDriver", "PhotoPrinterPort", "PhotoPrinterIndex"};
    return {"PrinterDevice", "PrinterDriver", "PrinterPort", "PrinterIndex"};
}

std::unique_ptr<TCustomIniFile> ComputerSettings()
{
    // Null without a settings manager: loading then falls to the default printer, and saving does
    // nothing.
    return ObSettingsMgr != nullptr ? ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER) : nullptr;
}

// Index -1 is the system's default printer.
bool SelectPrinterByIndex(QPrinter& Printer, int32_t Index)
{
    const QStringList names = QPrinterInfo::availablePrinterNames();
    QString name;
    if (Index < 0)
        name = QPrinterInfo::defaultPrinterName();
    else if (Index < names.size())
        name = names[Index];
    if (name.isEmpty()) return false;
    Printer.setPrinterName(name);
    // Reading the name back tells whether Qt accepted the printer.
    return Printer.printerName() == name;
}

}  // namespace

void LoadPrinterSettings(QPrinter& Printer, bool Photo)
{
    const TPrinterKeys keys = PrinterKeysOf(Photo);
    const auto settings = ComputerSettings();
    const std::string device = settings ? settings->ReadString("Settings", keys.Device, "") : "";
    const int32_t index = settings ? settings->ReadInteger("Settings", keys.Index, -1) : -1;
    Printer.setOutputFormat(QPrinter::NativeFormat);
    // A queue of that name still exists: it is the printer.
    if (!device.empty() && !QPrinterInfo::printerInfo(QString::fromStdString(device)).isNull()) {
        Printer.setPrinterName(QString::fromStdString(device));
        return;
    }
    // A stored name whose queue is gone passes -1, because its old index may now belong to another
    // printer.
    if (SelectPrinterByIndex(Printer, device.empty() ? index : -1)) return;
    // Saving this last resort lets the next load find the printer by name.
    if (SelectPrinterByIndex(Printer, 0)) SavePrinterSettings(Printer, Photo);
}

void SavePrinterSettings(const QPrinter& Printer, bool Photo)
{
    const auto settings = ComputerSettings();
    // A printer object set to write a file names no queue, so nothing is stored.
    if (!settings || Printer.outputFormat() != QPrinter::NativeFormat) return;
    const TPrinterKeys keys = PrinterKeysOf(Photo);
    const QString name = Printer.printerName();
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    settings->WriteString("Settings", keys.Device, name.toStdString());
    settings->WriteString("Settings", keys.Driver, info.makeAndModel().toStdString());
    settings->WriteString("Settings", keys.Port, "");
    // A name missing from the list gives -1, which loads as the default printer.
    settings->WriteInteger("Settings", keys.Index,
                           static_cast<int32_t>(QPrinterInfo::availablePrinterNames().indexOf(name)));
    settings->UpdateFile();
}

}  // namespace orbenta
