// The keys of the setting-string cipher, one per kind of secret: one table with a built-in key for
// each kind, and the installation's own keys, loaded at start from its key file (section
// "SettingKeys", "MailAndProxy={...}"). Every installation that shares a database or settings
// files must use the same keys, or the secrets stored by one do not read back on another: the
// users of a practice share the key file of the machine-wide folder.
//
// Stored secrets: new ones are sealed (SettingCrypt.h) and carry the mark "!" before the stored
// text, followed by "~" when sealed with the installation's key (neither is a character Base64
// holds). Secrets of earlier versions still read: "~" alone before the text, enciphered with the
// installation's key; no mark, enciphered with the built-in key. Each is rewritten sealed when it
// is next saved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orbenta {

class TCustomIniFile;

enum class TSettingKeyKind {
    MailAndProxy,      // passwords of the proxy and of the e-mail accounts
    DatabasePassword,  // the password of a database server connection
    DirectoryPlugins,  // the configuration texts of the directory plug-ins (their credentials)
    SiteSecret,        // the site secret of the replication client
    ThreeShape,        // the password of the Dental Desktop web service
    SecondOpinion,     // the client secret of the cloud image-analysis service
    InferenceApiKey,   // the API key of the AI inference service
    Rovuduze,          // the password of the osteoporosis-analysis service account
    Cameras,           // the passwords of the network cameras and the camera imaging server
};

// The key text: the installation's override when one was loaded, else the default.
std::string SettingKey(TSettingKeyKind Kind);

// Seals a secret for storing: with the installation's key when one is loaded, else with the
// built-in key. An empty text stays empty.
std::string EncipherSecret(TSettingKeyKind Kind, std::string_view Text);
// Reads a stored secret of any of the forms above. A sealed one that was changed or sealed with
// another key raises ESettingStringFormat; one that needs the installation's key reads as empty
// while none is loaded.
std::string DecipherSecret(TSettingKeyKind Kind, std::string_view Stored);

// Secrets sent to a server (mail account, cloud account, client secret, proxy) are sealed together
// with where they go: a changed destination (host, port, CA file) makes the stored secret
// unreadable, so that a changed row cannot send it elsewhere; the program asks for it again.
// Destination: the parts that name where the secret goes and the SHA-256 digest of the CA
// file's content (none when CaFile is empty; a file that cannot be read counts as a destination
// of its own), as one text.
std::string SecretDestination(const std::vector<std::string>& Parts, const std::string& CaFile);
// The destination of a service account's secret: the service's host and port and its CA file.
std::string ServiceSecretDestination(const std::string& Host, int32_t Port, const std::string& CaFile);
// Seals as EncipherSecret, with Destination as the seal's associated data.
std::string EncipherSecretFor(TSettingKeyKind Kind, std::string_view Text, std::string_view Destination);
// Opens a secret EncipherSecretFor sealed for this Destination. A secret sealed for another
// destination, or stored in one of the forms without a destination (earlier versions), raises
// ESettingStringFormat: it must be typed again. An empty text stays empty.
std::string DecipherSecretFor(TSettingKeyKind Kind, std::string_view Stored, std::string_view Destination);

// The installation's key file: "SettingKeys.ini" in CommonFolder when that is the machine-wide
// folder a practice group shares (group-readable, 0640), else in UserConfigFolder (0600).
std::string InstallationKeyFile(const std::string& CommonFolder, const std::string& UserConfigFolder);

// Loads the key file (LoadSettingKeys); a missing one is made first with new random keys,
// readable as InstallationKeyFile says, and never through a link. Raises Exception when it can
// neither be made nor read.
void LoadInstallationKeys(const std::string& FileName);

// How every program of the installation that seals or opens secrets loads its keys at start:
// the key file of InstallationKeyFile for the machine-wide folder CommonFolder and the user's
// own configuration folder of the programs ("<user configuration>/Orbenta", made when missing).
// A failure is logged and leaves the built-in keys.
void LoadProgramInstallationKeys(const std::string& CommonFolder);

// Reads the overrides of section "SettingKeys" (one key name per kind). A value that is not a
// 38-character key in GUID form ("{" 8-4-4-4-12 hexadecimal digits "}") is logged without its
// text and leaves the default. Main thread, at start-up; a later call replaces the overrides.
void LoadSettingKeys(const TCustomIniFile& Ini);

}  // namespace orbenta
