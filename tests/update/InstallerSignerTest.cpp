/*
 * Tests the installer signer check and the rules that tell how the running copy was installed,
 * using PlatformCalls whose lambdas answer from test data. FakeSigning maps file names to signers,
 * returns a fixed trust code, and counts signer reads and trust calls so tests can prove which
 * lookups happened. LogCapture gathers the one log line each verdict writes. Table tests cover
 * trustStatusFor, sameSigner, verdictFor, normalisePath, samePath, installKindFrom,
 * installerArguments and isoDate. The last test calls verifyInstallerSignature and
 * detectInstallKind without a PlatformCalls argument.
 */
#include <gtest/gtest.h>

#include "support/TempFolder.h"
#include "update/InstallKind.h"
#include "update/InstallerSigner.h"

#include <map>

namespace bmc::update::test
{
namespace
{
// Keeps what is written to JUCE's log while it lives.
class LogCapture : public juce::Logger
{
public:
    // Becomes JUCE's current logger on construction and clears it on destruction, so each capture
    // must be scoped to one check; the loops declare a new one per case.
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;
};

// A stand-in for the signer layer: signers and trust answers by file name.
struct FakeSigning
{
    juce::File module;
    // Keyed by bare file name. A name not in the map yields a default CodeSigner, which the code
    // under test treats as having no signature.
    std::map<juce::String, platform::CodeSigner> signers;
    juce::uint32 trustAnswer = trustResult::ok;
    // The counters let tests prove that a lookup was skipped, for example that no trust check
    // happened.
    int signerReads = 0, trustChecks = 0;

