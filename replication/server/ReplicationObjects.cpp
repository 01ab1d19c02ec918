/*
 * Keeps the list of published remote objects, creates one by name for a connection and passes on
 * the news that a connection has ended. Publishing only appends to the list; both other calls walk
 * it in publishing order.
 */
#include "replication/server/ReplicationObjects.h"

#include "platform/rtl/SysUtils.h"
#include "replication/server/PatientLockList.h"

namespace orbenta {

void TReplicationObjectRegistry::Publish(TPublishedObject object) { objects_.push_back(std::move(object)); }

std::unique_ptr<TServerObject> TReplicationObjectRegistry::Create(TConnectionProtocol& connection,
                                                                  const std::string& name,
                                                                  TReplicationObjectContext& context) const
{
    // The first match wins, so a second object published under a name differing only in case would
    // never be created, though its ConnectionRemoved would still run.
    for (const TPublishedObject& object : objects_)
        if (SameText(object.Name, name)) return object.Create(connection, context);
    return nullptr;
}

void TReplicationObjectRegistry::ConnectionRemoved(const TConnectionProtocol* connection,
                                                   TReplicationObjectContext& context) const
{
    // Runs for each published object that has a callback, whether or not this connection ever
    // created that object, so a callback must accept a connection it has never seen.
    for (const TPublishedObject& object : objects_)
        if (object.ConnectionRemoved) object.ConnectionRemoved(connection, context);
}

void PublishReplicationObjects(TReplicationObjectRegistry& registry)
{
    registry.Publish({TRemoteReplicationObject::ObjectName,
                      [](TConnectionProtocol&, TReplicationObjectContext& context) {
                          // The constructor takes the context by value: the pointers are copied,
                          // while the storage connection and lock list behind them stay shared
                          // between clients.
                          return std::make_unique<TRemoteReplicationObject>(context);
                      },
                      [](const TConnectionProtocol* connection, TReplicationObjectContext& context) {
                          // The pointer serves only as the key to the locks and must not be
                          // dereferenced.
                          context.Locks->RemoveConnection(connection);
                      }});
}

}  // namespace orbenta
