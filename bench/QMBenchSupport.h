#pragma once

#include <QString>
#include <functional>

// Shared pieces of the benchmark programs. The figures go to standard output as
// "QMBENCH <figure> <value>" lines; everything else (the client's debug log) goes elsewhere.

// Milliseconds since this process started: from the wall-clock stamp the runner passes in
// QM_BENCH_T0 (nanoseconds since the epoch, taken just before the exec), else from the start
// time the kernel keeps (/proc/self/stat against /proc/uptime, 10 ms steps).
double qmbSinceProcessStartMs();

// Resident memory of this process (VmRSS), in KiB.
long qmbResidentKiB();

// A monotonic clock in milliseconds, for intervals inside one run.
double qmbNowMs();

// The test command's short run (QM_BENCH_SHORT=1, `bench/run.sh --short`): each program does a
// little of its work, enough to show that it still runs to its end; its figures measure nothing.
bool qmbShort();
// `full` in a real run, `short` in a short one.
int qmbSize(int full, int short_);

// The endpoint of the sample server the runner started (QM_BENCH_ENDPOINT).
QString qmbEndpoint();

void qmbReport(const char *figure, double value);
// A figure this run cannot measure, and why (on the standard error stream); the table shows it
// as skipped.
void qmbSkip(const char *figure, const QString &why);

// Spins the event loop until `condition` holds or `timeoutMs` passes; false on time-out.
bool qmbWaitUntil(const std::function<bool()> &condition, int timeoutMs = 60000);

// Fails the program with a message when a step does not happen.
[[noreturn]] void qmbFail(const QString &what);
