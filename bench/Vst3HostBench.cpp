// The built VST3 plug-ins in JUCE's VST3 host, as a host runs them. Not a test: it prints figures.
//
//   temolan-vst3-host-bench blocks [SECONDS]
//       Cost per sample of TEMOLAN and of an empty pass-through plug-in (the host's and JUCE's
//       VST3 wrapper's own per-call cost) at host blocks of 32 and 512, and TEMOLAN's net cost
//       at 32 against 512 (the empty plug-in's cost taken off both). SECONDS of 48 kHz stereo
//       audio in all per set-up (default 20), in 15 runs taking turns; the least run counts.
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

int runBlocks (double seconds)
{
    // Short runs, the four set-ups taking turns, the least of each: on a shared machine another
    // program's turn lands in some runs, and turns spread it over all four alike.
    constexpr int rounds = 15;
    const double runSeconds = std::max (0.5, seconds / rounds);
    juce::AudioBuffer<float> signal (2, (int) (runSeconds * sampleRate) / 512 * 512);
    fillSignal (signal);

    const int sizes[] = { 32, 512 };
    const char* paths[] = { temolanPath(), TEMOLAN_EMPTY_VST3_PATH };
    std::unique_ptr<juce::AudioPluginInstance> plugins[2][2];
    double best[2][2]; // [plug-in][block size]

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
            best[p][s] = 1.0e30;
        }

    for (int round = 0; round < rounds; ++round)
        for (int p = 0; p < 2; ++p)
            for (int s = 0; s < 2; ++s)
                best[p][s] = std::min (best[p][s], nanosecondsPerSample (*plugins[p][s], signal, sizes[s]));

    for (auto& row : plugins)
        for (auto& plugin : row)
            plugin->releaseResources();

    std::printf ("CPU ns per stereo sample (the host thread's CPU time), least of %d runs of %.1f s at 48 kHz\n",
                 rounds, runSeconds);
    std::printf ("%-28s %10s %10s %8s\n", "", "block 32", "block 512", "32/512");
    const char* names[] = { "TEMOLAN", "empty plug-in (host floor)" };
    for (int p = 0; p < 2; ++p)
        std::printf ("%-28s %10.2f %10.2f %8.3f\n", names[p], best[p][0], best[p][1], best[p][0] / best[p][1]);
    const double net32 = best[0][0] - best[1][0], net512 = best[0][1] - best[1][1];
    std::printf ("%-28s %10.2f %10.2f %8.3f\n", "TEMOLAN net of the floor", net32, net512, net32 / net512);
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
        return runBlocks (argc > 2 ? std::atof (argv[2]) : 20.0);
    if (command == "profile" && argc > 2)
        return runProfile (std::atoi (argv[2]), argc > 3 ? std::atof (argv[3]) : 20.0);
    if (command == "idle" && argc > 3)
        return runIdle (std::atoi (argv[2]), std::atof (argv[3]), argc > 4 ? argv[4] : "");

    std::fprintf (stderr, "usage: %s blocks [SECONDS] | profile BLOCK [SECONDS] | idle INSTANCES SECONDS [playing|editor-hidden|editor-shown]\n", argv[0]);
    return 2;
}
