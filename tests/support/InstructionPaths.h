#pragma once

#include "engine/InstructionPath.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace temolan::test
{
inline const char* nameOf (temolan::dsp::InstructionPath path)
{
    switch (path)
    {
        case temolan::dsp::InstructionPath::plain: return "plain";
        case temolan::dsp::InstructionPath::fusedAvx2: return "AVX2 with FMA";
        case temolan::dsp::InstructionPath::fusedAvx512: return "AVX-512 with FMA";
    }
    return "?";
}

/** Runs check(path) once on every instruction path this processor has, from the plain one up,
    and leaves the best path in place. */
template <typename Check>
void forEachInstructionPath (Check&& check)
{
    using temolan::dsp::InstructionPath;
    const auto best = temolan::dsp::bestInstructionPath();
    for (int p = (int) InstructionPath::plain; p <= (int) best; ++p)
    {
        const auto path = (InstructionPath) p;
        SCOPED_TRACE (nameOf (path));
        temolan::dsp::limitInstructionPath (path);
        check (path);
    }
    temolan::dsp::limitInstructionPath (best);
}

/** Expects digestOf() to be plainDigest on the plain path, which keeps the reference arithmetic,
    and fusedDigest on every fused path, which all round alike. */
template <typename DigestOf>
void expectDigestOnEveryPath (DigestOf&& digestOf, uint64_t plainDigest, uint64_t fusedDigest)
{
    forEachInstructionPath ([&] (temolan::dsp::InstructionPath path) {
        const uint64_t digest = digestOf();
        EXPECT_EQ (digest, path == temolan::dsp::InstructionPath::plain ? plainDigest : fusedDigest)
            << std::hex << "digest 0x" << digest;
    });
}
} // namespace temolan::test
