// The built VST3 plug-ins in JUCE's VST3 host, as a host runs them. Not a test: it prints figures.
//
//   temolan-vst3-host-bench blocks [SECONDS [REPEATS]]
//       Cost per call and per sample of TEMOLAN and of an empty pass-through plug-in (the host's
//       and JUCE's VST3 wrapper's own per-call cost) at host blocks of 32 and 512, and TEMOLAN's
//       net cost at 32 against 512 (the empty plug-in's cost taken off both). SECONDS of 48 kHz
//       stereo audio in all per set-up and repeat (default 20), in 15 runs taking turns, the
//       least run counting; the median and spread of REPEATS such repeats (default 7).
//
//   temolan-vst3-host-bench profile BLOCK [SECONDS]
//       TEMOLAN alone at one block size, for a profiler (perf record) to look at.
//
//   temolan-vst3-host-bench idle INSTANCES SECONDS [playing|editor-hidden|editor-shown]
//       INSTANCES instances of TEMOLAN with no editor, the message loop running for SECONDS;
//       "playing" feeds each one real-time blocks of 512 from a thread of its own,
//       "editor-hidden" opens each one's editor and then hides its window (as a host does that
//       keeps an editor when its window closes), "editor-shown" leaves the windows open. Prints per thread of the process its share of
//       one core and its wake-ups a second (context switches), from /proc. The host's own timer
//       thread is renamed "host timer", so the plug-in's "JUCE Timer" stands alone.
//
// TEMOLAN_BENCH_VST3=path measures another build of TEMOLAN.vst3 instead (an earlier one, for a
// before and after).

#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

const char* temolanPath()
{
    if (auto* other = std::getenv ("TEMOLAN_BENCH_VST3"))
        return other;
    return TEMOLAN_VST3_PATH;
}

std::unique_ptr<juce::AudioPluginInstance> load (const char* path, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, path);
    if (types.isEmpty())
        return nullptr;

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (plugin != nullptr)
        plugin->prepareToPlay (sampleRate, blockSize);
    return plugin;
}

/** A voice-like tone with bursts of noise, the same for every run. */
void fillSignal (juce::AudioBuffer<float>& signal)
{
    juce::Random random (7);
    for (int i = 0; i < signal.getNumSamples(); ++i)
    {
        const double t = i / sampleRate;
        const bool burst = (i / 4800) % 3 == 2;
        for (int c = 0; c < 2; ++c)
            signal.setSample (c, i, (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * (160.0 + 7.0 * c) * t)
                                             + (burst ? 0.1 * (random.nextFloat() * 2.0f - 1.0f) : 0.0)));
    }
}

/** This thread's CPU time: on a busy machine the wall clock also counts other programs' turns. */
double threadNanoseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1.0e9 + t.tv_nsec;
}

/** CPU nanoseconds per stereo sample of one run through the plug-in in blocks of blockSize. */
double nanosecondsPerSample (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& signal, int blockSize)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const int blocks = signal.getNumSamples() / blockSize;

    const double start = threadNanoseconds();
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, signal, c, b * blockSize, blockSize);
        plugin.processBlock (block, midi);
    }
    return (threadNanoseconds() - start) / (blocks * (double) blockSize);
}

/** The median of a few figures, and their least and greatest. */
struct Spread
{
    double median = 0.0, least = 0.0, greatest = 0.0;
};

Spread spreadOf (std::vector<double> figures)
{
    std::sort (figures.begin(), figures.end());
    const size_t n = figures.size();
    const double median = n % 2 == 1 ? figures[n / 2] : 0.5 * (figures[n / 2 - 1] + figures[n / 2]);
    return { median, figures.front(), figures.back() };
}

