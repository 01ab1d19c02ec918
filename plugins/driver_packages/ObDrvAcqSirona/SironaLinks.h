// The library's one SIDIIN driver, one JW SDX driver and one Sidexis link, made on first use by
// the acquisition or the settings dialog and kept until the package goes, so that the component
// stays initialised and the pause between SIDIIN acquisitions holds across dialogs.
#pragma once

namespace orbenta::ObDrvAcqSirona {

class TSidexisLink;
class TSironaJwSdxDriver;
class TSironaSidiinDriver;

// The SIDIIN driver with the demonstration launcher when Demo, else with the program launcher; a
// driver of the other kind is replaced.
TSironaSidiinDriver& LibrarySidiinDriver(bool Demo);
// The SIDIIN driver when there is one.
TSironaSidiinDriver* ExistingSidiinDriver();
TSironaJwSdxDriver& LibraryJwSdxDriver();
TSidexisLink& LibrarySidexisLink();
// The Sidexis link when there is one.
TSidexisLink* ExistingSidexisLink();
// Frees all three (the JW SDX component is uninitialised and its library freed).
void FreeLibraryLinks();

}  // namespace orbenta::ObDrvAcqSirona
