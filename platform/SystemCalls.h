#pragma once

#include <juce_core/juce_core.h>

// The few operating-system calls the update service makes that only mean something on
// Windows, each behind one narrow function so that the logic above them is the same on
// every platform and can be driven by test doubles.
namespace bmc::platform
{
// The Authenticode signer of a file: subject and issuer in X.500 text form, and the SHA-1
// thumbprint of the signer certificate as upper-case hexadecimal. All empty when the file
// carries no embedded signature.
struct CodeSigner
{
    juce::String subject, issuer, thumbprint;
};

// True when this copy runs as an app package (Windows only; never elsewhere).
bool runsAsAppPackage();

// The setup program's record of the installation folder for the given application id, or
// empty text when there is none (always empty outside Windows).
juce::String readSetupAppPath (const juce::String& appId);

// The file of the module that holds this code: the program, or the plug-in's own module.
juce::File currentModuleFile();

// Reads the signer of the file's embedded Authenticode signature.
CodeSigner readCodeSigner (const juce::File& file);

// The raw result of the system's trust check for the file's embedded signature
// (0 when trusted). Where no such check exists, the answer is "no signature".
juce::uint32 verifyCodeTrust (const juce::File& file);

// Starts a program with an argument list, never through a shell. True when it was started.
bool startProgram (const juce::File& program, const juce::StringArray& arguments);

// The trust check's answer for a file without a signature (TRUST_E_NOSIGNATURE).
constexpr juce::uint32 trustNoSignature = 0x800B0100u;
} // namespace bmc::platform
