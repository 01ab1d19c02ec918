/*
 * Checks how secrets in the settings are turned into stored text and back, in an older form that
 * gives the same result for the same text and in a sealed form whose nonce and tag make changes
 * show. The same sample texts go through both forms, first with the program's own functions alone
 * and then against python3 and openssl, which derive the key and the layout on their own. The
 * later tests work one level up, with keys chosen by kind, secrets bound to a destination and the
 * key file of an installation. The loaded keys are shared state, so the tests that load keys end
 * by loading an empty configuration, which brings the defaults back.
 */
#include "foundation/settings/SettingCrypt.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "foundation/settings/SettingKeys.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/TestSupport.h"
#include "foundation/util/Base64.h"
#include "foundation/settings/HvxMemIniFile.h"
#include "platform/rtl/SysUtils.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;
using testing_support::RunToolCapture;

// This value must stay equal to the built-in MailAndProxy key, because DefaultsAndOverrides
// compares the two. KeyB only has to be well formed and different.
const std::string KeyA = "{5B7E3A90-C2D4-4F61-8E0B-7A93D1C6F284}";
const std::string KeyB = "{A6F41B2E-5C07-4D38-B2E1-94C07A3E6F15}";

// The lengths 7, 8 and 9 lie around the 8-byte block of triple DES, where an error in carrying
// over to the next block would show. The text with a NUL needs its explicit length of 10, since a
// plain literal would end after "nul". The list is built on the first call and handed out by
// reference, so callers can loop over it without a copy.
const std::vector<std::string>& SampleTexts()
{
    static const std::vector<std::string> texts = {
        "x", "secret", "1234567", "12345678", "123456789", "a password of some length, 40 bytes long",
        "Grüße – ü", std::string("nul\0inside", 10), std::string(1000, 'q'),
    };
    return texts;
}

TEST(SettingCrypt, EmptyStaysEmpty)
{
    EXPECT_EQ("", EncryptSettingString(KeyA, ""));
    EXPECT_EQ("", DecryptSettingString(KeyA, ""));
}

// The cipher works as a stream, so nothing is padded: 9 bytes of text give 9 bytes of cipher text,
// and Base64 alone makes the stored form longer.
TEST(SettingCrypt, RoundTripKeepsTheLength)
{
    for (const std::string& text : SampleTexts()) {
        SCOPED_TRACE(text.substr(0, 20));
        const std::string stored = EncryptSettingString(KeyA, text);
        std::string cipherText;
        ASSERT_TRUE(TryDecodeBase64(stored, cipherText));
        EXPECT_EQ(text.size(), cipherText.size());
        EXPECT_NE(text, cipherText);
        // No random part goes into this form, so the same key and text give the same stored text
        // again. The sealed form below behaves the other way round.
        EXPECT_EQ(stored, EncryptSettingString(KeyA, text));
        EXPECT_EQ(text, DecryptSettingString(KeyA, stored));
        // Another key: another stored text, and the wrong key deciphers to other text without an error.
        EXPECT_NE(stored, EncryptSettingString(KeyB, text));
        // The result depends on the fixed keys alone and is the same in each run. With the
        // one-byte text "x", another pair of keys could by chance decipher to the same byte, so a
        // changed KeyA or KeyB can make this line fail without a fault in the cipher.
        EXPECT_NE(text, DecryptSettingString(KeyB, stored));
    }
}

