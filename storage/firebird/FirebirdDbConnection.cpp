/*
 * Keeps one lazily created database component, copies the settings into its connect parameters,
 * and opens, closes and transacts through it. SettingsChanged has to run before SetActive(true),
 * which refuses to open while no database file is set. Transaction calls pass through nesting_,
 * which receives the component's own start, commit and rollback as callbacks.
 */
#include "storage/firebird/FirebirdDbConnection.h"

#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "storage/firebird/FirebirdDbSettings.h"

namespace orbenta {

TFirebirdDbConnection::TFirebirdDbConnection(TSettingsObjectDependencies* Dependencies) : TDbConnection(Dependencies) {}

TFirebirdDbConnection::~TFirebirdDbConnection()
{
    // Inside a destructor the call resolves to this class's SetActive, not to an override further
    // down, and it does nothing when no attachment is open.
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
    // Settings of another type give null here, and the parameters then stay as they were.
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

namespace {

// Why the parameters cannot be used to attach; empty when they can.
std::string RefusedTarget(const fb::TFbConnectParams& Params)
{
    if (Params.Database.empty()) return "No database file is configured";
    if (!Params.Server.empty() && Params.Password.empty())
        return Format("No password is configured for the database server %s", Params.Server);
    return {};
}

}  // namespace

void TFirebirdDbConnection::SetActive(bool Active)
{
    // Besides skipping needless work, this guarantees that component_ exists in the closing
    // branch, because IsConnected is false without one.
    if (IsConnected() == Active) return;
    if (!Active) {
        component_->Disconnect();
        // Levels counted on the closed attachment must not carry over to the next one.
        nesting_.Reset();
        return;
    }
    fb::TFbDatabase& component = Component();
    if (const std::string refused = RefusedTarget(component.Params); !refused.empty()) throw EObDbException(refused);
    component.Connect();
}

std::function<void()> TFirebirdDbConnection::PrepareActive()
{
    const fb::TFbConnectParams& params = Component().Params;
    // The result is an empty function in these cases, so a caller has to test it before calling
    // it.
    if (IsConnected() || !RefusedTarget(params).empty()) return {};
    fb::PrepareAttachment(params, StartUpStatements());
    return [] { fb::DropPreparedAttachment(); };
}

void TFirebirdDbConnection::StartTransaction(const std::string&, TDbAccess Access)
{
    const fb::TFbAccess access = Access == TDbAccess::ReadOnly ? fb::TFbAccess::ReadOnly : fb::TFbAccess::ReadWrite;
    nesting_.Start([&] { Component().StartTransaction(access); });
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