int runBlocks (double seconds, int repeats)
{
    // Short runs, the four set-ups taking turns, the least of each: on a shared machine another
    // program's turn lands in some runs, and turns spread it over all four alike. A repeat is
    // one such set of runs; what other programs leave in the least of them still varies from
    // repeat to repeat, so the figures are the median of the repeats with their spread.
    constexpr int rounds = 15;
    const double runSeconds = std::max (0.5, seconds / rounds);
    juce::AudioBuffer<float> signal (2, (int) (runSeconds * sampleRate) / 512 * 512);
    fillSignal (signal);

    constexpr int sizes[] = { 32, 512 };
    const char* paths[] = { temolanPath(), TEMOLAN_EMPTY_VST3_PATH };
    std::unique_ptr<juce::AudioPluginInstance> plugins[2][2];

    for (int p = 0; p < 2; ++p)
        for (int s = 0; s < 2; ++s)
        {
            plugins[p][s] = load (paths[p], sizes[s]);
            if (plugins[p][s] == nullptr)
            {
                std::fprintf (stderr, "cannot load %s\n", paths[p]);
                return 1;
            }
            nanosecondsPerSample (*plugins[p][s], signal, sizes[s]); // warm caches and the engine's state
        }

    // Per repeat, ns per stereo sample: [0] TEMOLAN, [1] the empty plug-in, [2] TEMOLAN net of
    // the empty one; [..][0] block 32, [..][1] block 512.
    std::vector<double> perSample[3][2];
    std::vector<double> ratio[3], fixedPerCall;
    for (int repeat = 0; repeat < repeats; ++repeat)
    {
        double best[2][2] = { { 1.0e30, 1.0e30 }, { 1.0e30, 1.0e30 } };
        for (int round = 0; round < rounds; ++round)
            for (int p = 0; p < 2; ++p)
                for (int s = 0; s < 2; ++s)
                    best[p][s] = std::min (best[p][s], nanosecondsPerSample (*plugins[p][s], signal, sizes[s]));

        for (int s = 0; s < 2; ++s)
        {
            perSample[0][s].push_back (best[0][s]);
            perSample[1][s].push_back (best[1][s]);
            perSample[2][s].push_back (best[0][s] - best[1][s]);
        }
        for (int row = 0; row < 3; ++row)
            ratio[row].push_back (perSample[row][0].back() / perSample[row][1].back());
        // net = perSample + perCall / block: the part of a call that no sample pays for.
        const double net32 = perSample[2][0].back(), net512 = perSample[2][1].back();
        fixedPerCall.push_back ((net32 - net512) / (1.0 / sizes[0] - 1.0 / sizes[1]));
        std::printf ("repeat %2d, ns/sample at 32 and 512: TEMOLAN %6.2f %6.2f, empty %5.2f %5.2f, net ratio %.3f, net per call %4.0f ns\n",
                     repeat + 1, best[0][0], best[0][1], best[1][0], best[1][1], ratio[2].back(), fixedPerCall.back());
    }

    for (auto& row : plugins)
        for (auto& plugin : row)
            plugin->releaseResources();

    std::printf ("CPU time of the host thread at 48 kHz stereo; per repeat the least of %d runs of %.1f s;\n"
                 "median [least - greatest] of %d repeats\n", rounds, runSeconds, repeats);
    std::printf ("%-28s %-26s %-26s %-26s %s\n", "", "block 32 ns/call", "block 512 ns/call", "block 32 ns/sample",
                 "32/512 per sample");
    const char* names[] = { "TEMOLAN", "empty plug-in (host floor)", "TEMOLAN net of the floor" };
    const auto cell = [] (const Spread& s, int digits)
    {
        char text[64];
        std::snprintf (text, sizeof (text), "%.*f [%.*f - %.*f]", digits, s.median, digits, s.least, digits, s.greatest);
        return std::string (text);
    };
    for (int row = 0; row < 3; ++row)
    {
        std::vector<double> perCall[2];
        for (int s = 0; s < 2; ++s)
            for (double ns : perSample[row][s])
                perCall[s].push_back (ns * sizes[s]);
        std::printf ("%-28s %-26s %-26s %-26s %s\n", names[row], cell (spreadOf (perCall[0]), 0).c_str(),
                     cell (spreadOf (perCall[1]), 0).c_str(), cell (spreadOf (perSample[row][0]), 2).c_str(),
                     cell (spreadOf (ratio[row]), 3).c_str());
    }
    std::printf ("TEMOLAN's net cost of a call that does not grow with the block: %s ns\n",
                 cell (spreadOf (fixedPerCall), 0).c_str());
    return 0;
}

int runProfile (int blockSize, double seconds)
{
    juce::AudioBuffer<float> signal (2, (int) (seconds * sampleRate) / 512 * 512);
    fillSignal (signal);
    auto plugin = load (temolanPath(), blockSize);
    if (plugin == nullptr)
        return 1;
    std::printf ("%.2f ns per stereo sample at block %d\n", nanosecondsPerSample (*plugin, signal, blockSize), blockSize);
    plugin->releaseResources();
    return 0;
}

/** Renames the thread of this process that carries JUCE's timer, started here before any
    plug-in loads, so the plug-in's own timer thread is the only "JUCE Timer" left. */
void nameHostTimerThread()
{
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
    {
        const auto comm = entry.getFile().getChildFile ("comm");
        if (comm.loadFileAsString().trim() == "JUCE Timer")
        {
            std::ofstream (comm.getFullPathName().toStdString()) << "host timer";
            return;
        }
    }
}

struct ThreadTicks
{
    juce::String name;
    double ticks = 0.0, switches = 0.0;
};

