#include "platform/SystemCalls.h"

#include <unistd.h>

// Outside Windows there are no app packages, no setup program records and no Authenticode
// signatures: a copy is never packaged, the registry value reads as empty and every module
// is unsigned, so an update started from here is always treated as a developer build.
namespace bmc::platform
{
bool runsAsAppPackage()
{
    return false;
}

juce::String readSetupAppPath (const juce::String&)
{
    return {};
}

juce::File currentModuleFile()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

CodeSigner readCodeSigner (const juce::File&)
{
    return {};
}

juce::uint32 verifyCodeTrust (const juce::File&)
{
    return trustNoSignature;
}

bool startProgram (const juce::File& program, const juce::StringArray& arguments)
{
    const auto path = program.getFullPathName();

    // ChildProcess reports a successful fork even when exec fails afterwards, so a file
    // that cannot be executed is refused here where the failure can still be reported.
    if (! program.existsAsFile() || ::access (path.toRawUTF8(), X_OK) != 0)
        return false;

    juce::StringArray argv;
    argv.add (path);
    for (const auto& argument : arguments)
        if (argument.isNotEmpty())
            argv.add (argument);

    juce::ChildProcess process;
    return process.start (argv, 0);
}
} // namespace bmc::platform
