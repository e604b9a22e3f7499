#pragma once

#include "update/PlatformCalls.h"

// Whether a downloaded installer was signed by the same party as the running module.
namespace bmc::update
{
enum class TrustStatus : int
{
    noSignature = 0,
    trusted = 1,
    revocationUnknown = 2,
    untrusted = 3
};

// The result of one signer check.
struct SignerInfo
{
    TrustStatus status = TrustStatus::noSignature;
    juce::String subject;      // X.500 text form; empty when no signer was read
    juce::String issuer;
    juce::String thumbprint;   // SHA-1 of the signer certificate, upper-case hexadecimal
    juce::String detail;       // how the status was reached, for the log
};

enum class SignatureVerdict : int
{
    accepted = 0,          // same signer as the running module, and trusted
    unsignedBuild = 1,     // the running module is not signed: nothing to compare with
    refused = 2,
    revocationUnknown = 3  // same signer, but its revocation state could not be learned
};

// Results of the trust check that the status table tells apart.
namespace trustResult
{
constexpr juce::uint32 ok = 0;
constexpr juce::uint32 noRevocationCheck = 0x80092012u;
constexpr juce::uint32 revocationOffline = 0x80092013u;
constexpr juce::uint32 revocationFailure = 0x800B010Eu;
constexpr juce::uint32 providerUnknown = 0x800B0001u;
constexpr juce::uint32 subjectFormUnknown = 0x800B0003u;
constexpr juce::uint32 noSignature = bmc::platform::trustNoSignature; // what an unsigned file gives
} // namespace trustResult

// Reads the file's signer and, with askTrust, asks the system whether it trusts it.
SignerInfo checkAuthenticode (const juce::File& file, bool askTrust, const PlatformCalls& calls = {});

// Fills subject, issuer and thumbprint from the file's embedded signature.
void readSigner (const juce::File& file, SignerInfo& info, const PlatformCalls& calls = {});

// The raw trust check result for the file.
juce::uint32 winVerifyTrust (const juce::File& file, const PlatformCalls& calls = {});

// The status for a trust check result, given whether a signer was read.
TrustStatus trustStatusFor (juce::uint32 result, bool signerRead);

// Both subjects present and equal, and the issuers equal (exact, case-sensitive).
bool sameSigner (const SignerInfo& a, const SignerInfo& b);

// The verdict for an installer, given the running module's signer and the installer's.
SignatureVerdict verdictFor (const SignerInfo& running, const SignerInfo& installer);

// The installer's verdict against the running module's signer; writes one log line.
// Runs on the download thread.
SignatureVerdict verifyInstallerSignature (const juce::File& installer, const PlatformCalls& calls = {});
} // namespace bmc::update