TEST(SettingCrypt, TamperedTexts)
{
    EXPECT_EQ("Input is not an valid MIME64 Format.", MessageOf<ESettingStringFormat>([] {
                  DecryptSettingString(KeyA, "not base64!");
              }));
    // These 15 bytes become exactly 20 Base64 characters without "=". Cutting off the first leaves
    // 19, which is not a multiple of four, so the decoder refuses the text before anything is
    // deciphered.
    const std::string stored = EncryptSettingString(KeyA, "secret password");
    EXPECT_NE("<no exception>", MessageOf<ESettingStringFormat>([&] { DecryptSettingString(KeyA, stored.substr(1)); }));
    // A changed character that is still Base64 deciphers to other text of the same length.
    std::string changed = stored;
    // The choice between 'A' and 'B' makes sure that the character really changes, whatever it
    // was. Character 3 holds the low six bits of the third cipher byte, so the text still decodes
    // to 15 bytes, and this form has no tag that would reveal the change.
    changed[3] = changed[3] == 'A' ? 'B' : 'A';
    const std::string plain = DecryptSettingString(KeyA, changed);
    EXPECT_EQ(15u, plain.size());
    EXPECT_NE("secret password", plain);
}

// New secrets: a new nonce for every text, and nothing read back from a changed text or with
// another key.
TEST(SettingCrypt, SealedTextsRoundTripAndRefuseChanges)
{
    // Empty text is a case of its own: it is stored as empty text, not as a nonce and a tag around
    // nothing, so an unset secret stays recognisable as unset.
    EXPECT_EQ("", SealSettingString(KeyA, ""));
    EXPECT_EQ("", OpenSealedSettingString(KeyA, ""));
    // A wrong key, a changed byte and a cut text share this one message, so the caller cannot tell
    // from it which of them happened.
    const std::string refused = "The stored secret cannot be read: it was changed or enciphered with another key.";
    for (const std::string& text : SampleTexts()) {
        SCOPED_TRACE(text.substr(0, 20));
        const std::string stored = SealSettingString(KeyA, text);
        EXPECT_NE(stored, SealSettingString(KeyA, text)) << "the same text gives another stored text each time";
        EXPECT_EQ(text, OpenSealedSettingString(KeyA, stored));
        std::string sealed;
        ASSERT_TRUE(TryDecodeBase64(stored, sealed));
        // The layout is a 12-byte nonce, the cipher text and a 16-byte tag. For "secret" that is
        // 12 + 6 + 16 = 34 bytes before Base64.
        EXPECT_EQ(12 + text.size() + 16, sealed.size());
        EXPECT_EQ(refused, MessageOf<ESettingStringFormat>([&] { OpenSealedSettingString(KeyB, stored); }));
        // Any changed byte (nonce, cipher text or tag), and a text cut short.
        for (const size_t at : {size_t{0}, size_t{12}, sealed.size() - 1}) {
            std::string changed = sealed;
            // Flipping one bit guarantees a different byte. For the text "x" the sealed form has
            // 29 bytes, and the offsets 0, 12 and 28 hit the nonce, the single cipher byte and the
            // end of the tag.
            changed[at] = static_cast<char>(changed[at] ^ 0x01);
            EXPECT_EQ(refused, MessageOf<ESettingStringFormat>([&] { OpenSealedSettingString(KeyA, EncodeBase64(changed)); }))
                << at;
        }
        // For "x" the shortened form has 28 bytes, just the size of a nonce and a tag around empty
        // text. A check of the length alone would let it through, so the tag has to refuse it.
        EXPECT_EQ(refused, MessageOf<ESettingStringFormat>(
                               [&] { OpenSealedSettingString(KeyA, EncodeBase64(sealed.substr(0, sealed.size() - 1))); }));
    }
    // Five decoded bytes cannot even hold the nonce. This must end in the same refusal and not in
    // a read past the end, while text that is not Base64 at all keeps its own message.
    EXPECT_EQ(refused, MessageOf<ESettingStringFormat>([] { OpenSealedSettingString(KeyA, EncodeBase64("short")); }));
    EXPECT_EQ("Input is not an valid MIME64 Format.",
              MessageOf<ESettingStringFormat>([] { OpenSealedSettingString(KeyA, "not base64!"); }));
}

