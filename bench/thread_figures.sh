# Per-thread CPU figures of a running process from /proc, shared by the bench scripts that
# split a program's time by thread. Sourced.

# One line per thread of process $1: id, name, utime + stime in clock ticks, context switches.
thread_ticks()
{
    for task in /proc/"$1"/task/*; do
        # The name may hold blanks: the fields after it are counted from its closing bracket.
        echo "$(basename "$task") $(tr ' ' '_' < "$task/comm") $(sed 's/.*) //' "$task/stat" | awk '{ print $12 + $13 }')" \
             "$(awk '/^voluntary_ctxt/ { v = $2 } /^nonvoluntary_ctxt/ { n = $2 } END { print v + n }' "$task/status")"
    done | sort
}

# utime + stime of process $1, in clock ticks.
process_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }

# Measures process $1 for $2 seconds; prints "$3: N % of one core", then one line per thread
# that ran: its share of one core and its wake-ups a second (voluntary and involuntary
# context switches). Keeps its lists in $home.
measure_threads()
{
    local pid="$1" seconds="$2" before after ticks
    ticks="$(getconf CLK_TCK)"
    thread_ticks "$pid" > "$home/threads-before"
    before="$(process_ticks "$pid")"
    sleep "$seconds"
    thread_ticks "$pid" > "$home/threads-after"
    after="$(process_ticks "$pid")"
    echo "$3: $(echo "scale=2; 100 * ($after - $before) / $ticks / $seconds" | bc -l) % of one core"
    join "$home/threads-before" "$home/threads-after" | awk -v s="$seconds" -v t="$ticks" '
        { cpu = 100 * ($6 - $3) / t / s; wakeups = ($7 - $4) / s
          if (cpu > 0 || wakeups > 0) printf "  %-20s %5.2f %% of one core %8.1f wake-ups/s\n", $2, cpu, wakeups }'
}
