# JUCE 7.0.5's timer thread, built from a copy in the build tree (each change must find its text
# exactly once: cmake/TemolanPatchedSource.cmake). With no timer left the thread still looked
# at its empty list every 100 ms for as long as the process lived: ten wake-ups a second in every
# plug-in instance's library and every program, with nothing to call. It now sleeps until a
# timer is started (which already wakes it), and counts a new timer's first period from then,
# not from before the sleep. The module's own source is copied as well, with its includes
# pointing at the module's files and at this copy, and replaces the module's source for every
# target.
include(TemolanPatchedSource)

function(temolan_use_patched_timer_thread)
    temolan_find_interface_source(juce_events juce_events.cpp module_source)
    get_filename_component(module_dir "${module_source}" DIRECTORY)
    set(out "${CMAKE_BINARY_DIR}/temolan_events")

    set(timer_source "${module_dir}/timers/juce_Timer.cpp")
    temolan_read_juce_source("${timer_source}" text)
    temolan_replace_once(text "JUCE's timer thread changed"
        [=[
            auto timeUntilFirstTimer = getTimeUntilFirstTimer (elapsed);

            if (timeUntilFirstTimer <= 0)
]=]
        [=[
            auto timeUntilFirstTimer = getTimeUntilFirstTimer (elapsed);

            // Nothing to count down: sleep until addTimer's notify. The time slept is no
            // timer's, so the next one counts from the wake.
            if (timeUntilFirstTimer == noTimers)
            {
                wait (-1);
                lastTime = Time::getMillisecondCounter();
                continue;
            }

            if (timeUntilFirstTimer <= 0)
]=]
        [=[
        if (timers.empty())
            return 1000;
]=]
        [=[
        if (timers.empty())
            return noTimers;
]=]
        [=[
    std::vector<TimerCountdown> timers;
]=]
        [=[
    std::vector<TimerCountdown> timers;

    static constexpr int noTimers = std::numeric_limits<int>::max();
]=])
    temolan_write_patched("${out}/juce_Timer.cpp" "${text}" "${timer_source}")

    temolan_use_patched_module(juce_events "${module_source}" "${out}" timers/juce_Timer.cpp)
endfunction()