// Python's cryptography package, told only what the header describes, opens what we seal and
// seals what we open.
TEST(SettingCrypt, APeerOpensSealedTextsAndSealsThem)
{
    // The script runs with -c, so argv[1] is the direction, argv[2] the key text and argv[3] the
    // optional associated data. The AES key is the SHA-256 of a fixed prefix followed by the key
    // text, braces included. Text or sealed data comes in on standard input. The nonce is a fixed
    // 12 bytes when sealing, which keeps the peer's output the same from run to run.
    const std::string script = R"(
import base64, hashlib, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
key = hashlib.sha256(b"AES-256-GCM:" + sys.argv[2].encode()).digest()
data = sys.stdin.buffer.read()
aad = sys.argv[3].encode() if len(sys.argv) > 3 else None
if sys.argv[1] == "open":
    raw = base64.b64decode(data)
    sys.stdout.buffer.write(AESGCM(key).decrypt(raw[:12], raw[12:], aad))
else:
    nonce = b"0123456789ab"
    sys.stdout.buffer.write(base64.b64encode(nonce + AESGCM(key).encrypt(nonce, data, aad)))
)";
    // Importing the package first separates a machine without it, where the test is skipped, from
    // a real mismatch, where the exit codes checked below fail the test.
    const auto probe = RunToolCapture({"python3", "-c", "import cryptography.hazmat.primitives.ciphers.aead"}, "");
    if (probe.ExitCode != 0) GTEST_SKIP() << "no python3 cryptography package: " << probe.Output;
    for (const std::string& text : SampleTexts()) {
        SCOPED_TRACE(text.substr(0, 20));
        const auto opened = RunToolCapture({"python3", "-c", script, "open", KeyA}, SealSettingString(KeyA, text));
        ASSERT_EQ(0, opened.ExitCode) << opened.Output;
        EXPECT_EQ(text, opened.Output);
        const auto sealed = RunToolCapture({"python3", "-c", script, "seal", KeyA}, text);
        ASSERT_EQ(0, sealed.ExitCode) << sealed.Output;
        EXPECT_EQ(text, OpenSealedSettingString(KeyA, sealed.Output));
        // With associated data (where the secret goes): the peer's tag covers the same bytes.
        const auto openedFor = RunToolCapture({"python3", "-c", script, "open", KeyA, "pop3 mail.example:995"},
                                              SealSettingString(KeyA, text, "pop3 mail.example:995"));
        ASSERT_EQ(0, openedFor.ExitCode) << openedFor.Output;
        EXPECT_EQ(text, openedFor.Output);
        const auto sealedFor = RunToolCapture({"python3", "-c", script, "seal", KeyA, "pop3 mail.example:995"}, text);
        ASSERT_EQ(0, sealedFor.ExitCode) << sealedFor.Output;
        // The associated data is not stored in the sealed text; it only goes into the tag. The
        // reader must therefore supply the same bytes again, and the two lines below show that a
        // different host and a left-out argument are both refused.
        EXPECT_EQ(text, OpenSealedSettingString(KeyA, sealedFor.Output, "pop3 mail.example:995"));
        EXPECT_THROW(OpenSealedSettingString(KeyA, sealedFor.Output, "pop3 evil.example:995"), ESettingStringFormat);
        EXPECT_THROW(OpenSealedSettingString(KeyA, sealedFor.Output), ESettingStringFormat);
    }
}