/** Per thread of this process: its name, utime + stime in clock ticks, context switches. */
std::map<juce::String, ThreadTicks> readThreads()
{
    std::map<juce::String, ThreadTicks> threads;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
    {
        const auto task = entry.getFile();
        ThreadTicks t;
        t.name = task.getChildFile ("comm").loadFileAsString().trim();
        // The fields after the name are counted from its closing bracket.
        const auto stat = juce::StringArray::fromTokens (task.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false), true);
        if (stat.size() < 13)
            continue;
        t.ticks = stat[12].getDoubleValue() + stat[13].getDoubleValue();
        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
            if (line.startsWith ("voluntary_ctxt_switches") || line.startsWith ("nonvoluntary_ctxt_switches"))
                t.switches += line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
        threads[task.getFileName()] = t;
    }
    return threads;
}

struct Nothing final : juce::Timer
{
    void timerCallback() override { stopTimer(); }
};

int runIdle (int instances, double seconds, const juce::String& mode)
{
    Nothing hostTimer;
    hostTimer.startTimer (1);
    while (hostTimer.isTimerRunning())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    nameHostTimerThread();

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;
    for (int i = 0; i < instances; ++i)
    {
        plugins.push_back (load (temolanPath(), 512));
        if (plugins.back() == nullptr)
        {
            std::fprintf (stderr, "cannot load %s\n", temolanPath());
            return 1;
        }
    }

    std::vector<std::unique_ptr<juce::DocumentWindow>> windows;
    if (mode == "editor-hidden" || mode == "editor-shown")
    {
        // Without a window manager a window's first property calls fail, and Xlib's default
        // handler would end the program: a host has its own handler.
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW))
            if (auto* setHandler = reinterpret_cast<void* (*) (int (*) (void*, void*))> (dlsym (x11, "XSetErrorHandler")))
                setHandler ([] (void*, void*) { return 0; });

        for (auto& plugin : plugins)
        {
            auto window = std::make_unique<juce::DocumentWindow> ("TEMOLAN", juce::Colours::black, 0);
            window->setContentOwned (plugin->createEditorIfNeeded(), true);
            window->setVisible (true);
            windows.push_back (std::move (window));
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);
        if (mode == "editor-hidden")
            for (auto& window : windows)
                window->setVisible (false);
    }

    std::atomic<bool> stop { false };
    std::vector<std::thread> players;
    if (mode == "playing")
    {
        for (auto& plugin : plugins)
            players.emplace_back ([&stop, p = plugin.get()]
            {
                juce::AudioBuffer<float> block (2, 512);
                juce::MidiBuffer midi;
                auto next = std::chrono::steady_clock::now();
                for (int n = 0; ! stop; ++n)
                {
                    for (int i = 0; i < 512; ++i)
                        block.setSample (0, i, 0.1f * (float) std::sin ((n * 512 + i) * 0.05));
                    block.copyFrom (1, 0, block, 0, 0, 512);
                    p->processBlock (block, midi);
                    next += std::chrono::microseconds ((int) (512 / sampleRate * 1.0e6));
                    std::this_thread::sleep_until (next);
                }
            });
    }

    // Loading, the editors and the parameter tree's first quick ticks settle first.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5000);
    const auto before = readThreads();
    const auto start = std::chrono::steady_clock::now();
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000.0));
    const auto after = readThreads();
    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    const double ticksPerSecond = (double) sysconf (_SC_CLK_TCK);
    std::printf ("%d instances, %s, %.1f s: per thread, %% of one core and wake-ups a second\n",
                 instances, mode.isEmpty() ? "no editor open" : mode.toRawUTF8(), elapsed);
    for (const auto& [id, b] : before)
    {
        const auto found = after.find (id);
        if (found == after.end())
            continue;
        const double cpu = 100.0 * (found->second.ticks - b.ticks) / ticksPerSecond / elapsed;
        const double wakeups = (found->second.switches - b.switches) / elapsed;
        if (cpu > 0.0 || wakeups > 0.0)
            std::printf ("  %-28s %6.2f %% %8.1f /s%s\n", b.name.toRawUTF8(), cpu, wakeups,
                         id == juce::String (getpid()) ? "  (the host's message thread)" : "");
    }
    std::fflush (stdout);

    stop = true;
    for (auto& t : players)
        t.join();
    for (auto& window : windows)
        window->clearContentComponent();
    windows.clear();
    plugins.clear();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::String command = argc > 1 ? argv[1] : "";
    if (command == "blocks")
        return runBlocks (argc > 2 ? std::atof (argv[2]) : 20.0, argc > 3 ? juce::jmax (1, std::atoi (argv[3])) : 7);
    if (command == "profile" && argc > 2)
        return runProfile (std::atoi (argv[2]), argc > 3 ? std::atof (argv[3]) : 20.0);
    if (command == "idle" && argc > 3)
        return runIdle (std::atoi (argv[2]), std::atof (argv[3]), argc > 4 ? argv[4] : "");

    std::fprintf (stderr, "usage: %s blocks [SECONDS [REPEATS]] | profile BLOCK [SECONDS] | idle INSTANCES SECONDS [playing|editor-hidden|editor-shown]\n", argv[0]);
    return 2;
}
