// The engine this program is linked with, on every instruction path the processor has, against
// the engine built with the plain path alone (EngineReferenceRender, another program, so that the
// reference build cannot be switched by anything here): the fused builds may move a sample by
// rounding only, never audibly, and on every path the same bounds hold.

#include "FormScenarios.h"
#include "support/InstructionPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

using namespace temolan::test;

namespace
{
// Largest absolute difference allowed for one output sample against the plain build; the check
// below shows 2e-6 straying and 0.9e-6 staying within it.
constexpr double sampleBound = 1.0e-6;
// Largest difference allowed for one read-out in dB; 0.02 strays, 0.005 does not.
constexpr double readOutBoundDb = 0.01;

struct FormComparison
{
    double largestSampleDifference = 0.0;
    double largestReadOutDifferenceDb = 0.0;
    // Counts every value out of bound and every mismatch of digest, channel count or length, while
    // only the first is described.
    int strays = 0;
    std::string firstStray; // empty while every value is within its bound
};

/** A NaN or an infinity is within the bound only where the other build has the very same value. */
bool within (double reference, double value, double bound, double& largest)
{
    // Equal values pass here, matching infinities included, which would otherwise give inf - inf,
    // a NaN difference.
    if (reference == value)
        return true;
    const double difference = std::abs (reference - value);
    // A NaN difference sets the largest to INFINITY, where later max calls keep it, and fails the
    // bound test below.
    largest = std::isnan (difference) ? INFINITY : std::max (largest, difference);
    return difference <= bound;
}

// Walks digest, channel count, each channel's length and samples, then the read-out count and each
// read-out; where lengths differ only the common part is compared, so one missing sample adds
// exactly one stray.
FormComparison compareForms (const std::string& name, const FormRun& reference, const FormRun& fast)
{
    FormComparison result;
    // Every call counts, but only the first builds its text, prefixed with the scenario name and
    // printed with nine significant digits.
    auto stray = [&] (auto&& describe) {
        if (result.strays++ == 0)
        {
            std::ostringstream text;
            text.precision (9);
            text << name << ": ";
            describe (text);
            result.firstStray = text.str();
        }
    };

    // Different input digests mean the two programs generated different input, so output
    // differences would not come from the engine.
    if (reference.inputDigest != fast.inputDigest)
        stray ([&] (std::ostream& t) { t << "the two programs fed the engine different input"; });

    if (reference.output.size() != fast.output.size())
        stray ([&] (std::ostream& t) {
            t << reference.output.size() << " channels against " << fast.output.size();
        });

    for (size_t c = 0; c < std::min (reference.output.size(), fast.output.size()); ++c)
    {
        const auto& expected = reference.output[c];
        const auto& actual = fast.output[c];
        if (expected.size() != actual.size())
            stray ([&] (std::ostream& t) {
                t << "channel " << c << " has " << actual.size() << " samples, not " << expected.size();
            });
        for (size_t i = 0; i < std::min (expected.size(), actual.size()); ++i)
            if (! within (expected[i], actual[i], sampleBound, result.largestSampleDifference))
                stray ([&] (std::ostream& t) {
                    t << "channel " << c << " sample " << i << ": plain build " << expected[i]
                      << ", this build " << actual[i];
                });
    }

    const auto& expected = reference.readOuts;
    const auto& actual = fast.readOuts;
    if (expected.size() != actual.size())
        stray ([&] (std::ostream& t) {
            t << actual.size() << " read-outs, not " << expected.size();
        });
    for (size_t i = 0; i < std::min (expected.size(), actual.size()); ++i)
        if (! within (expected[i], actual[i], readOutBoundDb, result.largestReadOutDifferenceDb))
            stray ([&] (std::ostream& t) {
                // Read-outs lie flat, numFormReadOuts per host block; index 4 * numFormReadOuts +
                // 1 names the second read-out after host block 4.
                t << formReadOutNames[i % numFormReadOuts] << " after host block " << i / numFormReadOuts
                  << ": plain build " << expected[i] << " dB, this build " << actual[i] << " dB";
            });
    return result;
}

/** The runs of EngineReferenceRender: one scenario, or all of them when index is negative. */
bool renderReference (int index, std::vector<FormRun>& runs)
{
    // Single quotes keep a path with spaces as one word for the shell; the macro is a string
    // literal joined at compile time.
    std::string command = "'" TEMOLAN_REFERENCE_RENDER "'";
    if (index >= 0)
        command += " " + std::to_string (index);
    std::FILE* pipe = ::popen (command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    const bool read = readFormRuns (pipe, runs);
    // pclose gives the render's exit status, nonzero when it rejected the index or failed to
    // write; the pipe is closed even after a failed read.
    return ::pclose (pipe) == 0 && read;
}

class FormBound : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (FormBound, EveryPathStaysWithinRoundingOfThePlainBuild)
{
    const auto& scenario = formScenarios[GetParam()];
    std::vector<FormRun> reference;
    ASSERT_TRUE (renderReference (GetParam(), reference)) << "no run from " << TEMOLAN_REFERENCE_RENDER;
    ASSERT_EQ (reference.size(), 1u);

    // A scenario that never reduces would hold only the plain signal path to the bounds.
    double deepestReductionDb = 0.0;
    // Every numFormReadOuts-th value is the gain reduction after a block, so the minimum is the
    // deepest reduction of the run.
    for (size_t i = 0; i < reference[0].readOuts.size(); i += numFormReadOuts)
        deepestReductionDb = std::min (deepestReductionDb, reference[0].readOuts[i]);
    EXPECT_LT (deepestReductionDb, -1.0) << scenario.name << " never reduces";

    // Each path renders its own run with a fresh engine against the one reference rendered above.
    forEachInstructionPath ([&] (temolan::dsp::InstructionPath path) {
        const auto comparison = compareForms (scenario.name, reference[0], runFormScenario (scenario));
        auto text = [] (double value) {
            std::ostringstream stream;
            stream << value;
            return stream.str();
        };
        const std::string pathName = nameOf (path);
        // The largest differences are recorded per path even when they are within the bounds.
        RecordProperty ("largestSampleDifference " + pathName, text (comparison.largestSampleDifference));
        RecordProperty ("largestReadOutDifferenceDb " + pathName, text (comparison.largestReadOutDifferenceDb));
        EXPECT_EQ (comparison.strays, 0) << comparison.firstStray << " (largest sample difference "
                                         << comparison.largestSampleDifference << ", largest read-out difference "
                                         << comparison.largestReadOutDifferenceDb << " dB)";
    });
}

INSTANTIATE_TEST_SUITE_P (Scenarios, FormBound, ::testing::Range (0, numFormScenarios),
                          [] (const ::testing::TestParamInfo<int>& scenario) {
                              return std::string (formScenarios[scenario.param].name);
                          });

// Checks compareForms itself on a render of every scenario at once, which also reads the many-run
// format.
TEST (FormBoundCheck, ReportsWhatStraysBeyondTheBounds)
{
    // The full set from the render, so that the format of a many-run answer is read too.
    std::vector<FormRun> all;
    ASSERT_TRUE (renderReference (-1, all));
    ASSERT_EQ ((int) all.size(), numFormScenarios);
    // Stereo, with NaN and infinities in the input.
    const std::string name = "DefaultSplitAutoLinked_NonFinite_37";
    int index = 0;
    // The search stops at the last index, so the assertion after it catches a missing name without
    // reading past the table.
    while (index < numFormScenarios - 1 && formScenarios[index].name != name)
        ++index;
    ASSERT_EQ (formScenarios[index].name, name);
    const FormRun& reference = all[(size_t) index];
    ASSERT_EQ (reference.output.size(), 2u);
    // The reference against itself must give no strays, even with non-finite input.
    EXPECT_EQ (compareForms (name, reference, reference).strays, 0);

    struct Fault
    {
        const char* what;
        void (*apply) (FormRun&);
        int strays;
        const char* reported;
    };
    // Each entry makes one change, with the strays it must cause and text the first stray must
    // contain; the pairs of values sit on either side of each bound.
    const Fault faults[] = {
        { "a sample 2e-6 off", [] (FormRun& r) { r.output[1][1000] += 2.0e-6f; }, 1, "channel 1 sample 1000:" },
        { "a sample 0.9e-6 off", [] (FormRun& r) { r.output[0][5] += 0.9e-6f; }, 0, "" },
        { "a NaN for a sample", [] (FormRun& r) { r.output[0][77] = NAN; }, 1, "channel 0 sample 77:" },
        { "a read-out 0.02 dB off", [] (FormRun& r) { r.readOuts[4 * numFormReadOuts + 1] -= 0.02; }, 1,
          "detector level after host block 4:" },
        { "a read-out 0.005 dB off", [] (FormRun& r) { r.readOuts[2] += 0.005; }, 0, "" },
        { "a sample missing", [] (FormRun& r) { r.output[1].pop_back(); }, 1, "channel 1 has" },
        { "a block's read-outs missing", [] (FormRun& r) { r.readOuts.resize (r.readOuts.size() - numFormReadOuts); }, 1,
          "read-outs, not" },
        { "a channel missing", [] (FormRun& r) { r.output.pop_back(); }, 1, "2 channels against 1" },
    };
    for (const auto& fault : faults)
    {
        SCOPED_TRACE (fault.what);
        // A fresh copy for each entry, so every change is measured alone.
        FormRun fast = reference;
        fault.apply (fast);
        const auto comparison = compareForms (name, reference, fast);
        EXPECT_EQ (comparison.strays, fault.strays);
        if (fault.strays > 0)
        {
            // The first stray must start with the scenario's name.
            EXPECT_NE (comparison.firstStray.find (name + ": "), std::string::npos) << comparison.firstStray;
            EXPECT_NE (comparison.firstStray.find (fault.reported), std::string::npos) << comparison.firstStray;
        }
    }
}