// The openssl command line, told only what the header describes, reads and writes the same form.
class SettingCryptOpenSsl : public ::testing::Test {
protected:
    // Derives key and start vector with openssl alone, so that an error in the program's own
    // derivation cannot cancel itself out. A skip or a failed ASSERT here also keeps the test body
    // from running with an empty keyHex or ivHex.
    void SetUp() override
    {
        const auto digest = RunToolCapture({"openssl", "dgst", "-sha256"}, KeyA);
        if (digest.ExitCode != 0) GTEST_SKIP() << "no openssl command: " << digest.Output;
        // The text before the digest differs between openssl versions, so the digest is found by
        // the "= " in front of it.
        const size_t eq = digest.Output.find("= ");
        ASSERT_NE(std::string::npos, eq);
        // 48 hex digits are 24 bytes, the three 8-byte keys of triple DES. The other 16 digits of
        // the SHA-256 are not used.
        keyHex = digest.Output.substr(eq + 2, 48);
        // The start vector is one block of eight 0xFF bytes enciphered with the key itself.
        // Without -nopad openssl would add a padding block and return 16 bytes, and the size check
        // below would fail.
        const auto iv = RunToolCapture({"openssl", "enc", "-des-ede3", "-nopad", "-K", keyHex}, std::string(8, '\xff'));
        ASSERT_EQ(0, iv.ExitCode) << iv.Output;
        ASSERT_EQ(8u, iv.Output.size());
        static const char* hex = "0123456789abcdef";
        for (const char c : iv.Output) {
            // The cast matters where char is signed: a byte such as 0xF0 would otherwise be
            // negative and index in front of the table.
            ivHex.push_back(hex[static_cast<unsigned char>(c) >> 4]);
            ivHex.push_back(hex[static_cast<unsigned char>(c) & 15]);
        }
    }

    std::vector<std::string> Enc(bool decrypt) const
    {
        // -a selects Base64 and -A keeps it on one line. Without -A openssl breaks long output
        // into lines, which shows with the 1000-byte sample.
        std::vector<std::string> args{"openssl", "enc", "-des-ede3-cfb", "-K", keyHex, "-iv", ivHex, "-a", "-A"};
        if (decrypt) args.push_back("-d");
        return args;
    }

    std::string keyHex;
    std::string ivHex;
};

TEST_F(SettingCryptOpenSsl, ReadsWhatWeWriteAndBack)
{
    for (const std::string& text : SampleTexts()) {
        SCOPED_TRACE(text.substr(0, 20));
        const auto plain = RunToolCapture(Enc(true), EncryptSettingString(KeyA, text) + "\n");
        ASSERT_EQ(0, plain.ExitCode) << plain.Output;
        EXPECT_EQ(text, plain.Output);

        const auto stored = RunToolCapture(Enc(false), text);
        ASSERT_EQ(0, stored.ExitCode) << stored.Output;
        EXPECT_EQ(text, DecryptSettingString(KeyA, Trim(stored.Output)));
    }
}

