#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// Files that another user of the machine must not be able to read, replace or redirect:
// the downloaded installer lives in one of these until it is started.
namespace bmc::platform
{
// A 64-bit number from the operating system's cryptographic random source, or nothing
// when that source cannot be read.
std::optional<juce::uint64> secureRandom64();

// Writes all the bytes to the open file, through interrupted and partial writes; false on an
// error.
bool writeWhole (int descriptor, const void* data, size_t size);

// Makes sure folder is a real folder (not a link) that only this user owns and can change,
// creating it with owner-only rights when it is missing. Its parent must exist.
bool ensurePrivateFolder (const juce::File& folder);

// Creates folder, which must not exist yet, with owner-only rights. False when it already
// exists (in any form, a link included) or cannot be made. Its parent must exist.
bool createPrivateFolder (const juce::File& folder);

// Creates file, which must not exist yet, with owner-only rights and opens it for writing.
// Never follows a symbolic link. Empty when the file exists or cannot be created.
std::unique_ptr<juce::OutputStream> createNewPrivateFile (const juce::File& file);
} // namespace bmc::platform
