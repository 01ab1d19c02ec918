#include "app/roles/directory/AdsiMgr.h"

#include <ldap.h>

#include <algorithm>
#include <cctype>

#include "foundation/base/HvxApp.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

// The LDAP library's entries. It is loaded when the program first connects to a directory: it
// brings TLS and SASL libraries that the program's start does not need.
#define OB_LDAP_ENTRIES(X)                                 \
    X(BerMemfree, ber_memfree)                             \
    X(Bv2escapedFilterValue, ldap_bv2escaped_filter_value) \
    X(Dnfree, ldap_dnfree)                                 \
    X(Err2string, ldap_err2string)                         \
    X(FirstEntry, ldap_first_entry)                        \
    X(GetDn, ldap_get_dn)                                  \
    X(GetValuesLen, ldap_get_values_len)                   \
    X(Initialize, ldap_initialize)                         \
    X(Memfree, ldap_memfree)                               \
    X(Msgfree, ldap_msgfree)                               \
    X(NextEntry, ldap_next_entry)                          \
    X(SaslBindS, ldap_sasl_bind_s)                         \
    X(SaslInteractiveBindS, ldap_sasl_interactive_bind_s)  \
    X(SearchExtS, ldap_search_ext_s)                       \
    X(SetOption, ldap_set_option)                          \
    X(StartTlsS, ldap_start_tls_s)                         \
    X(Str2dn, ldap_str2dn)                                 \
    X(UnbindExtS, ldap_unbind_ext_s)                       \
    X(ValueFreeLen, ldap_value_free_len)
OB_SYSTEM_LIBRARY(TLdapEntries, Ldap, OB_LIBLDAP_PATH, OB_LDAP_ENTRIES)

std::string Lower(std::string Text)
{
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return std::tolower(c); });
    return Text;
}

bool EndsWithNoCase(const std::string& Text, const std::string& Tail)
{
    return Text.size() >= Tail.size() && Lower(Text.substr(Text.size() - Tail.size())) == Lower(Tail);
}

// "example.com" -> "DC=example,DC=com"; a DN stays as it is.
std::string BaseDnOf(const std::string& Base)
{
    if (Base.find('=') != std::string::npos || Base.empty()) return Base;
    std::string dn;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = Base.find('.', start);
        if (!dn.empty()) dn += ",";
        dn += "DC=" + Base.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return dn;
}

std::string EscapedFilterValue(const std::string& Value)
{
    berval in{static_cast<ber_len_t>(Value.size()), const_cast<char*>(Value.data())};
    berval out{};
    if (Ldap().Bv2escapedFilterValue(&in, &out) != 0) return {};
    std::string result(out.bv_val, out.bv_len);
    Ldap().BerMemfree(out.bv_val);
    return result;
}

// GSSAPI needs no answers from us: the ticket cache speaks for the user.
int SaslInteract(LDAP*, unsigned, void*, void*) { return LDAP_SUCCESS; }

void LogDirectory(const std::string& Text) { CoreLogMessage(Text, 0, 2); }

}  // namespace

struct TAdsiMgr::TLdap {
    LDAP* Handle = nullptr;
    ~TLdap()
    {
        if (Handle) Ldap().UnbindExtS(Handle, nullptr, nullptr);
    }

