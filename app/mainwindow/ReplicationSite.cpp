/*
 * Names the first missing site setting and supplies a factory that equips each new replication
 * client with the CA file and the site secret. The factory does not run the check itself, so a
 * caller that wants the message asks for it first.
 */
#include "app/mainwindow/ReplicationSite.h"

#include "app/mainwindow/WindowCommands.h"
#include "foundation/settings/ProgramSettings.h"
#include "remoting/client/HvxObjectsClient.h"

namespace orbenta {

std::string MissingReplicationSiteSettings(const TProgramSettings& Settings)
{
    // Checked in this order, so with both settings missing the message names the CA file.
    if (Settings.ReplicationCaFile.empty())
        return "Replication needs the site's CA file: the setting ReplicationCaFile is not set.";
    if (Settings.ReplicationSiteSecret.empty())
        return "Replication needs the site secret: the setting ReplicationSiteSecret is not set.";
    return {};
}

TReplicationApiFactory ReplicationClientFactory()
{
    return [] {
        // Read inside the lambda, at each call: a factory kept for long still gives its next
        // client the current settings, while clients made earlier keep the copies they got.
        const TProgramSettings& settings = MainSettings();
        std::unique_ptr<TReplicationTcpClient> api = TReplicationTcpClient::CreateForReplication();
        TTlsSettings tls;
        tls.CaFile = settings.ReplicationCaFile;
        tls.SiteSecret = settings.ReplicationSiteSecret;
        api->TcpClient().Tls = tls;
        return api;
    };
}

}  // namespace orbenta
