/*
 * Moves scan profiles between the settings ini and the program's one sorted list, and answers
 * which of them a place may offer. LoadScannerDef and SaveScannerDef handle a single profile; the
 * list functions call them with the profile's number as key suffix, the template functions with an
 * empty suffix. Loading replaces the whole list and saving rewrites the whole section, so the
 * numbers are only positions and do not identify a profile. The functions without an ini parameter
 * open one through the settings manager, do nothing when there is none, and store what they wrote
 * with UpdateFile.
 */
#include "capture/scan/ScannerDefs.h"

#include <memory>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr int32_t DefaultNameText = 648;
// A decimal text that does not parse puts this value into the field, so one bad number does not
// stop the rest of the profile from loading.
constexpr double UnreadableDecimal = 1.7E308;

std::string Unquoted(const std::string& Text)
{
    // Two characters at least, so that a text of a single quote mark is not taken for both the
    // opening and the closing one.
    if (Text.size() >= 2 && Text.front() == '"' && Text.back() == '"') return AnsiDequotedStr(Text, '"');
    return Text;
}

double ReadDecimal(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key, const char* Default)
{
    return StrToFloatCommaDef(Ini.ReadString(Section, Key, Default), UnreadableDecimal);
}

// The settings' "ScannerDef" ini; none without a settings manager.
std::unique_ptr<TCustomIniFile> OpenScannerDefIni()
{
    return ObSettingsMgr != nullptr ? ObSettingsMgr->OpenDbIni("ScannerDef", GROUP_SCANNERDEFS) : nullptr;
}

}  // namespace

TScannerDef::TScannerDef() : Name(GetLangStr(DefaultNameText)) {}

// Apart from Name, nothing Def held before survives: a missing key sets the fixed default given
// here, not the old value. These defaults repeat the initial values of TScannerDef, so change both
// together.
void LoadScannerDef(const TCustomIniFile& Ini, const std::string& Section, const std::string& Suffix, TScannerDef& Def)
{
    // With suffix "3" the key "Resolution" becomes "Resolution3"; the template's empty suffix
    // leaves it plain.
    const auto key = [&Suffix](const char* Name) { return std::string(Name) + Suffix; };
    // The present name is the default, so a profile stored without one keeps the name its
    // constructor or the caller gave it.
    Def.Name = Unquoted(Ini.ReadString(Section, key("Name"), Def.Name));
    LogGeneral(Format("Loading ScannerDef (%s): %s", Ini.FileName(), Def.Name), 1);
    // Only the low eight bits fit the field: a stored 263 reads as 7.
    Def.ScannerUsage = static_cast<uint8_t>(Ini.ReadInteger(Section, key("ScannerUsage"), 0) & 0xff);
    Def.ScannerName = Unquoted(Ini.ReadString(Section, key("ScannerName"), ""));
    const int32_t driver = Ini.ReadInteger(Section, key("TwainDriver"), 0);
    // A number outside 0 to 7 falls back to 0 before the cast, which would otherwise wrap it into
    // a byte: 256 would look like a valid 0, 257 like a valid 1.
    Def.TwainDriver = static_cast<uint8_t>(driver >= 0 && driver <= 7 ? driver : 0);
    Def.UseUi = Ini.ReadBool(Section, key("UseUi"), true);
    Def.SetParameters = Ini.ReadBool(Section, key("SetParameters"), true);
    Def.KeepOpen = Ini.ReadBool(Section, key("KeepOpen"), true);
    Def.PixelType = Ini.ReadInteger(Section, key("PixelType"), 1);
    Def.BitDepth = Ini.ReadInteger(Section, key("BitDepth"), 8);
    Def.Resolution = Ini.ReadInteger(Section, key("Resolution"), 300);
    Def.Contrast = Ini.ReadInteger(Section, key("Contrast"), 50);
    Def.Brightness = Ini.ReadInteger(Section, key("Brightness"), 50);
    const int32_t scale = Ini.ReadInteger(Section, key("ExposureScale"), 0);
    Def.ExposureScale = scale >= 0 && scale <= 3 ? scale : 0;
    Def.Gamma = ReadDecimal(Ini, Section, key("Gamma"), "0");
    Def.AutoBright = Ini.ReadInteger(Section, key("AutoBright"), -1);
    Def.LightPath = Ini.ReadInteger(Section, key("LightPath"), -1);
    Def.XferMech = Ini.ReadInteger(Section, key("XferMech"), 0);
    Def.Rotation = Ini.ReadInteger(Section, key("Rotation"), 0);
    Def.Mirror = Ini.ReadInteger(Section, key("Mirror"), 0);
    Def.Units = Ini.ReadInteger(Section, key("Units"), 0);
    Def.NoFrame = Ini.ReadBool(Section, key("NoFrame"), true);
    Def.FrameLeft = ReadDecimal(Ini, Section, key("FrameLeft"), "0");
    Def.FrameTop = ReadDecimal(Ini, Section, key("FrameTop"), "0");
    Def.FrameRight = ReadDecimal(Ini, Section, key("FrameRight"), "8");
    Def.FrameBottom = ReadDecimal(Ini, Section, key("FrameBottom"), "11");
}