    // The values of one attribute of the entries a search found (the entry's DN with Attribute "dn").
    struct TEntry {
        std::string Dn;
        std::vector<std::string> ObjectClasses;
        std::string Name;
    };
    int Search(const std::string& Base, int Scope, const std::string& Filter, std::vector<TEntry>& Entries,
               int32_t Limit)
    {
        const char* attributes[] = {"objectClass", "cn", "name", nullptr};
        LDAPMessage* result = nullptr;
        timeval timeout{15, 0};
        const int rc = Ldap().SearchExtS(Handle, Base.c_str(), Scope, Filter.c_str(), const_cast<char**>(attributes),
                                         0, nullptr, nullptr, &timeout, Limit, &result);
        if (rc == LDAP_SUCCESS || rc == LDAP_SIZELIMIT_EXCEEDED) {
            for (LDAPMessage* entry = Ldap().FirstEntry(Handle, result); entry;
                 entry = Ldap().NextEntry(Handle, entry)) {
                TEntry found;
                if (char* dn = Ldap().GetDn(Handle, entry)) {
                    found.Dn = dn;
                    Ldap().Memfree(dn);
                }
                const auto values = [&](const char* Attribute) {
                    std::vector<std::string> texts;
                    if (berval** list = Ldap().GetValuesLen(Handle, entry, Attribute)) {
                        for (berval** v = list; *v; ++v) texts.emplace_back((*v)->bv_val, (*v)->bv_len);
                        Ldap().ValueFreeLen(list);
                    }
                    return texts;
                };
                found.ObjectClasses = values("objectClass");
                auto names = values("name");
                if (names.empty()) names = values("cn");
                if (!names.empty()) found.Name = names.front();
                Entries.push_back(std::move(found));
            }
        }
        if (result) Ldap().Msgfree(result);
        return rc;
    }
};

TDirectoryPath ParseDirectoryPath(const std::string& Path)
{
    TDirectoryPath parsed;
    const std::size_t slash = Path.find('/');
    std::string base = Path;
    if (slash != std::string::npos) {
        std::string host = Path.substr(0, slash);
        base = Path.substr(slash + 1);
        const std::size_t colon = host.rfind(':');
        if (colon != std::string::npos && host.find(']') == std::string::npos) {
            parsed.Port = std::atoi(host.c_str() + colon + 1);
            host.resize(colon);
        }
        parsed.Host = host;
    }
    parsed.BaseDn = BaseDnOf(base);
    if (parsed.Host.empty() && base.find('=') == std::string::npos) parsed.Host = base;
    return parsed;
}

