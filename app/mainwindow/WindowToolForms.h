// The main window's small tool windows: the users with private settings, moving images from
// another patient into the open one, the filter test on the current image and the monitor test
// (as a later service of the window).
#pragma once

#include <memory>

#include "app/mainwindow/LaterServices.h"

namespace orbenta {

class TObAppCoreLinked;
class TObWindow;

void ShowIniFileSettingsForm(TObWindow& Window, TObAppCoreLinked& Core);
// Into the open patient of the current clinic; nothing without an open patient.
void ShowMoveImagesFromPatientForm(TObWindow& Window);
void ShowGaussianFilterTestForm(TObWindow& Window);

std::unique_ptr<ILaterServices> MakeToolFormsServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others);

}  // namespace orbenta
