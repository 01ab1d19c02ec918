/*
 * Stamps each trace line with the fixed category of its area and passes text and level on to
 * CoreLogMessage, whose result the caller gets unchanged.
 */
#include "foundation/util/LogCategories.h"

#include "foundation/base/HvxApp.h"

namespace orbenta {

bool LogDatabase(const std::string& Text, int32_t Level) { return CoreLogMessage(Text, lcDatabase, Level); }
bool LogGeneral(const std::string& Text, int32_t Level) { return CoreLogMessage(Text, lcGeneral, Level); }
bool LogLink(const std::string& Text, int32_t Level) { return CoreLogMessage(Text, lcLink, Level); }
bool LogDevice(const std::string& Text, int32_t Level) { return CoreLogMessage(Text, lcDevice, Level); }
bool LogImage(const std::string& Text, int32_t Level) { return CoreLogMessage(Text, lcImage, Level); }
bool LogReplication(const std::string& Text, int32_t Level) { return CoreLogMessage(Text, lcReplication, Level); }
bool LogVideo(const std::string& Text, int32_t Level) { return CoreLogMessage(Text, lcVideo, Level); }

std::string LogSwitchKey(int32_t Category)
{
    // The keys don't follow the enumerator names: lcGeneral maps to "LogUtil", lcDevice to
    // "LogXray" and lcImage to "LogGfx", so a key must be looked up here and can't be built from
    // the name.
    switch (Category) {
    case lcDatabase: return "LogDB";
    case lcGeneral: return "LogUtil";
    case lcLink: return "LogLink";
    case lcDevice: return "LogXray";
    case lcImage: return "LogGfx";
    case lcReplication: return "LogRep";
    case lcVideo: return "LogVideo";
    default: return {};
    }
}

}  // namespace orbenta
