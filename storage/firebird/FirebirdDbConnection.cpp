#include "storage/firebird/FirebirdDbConnection.h"

#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "storage/firebird/FirebirdDbSettings.h"

namespace orbenta {

TFirebirdDbConnection::TFirebirdDbConnection(TSettingsObjectDependencies* Dependencies) : TDbConnection(Dependencies) {}

TFirebirdDbConnection::~TFirebirdDbConnection()
{
    SetActive(false);
}

TFirebirdDbSettings* TFirebirdDbConnection::FirebirdSettings() const
{
    return dynamic_cast<TFirebirdDbSettings*>(Settings());
}

fb::TFbDatabase& TFirebirdDbConnection::Component()
{
    if (!component_) {
        component_ = std::make_unique<fb::TFbDatabase>();
        component_->OnError = [](intptr_t code) {
            LogDatabase(Format("Firebird DB error: %d", static_cast<int64_t>(code)), llInfo);
        };
    }
    return *component_;
}

void TFirebirdDbConnection::SettingsChanged()
{
    fb::TFbConnectParams& params = Component().Params;
    if (TFirebirdDbSettings* settings = FirebirdSettings()) {
        params.Server = settings->Server;
        params.Database = settings->DbFilename;
        params.User = settings->User;
        params.Password = settings->Password;
        params.ClientLibrary = FbClientLibraryOf(settings->ClientDllFn);
    }
}

bool TFirebirdDbConnection::IsConnected()
{
    return component_ && component_->Connected();
}

void TFirebirdDbConnection::SetActive(bool Active)
{
    if (IsConnected() == Active) return;
    if (!Active) {
        component_->Disconnect();
        nesting_.Reset();
        return;
    }
    fb::TFbDatabase& component = Component();
    if (component.Params.Database.empty()) throw EObDbException("No database file is configured");
    if (!component.Params.Server.empty() && component.Params.Password.empty())
        throw EObDbException(Format("No password is configured for the database server %s", component.Params.Server));
    component.Connect();
}

void TFirebirdDbConnection::StartTransaction(const std::string&)
{
    nesting_.Start([this] { Component().StartTransaction(); });
}

void TFirebirdDbConnection::Commit()
{
    nesting_.Commit([this] { Component().Commit(); });
}

void TFirebirdDbConnection::Rollback()
{
    nesting_.Rollback([this] { Component().Rollback(); });
}

std::unique_ptr<fb::TFbQuery> TFirebirdDbConnection::NewQuery()
{
    return std::make_unique<fb::TFbQuery>(Component());
}

}  // namespace orbenta
