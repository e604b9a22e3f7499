// The update list as the check reads it: body bytes to text, then either a signature check of
// the text against a fuzzed signature, or the list rules of a text signed here with a test key.

#include "update/UpdateFetch.h"
#include "update/UpdateList.h"
#include "update/TestSigning.h"

namespace
{
// A 512-bit test key kept as its primes. Signing with the whole private exponent (a full-size
// power modulo n) took four fifths of the fuzzer's time; from the primes the same signature
// comes from two half-size powers (the Chinese remainder theorem), about a quarter of the work.
// The list check itself still verifies each signature with the public key.
struct PrimeKey
{
    juce::BigInteger p, q, n, dp, dq, qInverse;
    juce::String publicText; // "exponent,modulus" in hexadecimal, as the check reads it
};

const PrimeKey& signingKey()
{
    static const PrimeKey key = []
    {
        const int seeds[] = { 1011, 1023, 1037, 1041, 1053, 1067, 1079, 1083 };
        const juce::BigInteger one (1);
        PrimeKey k;
        k.p = juce::Primes::createProbablePrime (256, 30, seeds, 4);
        k.q = juce::Primes::createProbablePrime (256, 30, seeds + 4, 4);
        k.n = k.p * k.q;
        const auto p1 = k.p - one, q1 = k.q - one;

        // The smallest exponent of two bits that has an inverse, as JUCE's key pairs take.
        juce::BigInteger e;
        for (int i = 2; i <= 65536; i *= 2)
        {
            e = juce::BigInteger (1 + i);
            if (e.findGreatestCommonDivisor (p1).isOne() && e.findGreatestCommonDivisor (q1).isOne())
                break;
        }

        auto d = e;
        d.inverseModulo (p1 * q1);
        k.dp = d % p1;
        k.dq = d % q1;
        // q^(p-2) mod p (p is prime): JUCE's inverseModulo does not come back for two primes
        // of this size.
        k.qInverse = k.q % k.p;
        k.qInverse.exponentModulo (k.p - juce::BigInteger (2), k.p);
        k.publicText = e.toString (16) + "," + k.n.toString (16);
        return k;
    }();
    return key;
}

// The base64url signature of the test prefix and the text, as the signing tool makes it.
juce::String signText (const juce::String& text)
{
    const auto& k = signingKey();
    const auto message = bmc::update::encodeDigest (bmc::update::test::testPrefix + text, (k.n.getHighestBit() + 8) / 8);
    auto s1 = message % k.p;
    s1.exponentModulo (k.dp, k.p);
    auto s2 = message % k.q;
    s2.exponentModulo (k.dq, k.q);
    const auto h = ((s1 + k.p - s2 % k.p) * k.qInverse) % k.p;
    return bmc::update::test::base64Url ((s2 + h * k.q).toMemoryBlock());
}
} // namespace

// Making the test key takes seconds: once, before the first input. Its signatures must pass the
// list check, or no input would reach the list rules.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const auto& key = signingKey();
    if (! bmc::update::verifyListSignature (bmc::update::test::testPrefix, "{}", signText ("{}"), key.publicText))
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace bmc::update;

    if (size == 0)
        return 0;

    // Signing costs more than the rest: only inputs that start with 1 take that path.
    const bool signHere = data[0] == 1;
    const auto body = juce::MemoryBlock (data + 1, size - 1);
    const auto text = exactUtf8Text (body);

    if (! text)
        return 0;

    if (signHere)
    {
        const auto signature = signText (*text);
        if (const auto info = parseSignedList (test::testPrefix, *text, signature, signingKey().publicText))
        {
            if (! isValidVersion (info->version) || ! isSafeInstallerName (info->file)
                || info->sha256.length() != 64 || info->size < 1 || info->size > maxInstallerSize)
                __builtin_trap();
        }
        return 0;
    }

    // Text up to the first blank line is the list, the rest its signature.
    const auto split = text->indexOf ("\n\n");
    const auto list = split < 0 ? *text : text->substring (0, split);
    const auto signature = split < 0 ? juce::String() : text->substring (split + 2);
    verifyListSignature (test::testPrefix, list, signature, signingKey().publicText);
    decodeBase64Url (signature);
    compareVersions (list, signature);
    return 0;
}