void SaveScannerDef(TCustomIniFile& Ini, const std::string& Section, const std::string& Suffix, const TScannerDef& Def)
{
    LogGeneral(Format("Saving ScannerDef (%s): %s", Ini.FileName(), Def.Name), 1);
    const auto key = [&Suffix](const char* Name) { return std::string(Name) + Suffix; };
    Ini.WriteString(Section, key("Name"), Def.Name);
    Ini.WriteInteger(Section, key("ScannerUsage"), Def.ScannerUsage);
    // The quotes written here are taken off again by Unquoted on loading.
    Ini.WriteString(Section, key("ScannerName"), "\"" + Def.ScannerName + "\"");
    Ini.WriteInteger(Section, key("TwainDriver"), Def.TwainDriver);
    Ini.WriteBool(Section, key("UseUi"), Def.UseUi);
    Ini.WriteBool(Section, key("SetParameters"), Def.SetParameters);
    Ini.WriteBool(Section, key("KeepOpen"), Def.KeepOpen);
    Ini.WriteInteger(Section, key("PixelType"), Def.PixelType);
    Ini.WriteInteger(Section, key("BitDepth"), Def.BitDepth);
    Ini.WriteInteger(Section, key("Resolution"), Def.Resolution);
    Ini.WriteInteger(Section, key("Contrast"), Def.Contrast);
    Ini.WriteInteger(Section, key("Brightness"), Def.Brightness);
    Ini.WriteInteger(Section, key("ExposureScale"), Def.ExposureScale);
    // Written with a dot whatever the locale; ReadDecimal accepts a comma as well.
    Ini.WriteString(Section, key("Gamma"), FloatToStrDot(Def.Gamma));
    Ini.WriteInteger(Section, key("AutoBright"), Def.AutoBright);
    Ini.WriteInteger(Section, key("LightPath"), Def.LightPath);
    Ini.WriteInteger(Section, key("XferMech"), Def.XferMech);
    Ini.WriteInteger(Section, key("Rotation"), Def.Rotation);
    Ini.WriteInteger(Section, key("Mirror"), Def.Mirror);
    Ini.WriteInteger(Section, key("Units"), Def.Units);
    Ini.WriteBool(Section, key("NoFrame"), Def.NoFrame);
    Ini.WriteString(Section, key("FrameLeft"), FloatToStrDot(Def.FrameLeft));
    Ini.WriteString(Section, key("FrameTop"), FloatToStrDot(Def.FrameTop));
    Ini.WriteString(Section, key("FrameRight"), FloatToStrDot(Def.FrameRight));
    Ini.WriteString(Section, key("FrameBottom"), FloatToStrDot(Def.FrameBottom));
}

TObjStringList& ScannerDefList()
{
    // Made on first use and never destroyed, so the reference stays valid until the program ends.
    static TObjStringList* const list = [] {
        auto* created = new TObjStringList();  // lives as long as the program
        created->SetSorted(true);
        // Adding a name that is already there throws; the loop in LoadScannerDefsFrom relies on
        // this to drop the second of two equal names.
        created->SetDuplicates(TDuplicates::dupError);
        return created;
    }();
    return *list;
}

