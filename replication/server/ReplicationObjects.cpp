#include "replication/server/ReplicationObjects.h"

#include "platform/rtl/SysUtils.h"

namespace orbenta {

void TReplicationObjectRegistry::Publish(TPublishedObject object) { objects_.push_back(std::move(object)); }

std::unique_ptr<TServerObject> TReplicationObjectRegistry::Create(TConnectionProtocol& connection,
                                                                  const std::string& name,
                                                                  TReplicationObjectContext& context) const
{
    for (const TPublishedObject& object : objects_)
        if (SameText(object.Name, name)) return object.Create(connection, context);
    return nullptr;
}

void TReplicationObjectRegistry::ConnectionRemoved(const TConnectionProtocol* connection) const
{
    for (const TPublishedObject& object : objects_)
        if (object.ConnectionRemoved) object.ConnectionRemoved(connection);
}

void PublishReplicationObjects(TReplicationObjectRegistry& registry)
{
    // The replication object "RemoteDriverServer" publishes itself here.
    (void)registry;
}

}  // namespace orbenta
