// The image event sink: only the image event (id 2) reaches its handler, with its two texts; any
// other id is answered as not found, and what the handler throws never goes back to the daemon.
#include <gtest/gtest.h>

#include <stdexcept>

#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaCtpEvents.h"

namespace orbenta::ObDrvAcqMoritaCtp {
namespace {

TEST(MoritaCtpEventsTest, OnlyTheImageEventReachesTheHandler)
{
    TctpXRayMoritaDaemonIctpMoritaInterfaceEvents sink;
    std::vector<std::string> calls;
    sink.OnImageExist = [&](TctpXRayMoritaDaemonIctpMoritaInterfaceEvents& Sender, const std::string& Name,
                            const std::string& Info) {
        EXPECT_EQ(&sink, &Sender);
        calls.push_back(Name + "|" + Info);
    };
    for (int id : {0, 1, 3, 7, -1}) EXPECT_EQ(MoritaEventNotFound, sink.InvokeEvent(id, {"a", "b"})) << id;
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(MoritaEventHandled, sink.InvokeEvent(2, {"/f/scan.tif", "Pixel-XSize: 9"}));
    EXPECT_EQ(MoritaEventHandled, sink.InvokeEvent(2, {}));
    EXPECT_EQ((std::vector<std::string>{"/f/scan.tif|Pixel-XSize: 9", "|"}), calls);
}

TEST(MoritaCtpEventsTest, WhatTheHandlerThrowsStaysWithTheSink)
{
    TctpXRayMoritaDaemonIctpMoritaInterfaceEvents sink;
    sink.OnImageExist = [](TctpXRayMoritaDaemonIctpMoritaInterfaceEvents&, const std::string&, const std::string&) {
        throw std::runtime_error("broken");
    };
    EXPECT_EQ(MoritaEventHandled, sink.InvokeEvent(2, {"x", "y"}));
    TctpXRayMoritaDaemonIctpMoritaInterfaceEvents unassigned;
    EXPECT_EQ(MoritaEventHandled, unassigned.InvokeEvent(2, {"x", "y"}));
}

}  // namespace
}  // namespace orbenta::ObDrvAcqMoritaCtp