// A secret sealed for a destination opens only for the same destination: another host or port,
// another CA file content, or an unreadable CA file each refuse it, as do the forms stored without
// a destination by earlier versions.
TEST(SettingKeys, ASecretSealedForADestinationOpensOnlyThere)
{
    testing_support::TTempFolder temp("secret-destination");
    const std::string ca = temp.PathOf("ca.pem");
    testing_support::WriteWholeFile(ca, "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
    // The destination takes in the content of the CA file as it is at this call. The value in
    // "here" therefore stays tied to the AAAA file even after the file is rewritten below.
    const std::string here = ServiceSecretDestination("mail.example", 995, ca);
    const std::string stored = EncipherSecretFor(TSettingKeyKind::MailAndProxy, "s3cret", here);
    EXPECT_EQ("s3cret", DecipherSecretFor(TSettingKeyKind::MailAndProxy, stored, here));
    // An empty stored text means that no secret is set, so it gives empty text and no error.
    EXPECT_EQ("", DecipherSecretFor(TSettingKeyKind::MailAndProxy, "", here));
    // The parts are told apart, not only joined.
    EXPECT_NE(SecretDestination({"ab", "c"}, ""), SecretDestination({"a", "bc"}, ""));

    // Each row differs from "here" in a single part, so a refusal can be traced to that part.
    // Building the destination for a missing file must not throw, because that happens here,
    // outside the EXPECT_THROW below.
    const std::vector<std::pair<const char*, std::string>> elsewhere = {
        {"another host", ServiceSecretDestination("127.0.0.1", 995, ca)},
        {"another port", ServiceSecretDestination("mail.example", 1995, ca)},
        {"no CA file", ServiceSecretDestination("mail.example", 995, "")},
        {"a missing CA file", ServiceSecretDestination("mail.example", 995, temp.PathOf("none.pem"))},
    };
    for (const auto& [name, destination] : elsewhere) {
        SCOPED_TRACE(name);
        EXPECT_THROW(DecipherSecretFor(TSettingKeyKind::MailAndProxy, stored, destination), ESettingStringFormat);
    }
    // The path stays the same and only the content changes, so the destination has to be computed
    // again for the change to count.
    testing_support::WriteWholeFile(ca, "-----BEGIN CERTIFICATE-----\nBBBB\n-----END CERTIFICATE-----\n");
    EXPECT_THROW(DecipherSecretFor(TSettingKeyKind::MailAndProxy, stored, ServiceSecretDestination("mail.example", 995, ca)),
                 ESettingStringFormat);

    // The first form is sealed but carries no destination, the second is the older form without a
    // tag. DecipherSecret accepts both kinds, but DecipherSecretFor must not, or a secret could be
    // moved to another destination by storing it in an old form.
    for (const std::string& old : {EncipherSecret(TSettingKeyKind::MailAndProxy, "s3cret"),
                                   EncryptSettingString(SettingKey(TSettingKeyKind::MailAndProxy), "s3cret")}) {
        SCOPED_TRACE(old);
        EXPECT_THROW(DecipherSecretFor(TSettingKeyKind::MailAndProxy, old, here), ESettingStringFormat);
    }
}

TEST(SettingKeys, DefaultsAndOverrides)
{
    TCoreTestDouble core;
    EXPECT_EQ(KeyA, SettingKey(TSettingKeyKind::MailAndProxy));

    THvxMemIniFile ini;
    ini.WriteString("SettingKeys", "MailAndProxy", KeyB);
    LoadSettingKeys(ini);
    EXPECT_EQ(KeyB, SettingKey(TSettingKeyKind::MailAndProxy));

    // A malformed key is logged without its text and leaves the default.
    for (const char* bad : {"{5B7E3A90-C2D4-4F61-8E0B-7A93D1C6F28}", "5B7E3A90-C2D4-4F61-8E0B-7A93D1C6F2841",
                            "{5B7E3A90XC2D4-4F61-8E0B-7A93D1C6F284}", "{5B7E3A90-C2D4-4F61-8E0B-7A93D1C6F28G}"}) {
        // The four texts fail for different reasons: a digit too few, no braces, an X in place of
        // a hyphen, and a G that is not a hex digit. The last two have the right length of 38, so
        // a check of the length alone is not enough.
        SCOPED_TRACE(bad);
        ini.WriteString("SettingKeys", "MailAndProxy", bad);
        const size_t logs = core.Logs().size();
        LoadSettingKeys(ini);
        // In the first pass KeyB is still loaded. Getting KeyA here shows that a malformed entry
        // brings back the default and does not keep the key loaded before.
        EXPECT_EQ(KeyA, SettingKey(TSettingKeyKind::MailAndProxy));
        ASSERT_EQ(logs + 1, core.Logs().size());
        EXPECT_EQ(std::string::npos, core.Logs().back().Text.find(bad));
    }
    ini.EraseSection("SettingKeys");
    LoadSettingKeys(ini);
    EXPECT_EQ(KeyA, SettingKey(TSettingKeyKind::MailAndProxy));
}

}  // namespace
}  // namespace orbenta

