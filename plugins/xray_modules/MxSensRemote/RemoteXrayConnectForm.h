// The small window that names the X-ray server being connected while any part of the module
// connects to it. Main thread only.
#pragma once

#include <QDialog>

#include <string>

class QLabel;

namespace orbenta::MxSensRemote {

class TXrayServerApiTcp;

class TRemoteXrayConnectForm : public QDialog {
public:
    explicit TRemoteXrayConnectForm(QWidget* Owner);

    // "Connecting to <Text>", shown without blocking and painted at once.
    void ShowConnecting(const std::string& Text);

    QLabel* StatusLabel;
};

// Connects Api with the window naming "<host>:<port>" on the screen meanwhile, the windows kept
// painted (a host without windows sees none). Raises what the connection raises.
void ConnectShowingServer(TXrayServerApiTcp& Api);

}  // namespace orbenta::MxSensRemote
