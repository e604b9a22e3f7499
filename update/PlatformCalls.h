#pragma once

#include "platform/SystemCalls.h"

#include <functional>

namespace bmc::update
{
// The system calls that the signer check, the install-kind detection and the installer
// start make, gathered so that tests can replace them. A default-made value calls the real
// platform layer.
struct PlatformCalls
{
    std::function<bool()> runsAsAppPackage = platform::runsAsAppPackage;
    std::function<juce::String (const juce::String&)> readSetupAppPath = platform::readSetupAppPath;
    std::function<juce::File()> currentModuleFile = platform::currentModuleFile;
    std::function<platform::CodeSigner (const juce::File&)> readCodeSigner = platform::readCodeSigner;
    std::function<juce::uint32 (const juce::File&)> verifyCodeTrust = platform::verifyCodeTrust;
    std::function<bool (const juce::File&, const juce::StringArray&)> startProgram = platform::startProgram;
};
} // namespace bmc::update