namespace orbenta {
namespace {

// A new installation makes its own random keys once and enciphers new secrets with them; what the
// built-in key enciphered still reads. Another installation (another key file) cannot read them.
TEST(SettingKeys, AnInstallationMakesItsOwnKeyFileAndStillReadsTheBuiltInForm)
{
    testing_support::TTempFolder temp("keys");
    // Without an installation key new secrets are sealed with the built-in key.
    const std::string builtIn = EncipherSecret(TSettingKeyKind::DatabasePassword, "built-in secret");
    // The marks in front tell the stored forms apart: "!" is sealed with the built-in key, "!~"
    // sealed with the installation's key, "~" the older form with the installation's key, and no
    // mark the older form with the built-in key. Neither "!" nor "~" occurs in Base64, so a mark
    // cannot be mistaken for data.
    EXPECT_EQ('!', builtIn.front());
    EXPECT_EQ("built-in secret",
              OpenSealedSettingString(SettingKey(TSettingKeyKind::DatabasePassword), builtIn.substr(1)));
    // What earlier versions stored with the built-in key.
    const std::string oldForm = EncryptSettingString(SettingKey(TSettingKeyKind::DatabasePassword), "old secret");
    EXPECT_EQ("old secret", DecipherSecret(TSettingKeyKind::DatabasePassword, oldForm));

    // The folder "common" does not exist yet, so the choice falls on the second folder. Once
    // "common" has been made further down, the same call chooses it.
    const std::string file = InstallationKeyFile(temp.PathOf("common"), temp.Path().string());
    EXPECT_EQ(temp.PathOf("SettingKeys.ini"), file);
    // With the umask at 0 the system takes no permission bits away, so the 0600 found below has to
    // come from the code that makes the file and not from the environment of the test.
    const mode_t previous = ::umask(0);
    LoadInstallationKeys(file);
    ::umask(previous);
    struct stat st {};
    ASSERT_EQ(0, ::stat(file.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    const std::string key = SettingKey(TSettingKeyKind::DatabasePassword);
    EXPECT_NE(KeyA, key);
    EXPECT_NE(SettingKey(TSettingKeyKind::MailAndProxy), key);
    const std::string stored = EncipherSecret(TSettingKeyKind::DatabasePassword, "new secret");
    EXPECT_EQ("!~", stored.substr(0, 2));
    EXPECT_EQ("new secret", OpenSealedSettingString(key, stored.substr(2)));
    EXPECT_EQ("new secret", DecipherSecret(TSettingKeyKind::DatabasePassword, stored));
    EXPECT_EQ("old secret", DecipherSecret(TSettingKeyKind::DatabasePassword, oldForm));
    EXPECT_EQ("built-in secret", DecipherSecret(TSettingKeyKind::DatabasePassword, builtIn));
    // What earlier versions stored with the installation's key.
    const std::string oldInstallationForm = "~" + EncryptSettingString(key, "older secret");
    EXPECT_EQ("older secret", DecipherSecret(TSettingKeyKind::DatabasePassword, oldInstallationForm));
    EXPECT_EQ("", EncipherSecret(TSettingKeyKind::DatabasePassword, ""));

    // The same file gives the same keys on the next start.
    LoadInstallationKeys(file);
    // The first load made the file, this one finds it. New keys on each start would make the
    // secrets stored before unreadable.
    EXPECT_EQ(key, SettingKey(TSettingKeyKind::DatabasePassword));

    // In a folder a practice group shares, the group may read the keys (0640).
    std::filesystem::create_directories(temp.PathOf("common"));
    // The mode is set with chmod because the mode of a newly made folder is cut by the umask.
    // 02770 gives the group full access and sets the set-group-ID bit, which on Linux passes the
    // folder's group on to new files.
    ASSERT_EQ(0, ::chmod(temp.PathOf("common").c_str(), 02770));
    const std::string shared = InstallationKeyFile(temp.PathOf("common"), temp.Path().string());
    EXPECT_EQ(temp.PathOf("common/SettingKeys.ini"), shared);
    LoadInstallationKeys(shared);
    ASSERT_EQ(0, ::stat(shared.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_THROW(DecipherSecret(TSettingKeyKind::DatabasePassword, stored), ESettingStringFormat)
        << "another installation";

    THvxMemIniFile none;
    // Loading a configuration without keys also drops the installation's key. A "!~" text then
    // gives empty text and no exception, unlike the case above, where a key is loaded but is the
    // wrong one.
    LoadSettingKeys(none);
    EXPECT_EQ("", DecipherSecret(TSettingKeyKind::DatabasePassword, stored)) << "no installation key loaded";
}

}  // namespace
}  // namespace orbenta