bool CanonicalNameOfDn(const std::string& Dn, std::string& Canonical)
{
    LDAPDN parsed = nullptr;
    if (Dn.empty() || Ldap().Str2dn(Dn.c_str(), &parsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS || !parsed) return false;
    std::string domain;
    std::vector<std::string> path;
    for (int i = 0; parsed[i]; ++i) {
        LDAPAVA* ava = parsed[i][0];
        const std::string type(ava->la_attr.bv_val, ava->la_attr.bv_len);
        const std::string value(ava->la_value.bv_val, ava->la_value.bv_len);
        if (Lower(type) == "dc") domain += (domain.empty() ? "" : ".") + value;
        else path.push_back(value);
    }
    Ldap().Dnfree(parsed);
    Canonical = domain;
    for (auto part = path.rbegin(); part != path.rend(); ++part) Canonical += "/" + *part;
    return true;
}

TAdsiMgr::TAdsiMgr() = default;
TAdsiMgr::~TAdsiMgr() { Disconnect(); }

bool TAdsiMgr::Connected() const { return ldap_ && ldap_->Handle; }

std::string TAdsiMgr::ContainerDn() const { return container_; }

void TAdsiMgr::Disconnect()
{
    ldap_.reset();
    container_.clear();
}

void TAdsiMgr::Connect(std::unique_ptr<TAdsiConnectCfg> Cfg)
{
    Disconnect();
    cfg_ = std::move(Cfg);
    lastError_.clear();
    if (!cfg_) return;
    const auto fail = [this](const std::string& Text) {
        lastError_ = Text;
        LogDirectory("TAdsiMgr.Connect exception: " + Text);
        ldap_.reset();
    };
    const TDirectoryPath path = ParseDirectoryPath(cfg_->Path);
    if (path.Host.empty() || path.BaseDn.empty()) return fail("no directory server in the path \"" + cfg_->Path + "\"");
    const std::string uri = std::string(cfg_->Ldaps ? "ldaps://" : "ldap://") + path.Host +
                            (path.Port > 0 ? ":" + std::to_string(path.Port) : std::string());

    try {
        Ldap();
    } catch (const Exception& error) {
        return fail(error.Message);
    }
    auto ldap = std::make_unique<TLdap>();
    if (Ldap().Initialize(&ldap->Handle, uri.c_str()) != LDAP_SUCCESS) return fail("bad server address " + uri);
    const int version = LDAP_VERSION3;
    Ldap().SetOption(ldap->Handle, LDAP_OPT_PROTOCOL_VERSION, &version);
    Ldap().SetOption(ldap->Handle, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    Ldap().SetOption(ldap->Handle, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    if (!cfg_->CaFile.empty()) Ldap().SetOption(ldap->Handle, LDAP_OPT_X_TLS_CACERTFILE, cfg_->CaFile.c_str());
    const int newContext = 0;
    Ldap().SetOption(ldap->Handle, LDAP_OPT_X_TLS_NEWCTX, &newContext);
    timeval timeout{10, 0};
    Ldap().SetOption(ldap->Handle, LDAP_OPT_NETWORK_TIMEOUT, &timeout);

    bool protectedLink = cfg_->Ldaps;
    if (!cfg_->Ldaps) {
        const int rc = Ldap().StartTlsS(ldap->Handle, nullptr, nullptr);
        if (rc == LDAP_SUCCESS) protectedLink = true;
        else if (!cfg_->AllowUnprotected) return fail(std::string("StartTLS failed: ") + Ldap().Err2string(rc));
    }

    int rc = LDAP_SUCCESS;
    if (!cfg_->SaslMech.empty()) {
        if (!protectedLink && cfg_->SaslMech != "GSSAPI") return fail("no password is sent over an unprotected connection");
        rc = Ldap().SaslInteractiveBindS(ldap->Handle, nullptr, cfg_->SaslMech.c_str(), nullptr, nullptr,
                                          LDAP_SASL_QUIET, SaslInteract, nullptr);
    } else {
        // A password goes out only with a name to bind as, and only over a protected link: with an
        // empty name the server takes the bind as anonymous and the password would be sent for
        // nothing (in the clear where an unprotected link is allowed).
        if (cfg_->BindDn.empty() && !cfg_->Password.empty()) return fail("no password is sent without a bind DN");
        if (!protectedLink && (!cfg_->BindDn.empty() || !cfg_->Password.empty()))
            return fail("no password is sent over an unprotected connection");
        berval password{static_cast<ber_len_t>(cfg_->Password.size()), const_cast<char*>(cfg_->Password.data())};
        rc = Ldap().SaslBindS(ldap->Handle, cfg_->BindDn.empty() ? nullptr : cfg_->BindDn.c_str(), LDAP_SASL_SIMPLE,
                              &password, nullptr, nullptr, nullptr);
    }
    if (rc != LDAP_SUCCESS) return fail(std::string("bind failed: ") + Ldap().Err2string(rc));

    // The container must exist: it is where group names are looked up.
    std::vector<TLdap::TEntry> base;
    rc = ldap->Search(path.BaseDn, LDAP_SCOPE_BASE, "(objectClass=*)", base, 1);
    if (rc != LDAP_SUCCESS || base.empty())
        return fail("the directory has no entry " + path.BaseDn + ": " + Ldap().Err2string(rc));
    ldap_ = std::move(ldap);
    container_ = base.front().Dn;
}

bool TAdsiMgr::IsUserInGroupDn(const std::string& MemberDn, const std::string& GroupDn)
{
    if (!Connected() || MemberDn.empty() || GroupDn.empty()) return false;
    std::string group = GroupDn;
    if (!EndsWithNoCase(GroupDn, container_)) group = GroupDn + "," + container_;
    const std::string member = EscapedFilterValue(MemberDn);
    const std::string filter = "(&(|(objectClass=group)(objectClass=groupOfNames)(objectClass=groupOfUniqueNames))"
                               "(|(member=" + member + ")(uniqueMember=" + member + ")))";
    std::vector<TLdap::TEntry> found;
    const int rc = ldap_->Search(group, LDAP_SCOPE_BASE, filter, found, 1);
    if (rc != LDAP_SUCCESS && rc != LDAP_NO_SUCH_OBJECT)
        LogDirectory(std::string("IsUserInGroupDn exception: ") + Ldap().Err2string(rc));
    return rc == LDAP_SUCCESS && !found.empty();
}

bool TAdsiMgr::DnToCanonical(const std::string& Dn, std::string& Canonical, std::string& ErrorText)
{
    Canonical.clear();
    ErrorText.clear();
    if (!Connected() || Dn.empty()) return false;
    std::vector<TLdap::TEntry> found;
    const int rc = ldap_->Search(Dn, LDAP_SCOPE_BASE, "(objectClass=*)", found, 1);
    std::string reason;
    if (rc != LDAP_SUCCESS || found.empty()) reason = Ldap().Err2string(rc == LDAP_SUCCESS ? LDAP_NO_SUCH_OBJECT : rc);
    else if (!CanonicalNameOfDn(found.front().Dn, Canonical)) reason = "not a distinguished name";
    if (reason.empty()) return true;
    Canonical.clear();
    ErrorText = Format("Error translating DN [%s] to CN: %s", Dn, reason);
    return false;
}

bool TAdsiMgr::CheckDnToCanonical(const std::string& Dn, std::string& Canonical)
{
    std::string error;
    const bool ok = DnToCanonical(Dn, Canonical, error);
    if (!error.empty()) ShowErrorMsg(error);
    return ok;
}

std::vector<TAdsiMgr::TFoundObject> TAdsiMgr::FindObjects(const std::string& Kind, const std::string& Text,
                                                          int32_t Limit)
{
    std::vector<TFoundObject> objects;
    if (!Connected()) return objects;
    const std::string kind = Lower(Kind);
    std::string classes;
    if (kind == "user" || kind == "usergroup") classes += "(objectClass=user)(objectClass=inetOrgPerson)(objectClass=person)";
    if (kind == "group" || kind == "usergroup")
        classes += "(objectClass=group)(objectClass=groupOfNames)(objectClass=groupOfUniqueNames)";
    if (kind == "computer") classes += "(objectClass=computer)";
    if (classes.empty()) return objects;
    const std::string text = EscapedFilterValue(Text);
    const std::string filter = "(&(|" + classes + ")(|(cn=*" + text + "*)(name=*" + text + "*)))";
    std::vector<TLdap::TEntry> found;
    ldap_->Search(container_, LDAP_SCOPE_SUBTREE, filter, found, Limit);
    for (TLdap::TEntry& entry : found) {
        // The most specific class is the last one a server lists.
        const std::string objectClass = entry.ObjectClasses.empty() ? std::string() : entry.ObjectClasses.back();
        objects.push_back({entry.Dn, objectClass, entry.Name});
    }
    return objects;
}

std::vector<std::string> TAdsiMgr::NamingDomains()
{
    std::vector<std::string> domains;
    if (!Connected()) return domains;
    const char* attributes[] = {"namingContexts", nullptr};
    LDAPMessage* result = nullptr;
    timeval timeout{15, 0};
    if (Ldap().SearchExtS(ldap_->Handle, "", LDAP_SCOPE_BASE, "(objectClass=*)", const_cast<char**>(attributes), 0,
                          nullptr, nullptr, &timeout, 1, &result) == LDAP_SUCCESS) {
        if (LDAPMessage* entry = Ldap().FirstEntry(ldap_->Handle, result)) {
            if (berval** list = Ldap().GetValuesLen(ldap_->Handle, entry, "namingContexts")) {
                for (berval** v = list; *v; ++v) {
                    std::string canonical;
                    if (CanonicalNameOfDn(std::string((*v)->bv_val, (*v)->bv_len), canonical) && !canonical.empty() &&
                        canonical.find('/') == std::string::npos)
                        domains.push_back(canonical);
                }
                Ldap().ValueFreeLen(list);
            }
        }
    }
    if (result) Ldap().Msgfree(result);
    return domains;
}

}  // namespace orbenta
