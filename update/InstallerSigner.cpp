/*
 * Compares the signer of a downloaded installer with the signer of the running module and turns
 * the comparison into a SignatureVerdict. checkAuthenticode reads a file's signer through
 * PlatformCalls and, when asked, the raw trust result, which trustStatusFor maps to a TrustStatus.
 * verdictFor combines the running module's signer with the installer's. verifyInstallerSignature
 * runs these steps in order: it reads the module without a trust query and the installer with one,
 * then logs one line.
 */
#include "update/InstallerSigner.h"

namespace bmc::update
{
namespace
{
const char* verdictWord (SignatureVerdict verdict)
{
    switch (verdict)
    {
        case SignatureVerdict::accepted:          return "accepted";
        case SignatureVerdict::revocationUnknown: return "revocation not checked, not installed";
        // verifyInstallerSignature returns before logging when the running module is unsigned, so
        // unsignedBuild never reaches this word there.
        case SignatureVerdict::unsignedBuild:
        case SignatureVerdict::refused:           break;
    }
    return "refused";
}
} // namespace

void readSigner (const juce::File& file, SignerInfo& info, const PlatformCalls& calls)
{
    // Without a reader the fields stay empty, and the file counts as having no signer.
    if (! calls.readCodeSigner)
        return;
    const auto signer = calls.readCodeSigner (file);
    info.subject = signer.subject;
    info.issuer = signer.issuer;
    info.thumbprint = signer.thumbprint;
}

juce::uint32 winVerifyTrust (const juce::File& file, const PlatformCalls& calls)
{
    // A missing trust function reads as an unsigned file.
    return calls.verifyCodeTrust ? calls.verifyCodeTrust (file) : trustResult::noSignature;
}

TrustStatus trustStatusFor (juce::uint32 result, bool signerRead)
{
    // The result is cross-checked against whether a signer was read. A result of ok with no signer
    // read gives untrusted, and noSignature with a signer read also gives untrusted. The
    // revocation results give revocationUnknown only when a signer was read. Any unlisted result
    // is untrusted.
    switch (result)
    {
        case trustResult::ok:
            return signerRead ? TrustStatus::trusted : TrustStatus::untrusted;
        case trustResult::noRevocationCheck:
        case trustResult::revocationOffline:
        case trustResult::revocationFailure:
            return signerRead ? TrustStatus::revocationUnknown : TrustStatus::untrusted;
        case trustResult::providerUnknown:
        case trustResult::subjectFormUnknown:
        case trustResult::noSignature:
            return signerRead ? TrustStatus::untrusted : TrustStatus::noSignature;
        default:
            return TrustStatus::untrusted;
    }
}

SignerInfo checkAuthenticode (const juce::File& file, bool askTrust, const PlatformCalls& calls)
{
    SignerInfo info;
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
    {
        info.detail = "no such file";
        return info;
    }

    readSigner (file, info, calls);
    // Only a non-empty subject counts as a signer having been read.
    const bool signerRead = info.subject.isNotEmpty();

    if (! askTrust)
    {
        // Without the trust query, trusted means only that a signer was read. It is used this way
        // for the running module.
        info.status = signerRead ? TrustStatus::trusted : TrustStatus::noSignature;
        info.detail = signerRead ? "signer read, trust not asked" : "no embedded signature";
        return info;
    }

    const auto result = winVerifyTrust (file, calls);
    // The raw result is shown as eight hexadecimal digits. Widening to int64 first keeps the
    // unsigned value non-negative.
    info.detail = "WinVerifyTrust 0x" + juce::String::toHexString ((juce::int64) result).paddedLeft ('0', 8);
    info.status = trustStatusFor (result, signerRead);
    return info;
}

bool sameSigner (const SignerInfo& a, const SignerInfo& b)
{
    // Two unsigned files never match. Thumbprints are not compared, so a new certificate with the
    // same subject and issuer still matches.
    return a.subject.isNotEmpty() && b.subject.isNotEmpty()
        && a.subject == b.subject && a.issuer == b.issuer;
}

SignatureVerdict verdictFor (const SignerInfo& running, const SignerInfo& installer)
{
    // The order matters. An unsigned running module decides first, whatever the installer is, and
    // a different signer is refused even when trusted.
    if (running.subject.isEmpty())
        return SignatureVerdict::unsignedBuild;
    if (! sameSigner (running, installer))
        return SignatureVerdict::refused;
    if (installer.status == TrustStatus::trusted)
        return SignatureVerdict::accepted;
    if (installer.status == TrustStatus::revocationUnknown)
        return SignatureVerdict::revocationUnknown;
    return SignatureVerdict::refused;
}

SignatureVerdict verifyInstallerSignature (const juce::File& installer, const PlatformCalls& calls)
{
    const auto module = calls.currentModuleFile ? calls.currentModuleFile() : juce::File();
    const auto running = checkAuthenticode (module, false, calls);

    // The installer is not read at all in this case.
    if (running.subject.isEmpty())
    {
        juce::Logger::writeToLog ("Update: " + module.getFileName()
                                  + " is not signed (a developer or test build), so the installer's"
                                    " signature is not checked.");
        return SignatureVerdict::unsignedBuild;
    }

    const auto inst = checkAuthenticode (installer, true, calls);
    const auto verdict = verdictFor (running, inst);

    juce::Logger::writeToLog ("Update: running signer [" + running.subject + "] " + running.thumbprint
                              + ", installer signer [" + inst.subject + "] " + inst.thumbprint
                              + ", " + inst.detail + ": " + verdictWord (verdict));
    return verdict;
}
} // namespace bmc::update