    PlatformCalls calls()
    {
        PlatformCalls c;
        c.currentModuleFile = [this] { return module; };
        c.readCodeSigner = [this] (const juce::File& file)
        {
            ++signerReads;
            const auto found = signers.find (file.getFileName());
            return found == signers.end() ? platform::CodeSigner() : found->second;
        };
        c.verifyCodeTrust = [this] (const juce::File&)
        {
            ++trustChecks;
            return trustAnswer;
        };
        return c;
    }
};

// AB12 appears in every verdict log line after the running signer's bracketed subject.
const platform::CodeSigner vendor { "CN=BRINDLEMOSSCOVE, O=BRINDLEMOSSCOVE", "CN=Code Signing CA 1", "AB12" };
} // namespace

TEST (InstallerSigner, TrustStatusTable)
{
    struct Case
    {
        juce::uint32 result;
        TrustStatus withSigner, withoutSigner;
    };
    // Code 0 is trusted only when a signer was read. Three codes give revocationUnknown with a
    // signer and untrusted without one. Three more give noSignature when no signer was read. The
    // last two are untrusted either way.
    const Case cases[] = {
        { 0, TrustStatus::trusted, TrustStatus::untrusted },
        { 0x80092012u, TrustStatus::revocationUnknown, TrustStatus::untrusted },
        { 0x80092013u, TrustStatus::revocationUnknown, TrustStatus::untrusted },
        { 0x800B010Eu, TrustStatus::revocationUnknown, TrustStatus::untrusted },
        { 0x800B0001u, TrustStatus::untrusted, TrustStatus::noSignature },
        { 0x800B0003u, TrustStatus::untrusted, TrustStatus::noSignature },
        { 0x800B0100u, TrustStatus::untrusted, TrustStatus::noSignature },
        { 0x800B0109u, TrustStatus::untrusted, TrustStatus::untrusted },
        { 0x80096010u, TrustStatus::untrusted, TrustStatus::untrusted },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (trustStatusFor (c.result, true), c.withSigner) << std::hex << c.result;
        EXPECT_EQ (trustStatusFor (c.result, false), c.withoutSigner) << std::hex << c.result;
    }
}

TEST (InstallerSigner, CheckDetails)
{
    temolan::test::TempFolder temp;
    FakeSigning fake;
    const auto signedFile = temp.getFolder().getChildFile ("signed.exe");
    const auto plainFile = temp.getFolder().getChildFile ("plain.exe");
    signedFile.replaceWithText ("x");
    plainFile.replaceWithText ("x");
    fake.signers["signed.exe"] = vendor;

    // A missing file, a directory and a default File all give the detail "no such file", with
    // status noSignature.
    const auto missing = checkAuthenticode (temp.getFolder().getChildFile ("none.exe"), true, fake.calls());
    EXPECT_EQ (missing.detail, "no such file");
    EXPECT_EQ (missing.status, TrustStatus::noSignature);
    EXPECT_EQ (checkAuthenticode (temp.getFolder(), true, fake.calls()).detail, "no such file");
    EXPECT_EQ (checkAuthenticode (juce::File(), false, fake.calls()).detail, "no such file");

    // With the trust check switched off, a read signer alone yields trusted, and the trust call
    // count stays at zero.
    const auto notAsked = checkAuthenticode (signedFile, false, fake.calls());
    EXPECT_EQ (notAsked.detail, "signer read, trust not asked");
    EXPECT_EQ (notAsked.status, TrustStatus::trusted);
    EXPECT_EQ (notAsked.subject, vendor.subject);
    EXPECT_EQ (notAsked.issuer, vendor.issuer);
    EXPECT_EQ (notAsked.thumbprint, vendor.thumbprint);
    EXPECT_EQ (fake.trustChecks, 0);

    const auto unsignedInfo = checkAuthenticode (plainFile, false, fake.calls());
    // No signer was read for this file, so it reports no embedded signature.
    EXPECT_EQ (unsignedInfo.detail, "no embedded signature");
    EXPECT_EQ (unsignedInfo.status, TrustStatus::noSignature);

    fake.trustAnswer = 0x800B0100u;
    // Trust is still asked for an unsigned file when requested. The code is printed as 0x plus
    // eight zero-padded lower-case hex digits, so 0x92013 shows as 0x00092013.
    EXPECT_EQ (checkAuthenticode (plainFile, true, fake.calls()).detail, "WinVerifyTrust 0x800b0100");
    fake.trustAnswer = 0;
    EXPECT_EQ (checkAuthenticode (signedFile, true, fake.calls()).detail, "WinVerifyTrust 0x00000000");
    fake.trustAnswer = 0x92013u;
    EXPECT_EQ (checkAuthenticode (signedFile, true, fake.calls()).detail, "WinVerifyTrust 0x00092013");
}

TEST (InstallerSigner, VerdictsAndLogLines)
{
    temolan::test::TempFolder temp;
    const auto module = temp.getFolder().getChildFile ("TEMOLAN.exe");
    const auto installer = temp.getFolder().getChildFile ("Setup.exe");
    module.replaceWithText ("m");
    installer.replaceWithText ("i");

    auto otherIssuer = vendor;
    otherIssuer.issuer = "CN=Someone Else CA";
    auto otherSubject = vendor;
    otherSubject.subject = "CN=Someone Else";

    struct Case
    {
        const char* name;
        std::optional<platform::CodeSigner> installerSigner;
        juce::uint32 trust;
        bool installerExists;
        SignatureVerdict expected;
        const char* logEnd;
    };
    // Each case fixes the installer's signer, the trust code and whether the file exists. The log
    // line must start with the running signer and AB12, and end with the detail followed by the
    // verdict.
    const Case cases[] = {
        { "same signer, trusted", vendor, 0, true, SignatureVerdict::accepted,
          "WinVerifyTrust 0x00000000: accepted" },
        { "same signer, revocation offline", vendor, 0x80092013u, true, SignatureVerdict::revocationUnknown,
          "WinVerifyTrust 0x80092013: revocation not checked, not installed" },
        { "same subject, other issuer", otherIssuer, 0, true, SignatureVerdict::refused,
          "WinVerifyTrust 0x00000000: refused" },
        { "other subject", otherSubject, 0, true, SignatureVerdict::refused, ": refused" },
        { "same signer, distrusted", vendor, 0x800B0109u, true, SignatureVerdict::refused,
          "WinVerifyTrust 0x800b0109: refused" },
        { "installer unsigned", std::nullopt, 0x800B0100u, true, SignatureVerdict::refused,
          "installer signer [] , WinVerifyTrust 0x800b0100: refused" },
        { "installer missing", vendor, 0, false, SignatureVerdict::refused, "no such file: refused" },
    };

    for (const auto& c : cases)
    {
        FakeSigning fake;
        fake.module = module;
        // The running module is signed by the same signer in every case, so only the installer
        // side varies.
        fake.signers["TEMOLAN.exe"] = vendor;
        if (c.installerSigner)
            fake.signers["Setup.exe"] = *c.installerSigner;
        fake.trustAnswer = c.trust;

        LogCapture log;
        const auto file = c.installerExists ? installer : temp.getFolder().getChildFile ("gone.exe");
        EXPECT_EQ (verifyInstallerSignature (file, fake.calls()), c.expected) << c.name;
        // Exactly one log line per verdict, whatever the outcome.
        ASSERT_EQ (log.lines.size(), 1) << c.name;
        EXPECT_TRUE (log.lines[0].startsWith ("Update: running signer [" + vendor.subject + "] AB12, installer signer ["))
            << log.lines[0];
        EXPECT_TRUE (log.lines[0].endsWith (c.logEnd)) << log.lines[0];
    }
}

TEST (InstallerSigner, UnsignedRunningModuleLooksAtNothingElse)
{
    temolan::test::TempFolder temp;
    FakeSigning fake;
    fake.module = temp.getFolder().getChildFile ("TEMOLAN.exe");
    fake.module.replaceWithText ("m");
    const auto installer = temp.getFolder().getChildFile ("Setup.exe");
    installer.replaceWithText ("i");
    fake.signers["Setup.exe"] = vendor;

    LogCapture log;
    EXPECT_EQ (verifyInstallerSignature (installer, fake.calls()), SignatureVerdict::unsignedBuild);
    // When the running module has no signer, the installer is never read and trust is never asked.
    EXPECT_EQ (fake.signerReads, 1);   // the running module only
    EXPECT_EQ (fake.trustChecks, 0);
    ASSERT_EQ (log.lines.size(), 1);
    // The log line names the running module's file.
    EXPECT_TRUE (log.lines[0].startsWith ("Update: TEMOLAN.exe ")) << log.lines[0];
}

TEST (InstallerSigner, SameSignerAndVerdictRule)
{
    SignerInfo a;
    a.subject = "CN=A";
    a.issuer = "CN=CA";
    auto b = a;
    // Subject and issuer are compared exactly and case-sensitively, and two empty signers never
    // count as the same.
    EXPECT_TRUE (sameSigner (a, b));
    b.issuer = "cn=CA";
    EXPECT_FALSE (sameSigner (a, b));
    b = a;
    b.subject = "CN=a";
    EXPECT_FALSE (sameSigner (a, b));
    SignerInfo empty;
    EXPECT_FALSE (sameSigner (empty, empty));

    SignerInfo inst = a;
    for (const auto& [status, verdict] : { std::pair { TrustStatus::trusted, SignatureVerdict::accepted },
                                           std::pair { TrustStatus::revocationUnknown, SignatureVerdict::revocationUnknown },
                                           std::pair { TrustStatus::untrusted, SignatureVerdict::refused },
                                           std::pair { TrustStatus::noSignature, SignatureVerdict::refused } })
    {
        inst.status = status;
        EXPECT_EQ (verdictFor (a, inst), verdict);
    }
    // An empty running signer gives unsignedBuild whatever the installer's status is.
    EXPECT_EQ (verdictFor (empty, inst), SignatureVerdict::unsignedBuild);
}

TEST (InstallKindRules, PathNormalisingAndComparing)
{
    const std::pair<const char*, const char*> normalised[] = {
        { "  \"C:/Program Files/TEMOLAN/\"  ", "C:\\Program Files\\TEMOLAN" },
        { "'C:\\Apps\\TEMOLAN\\\\'", "C:\\Apps\\TEMOLAN" },
        { "\"C:\\Apps", "C:\\Apps" },
        { "C:\\", "C:" },
        { "\\", "" },
        { "", "" },
        { "\"\"", "" },
    };
    for (const auto& [text, expected] : normalised)
        EXPECT_EQ (normalisePath (text), expected) << text;

    struct Case
    {
        const char* a;
        const char* b;
        bool same;
    };
    // Comparison ignores case after normalising. An empty result never matches, even another empty
    // one, so "\" against "C:\" is false.
    const Case cases[] = {
        { "\"c:/program files/temolan/\"", "C:\\Program Files\\TEMOLAN", true },
        { "C:\\Program Files\\TEMOLAN", "C:\\Program Files\\TEMOLAN\\", true },
        { "C:\\Program Files\\TEMOLAN", "C:\\Program Files\\TEMOLAN2", false },
        { "", "", false },
        { "", "C:\\", false },
        { "\\", "C:\\", false },
        { "\"\"", "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (samePath (c.a, c.b), c.same) << c.a << " | " << c.b;
}

TEST (InstallKindRules, KindFromItsSigns)
{
    for (const bool uninstaller : { false, true })
        for (const bool registry : { false, true })
        {
            // Running as an app package wins over both other signs; otherwise either an
            // uninstaller or a registry record means installed.
            EXPECT_EQ (installKindFrom (true, uninstaller, registry), InstallKind::packaged);
            EXPECT_EQ (installKindFrom (false, uninstaller, registry),
                       uninstaller || registry ? InstallKind::installed : InstallKind::portable);
        }
}

TEST (InstallKindRules, DetectionReadsTheModuleFolder)
{
    temolan::test::TempFolder temp;
    const auto folder = temp.getFolder().getChildFile ("Program Files").getChildFile ("TEMOLAN");
    ASSERT_TRUE (folder.createDirectory());
    const auto module = folder.getChildFile ("TEMOLAN.exe");
    module.replaceWithText ("m");

    struct Case
    {
        const char* name;
        bool packaged;
        bool uninstaller;
        juce::String recordedPath;
        InstallKind expected;
    };
    const auto path = folder.getFullPathName();
    const Case cases[] = {
        { "nothing", false, false, {}, InstallKind::portable },
        { "uninstaller only", false, true, {}, InstallKind::installed },
        { "recorded folder", false, false, "\"" + path.toUpperCase() + "/\"", InstallKind::installed },
        { "other recorded folder", false, false, path + "-old", InstallKind::portable },
        { "packaged", true, true, path, InstallKind::packaged },
    };

    for (const auto& c : cases)
    {
        // The folder persists across cases, so each case creates or deletes unins000.exe itself.
        const auto uninstaller = folder.getChildFile ("unins000.exe");
        if (c.uninstaller)
            uninstaller.replaceWithText ("u");
        else
            uninstaller.deleteFile();

        juce::String askedId;
        PlatformCalls calls;
        calls.runsAsAppPackage = [&] { return c.packaged; };
        calls.currentModuleFile = [&] { return module; };
        calls.readSetupAppPath = [&] (const juce::String& id)
        {
            askedId = id;
            return c.recordedPath;
        };

        EXPECT_EQ (detectInstallKind ("{1234}", calls), c.expected) << c.name;
        if (! c.packaged)
        {
            // The setup id is passed to the registry lookup unchanged.
            EXPECT_EQ (askedId, "{1234}") << c.name;
        }
    }
}

TEST (InstallKindRules, InstallerCommandLine)
{
    const std::pair<const char*, const char*> cases[] = {
        { "en", "en" }, { "ru", "ru" }, { "es", "es" }, { "de", "en" }, { "", "en" }, { "RU", "en" },
    };
    for (const auto& [code, language] : cases)
        EXPECT_EQ (installerArguments (code),
                   juce::String ("/SILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /LANG=") + language + " /AUTOUPDATE")
            << code;
}

TEST (InstallKindRules, StartInstallerPassesAnArgumentList)
{
    temolan::test::TempFolder temp;
    const auto installer = temp.getFolder().getChildFile ("Setup.exe");
    installer.replaceWithText ("i");

    juce::File started;
    juce::StringArray arguments;
    bool startWorks = true;
    PlatformCalls calls;
    calls.startProgram = [&] (const juce::File& file, const juce::StringArray& args)
    {
        started = file;
        arguments = args;
        return startWorks;
    };

    EXPECT_TRUE (startInstaller (installer, "ru", calls));
    EXPECT_EQ (started, installer);
    // Each switch arrives as a separate list element, not as one joined command string.
    EXPECT_EQ (arguments, juce::StringArray ({ "/SILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS",
                                               "/LANG=ru", "/AUTOUPDATE" }));

    // A failure reported by startProgram is returned as false.
    startWorks = false;
    EXPECT_FALSE (startInstaller (installer, "en", calls));

    started = juce::File();
    startWorks = true;
    // A missing or default file returns false without startProgram ever being called, so started
    // stays empty.
    EXPECT_FALSE (startInstaller (temp.getFolder().getChildFile ("missing.exe"), "en", calls));
    EXPECT_FALSE (startInstaller (juce::File(), "en", calls));
    EXPECT_EQ (started, juce::File());
}

TEST (InstallKindRules, IsoDate)
{
    // juce::Time counts months from zero, so month 0 prints as 01, and the time of day is dropped.
    EXPECT_EQ (isoDate (juce::Time (2026, 0, 5, 13, 30)), "2026-01-05");
    EXPECT_EQ (isoDate (juce::Time (1999, 11, 31, 23, 59)), "1999-12-31");
}

TEST (InstallerSigner, OnLinuxEveryInstallerIsUnsignedAndEveryCopyPortable)
{
    // The platform layer's stand-ins find no signature and no setup record here.
    temolan::test::TempFolder temp;
    const auto installer = temp.getFolder().getChildFile ("Setup.exe");
    installer.replaceWithText ("i");
    // Called without a PlatformCalls argument, so the default platform calls are used: the
    // installer reads as unsignedBuild and the copy as portable.
    EXPECT_EQ (verifyInstallerSignature (installer), SignatureVerdict::unsignedBuild);
    EXPECT_EQ (detectInstallKind ("{00000000-0000-0000-0000-000000000000}"), InstallKind::portable);
}
} // namespace bmc::update::test
