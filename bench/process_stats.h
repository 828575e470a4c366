// What /proc says about a process or one of its threads: processor time used, wake-ups and
// resident memory.
#pragma once

#include <sys/types.h>

#include <string>

// utime + stime of /proc/<pid>/stat or /proc/<pid>/task/<tid>/stat, in seconds; -1 when gone.
double processorSeconds(pid_t pid);
double threadProcessorSeconds(pid_t pid, pid_t tid);

// Times its threads were switched out so far (voluntary and not), summed over the threads there
// now: each sleep that ends counts one, so the change over a span counts its wake-ups.
long long contextSwitches(pid_t pid);

// A "Vm...:" line of /proc/<pid>/status in kB (VmRSS, VmHWM); -1 when absent.
long statusKilobytes(pid_t pid, const std::string& field);