void LoadScannerDefsFrom(const TCustomIniFile& Ini)
{
    LogGeneral(Format("Loading ScannerDef list (%s)", Ini.FileName()), 1);
    TObjStringList& list = ScannerDefList();
    // The list owns its definitions, so pointers handed out earlier by GetScannerDefsForUsage are
    // invalid from here on.
    list.Clear();
    const int32_t count = Ini.ReadInteger(ScannerDefsSection, "NumberOf", 0);
    for (int32_t n = 1; n <= count; ++n) {
        const std::string suffix = std::to_string(n);
        // Tested before loading, because LoadScannerDef would fill a missing name with the default
        // one and a gap in the numbers would turn into a profile.
        if (Unquoted(Ini.ReadString(ScannerDefsSection, "Name" + suffix, "")).empty()) continue;
        auto def = std::make_unique<TScannerDef>();
        try {
            LoadScannerDef(Ini, ScannerDefsSection, suffix, *def);
            list.AddObject(def->Name, def.get());
            // Given up only after AddObject succeeded; when it throws, the unique_ptr still frees
            // the definition.
            def.release();
        } catch (const std::exception& e) {
            // A definition that cannot be read (or whose name is taken) is left out.
            LogGeneral(Format("ScannerDef %d not loaded: %s", n, e.what()), 2);
        }
    }
    // With a zero or missing "NumberOf" the list gets one profile made from the template, under
    // the constructor's name if the template has none.
    if (count <= 0) {
        auto def = std::make_unique<TScannerDef>();
        LoadScannerDef(Ini, ScannerDefDefaultSection, "", *def);
        list.AddObject(def->Name, def.get());
        def.release();
    }
}

void SaveScannerDefsTo(TCustomIniFile& Ini)
{
    LogGeneral(Format("Resaving ScannerDef list (%s)", Ini.FileName()), 1);
    TObjStringList& list = ScannerDefList();
    // Without this, keys of removed profiles would stay behind: after going from five profiles to
    // three, "Name4" and "Name5" would still be in the section.
    Ini.EraseSection(ScannerDefsSection);
    Ini.WriteInteger(ScannerDefsSection, "NumberOf", list.Count());
    for (int i = 0; i < list.Count(); ++i)
        SaveScannerDef(Ini, ScannerDefsSection, std::to_string(i + 1), *static_cast<TScannerDef*>(list.Objects(i)));
}

void LoadScannerDefs()
{
    LogGeneral("Loading scannerdefs", 1);
    if (const std::unique_ptr<TCustomIniFile> ini = OpenScannerDefIni()) LoadScannerDefsFrom(*ini);
}

void SaveScannerDefs()
{
    if (const std::unique_ptr<TCustomIniFile> ini = OpenScannerDefIni()) {
        SaveScannerDefsTo(*ini);
        ini->UpdateFile();
    }
}

void LoadScannerDefDefault(TScannerDef& Def)
{
    // Without an ini Def keeps the values the caller passed in.
    if (const std::unique_ptr<TCustomIniFile> ini = OpenScannerDefIni())
        LoadScannerDef(*ini, ScannerDefDefaultSection, "", Def);
}

void SaveScannerDefDefault(const TScannerDef& Def)
{
    if (const std::unique_ptr<TCustomIniFile> ini = OpenScannerDefIni()) {
        SaveScannerDef(*ini, ScannerDefDefaultSection, "", Def);
        ini->UpdateFile();
    }
}

std::vector<TScannerDef*> GetScannerDefsForUsage(int32_t Usage)
{
    std::vector<TScannerDef*> defs;
    const TObjStringList& list = ScannerDefList();
    for (int i = 0; i < list.Count(); ++i) {
        auto* def = static_cast<TScannerDef*>(list.Objects(i));
        // A set bit hides the profile: ScannerUsage 5 (bits 0 and 2) keeps it out of usages 0 and
        // 2 but offers it at 1. The range test comes first, so the shift only sees 0 to 7; a
        // negative usage gives all profiles, like one above 7.
        if (Usage > 7 || Usage < 0 || (def->ScannerUsage & (1u << Usage)) == 0) defs.push_back(def);
    }
    return defs;
}

std::string FormatScannerDefCaption(const TScannerDef& Def)
{
    if (!Def.SetParameters) return Format("%s: defined by scanner", Def.Name);
    const char* kind = Def.PixelType == 0 ? "Mono" : Def.PixelType == 2 ? "Col" : "Gray";
    // BitDepth counts one sample, so colour with depth 8 shows as 24bpp; black and white is 1
    // whatever BitDepth says.
    const int32_t bits = Def.PixelType == 0 ? 1 : Def.PixelType == 2 ? Def.BitDepth * 3 : Def.BitDepth;
    return Format("%s: %s %dbpp %ddpi", Def.Name, kind, bits, Def.Resolution);
}

}  // namespace orbenta
