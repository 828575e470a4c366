// What /proc says about a process or one of its threads: processor time used and resident memory.
#pragma once

#include <sys/types.h>

#include <string>

// utime + stime of /proc/<pid>/stat or /proc/<pid>/task/<tid>/stat, in seconds; -1 when gone.
double processorSeconds(pid_t pid);
double threadProcessorSeconds(pid_t pid, pid_t tid);

// A "Vm...:" line of /proc/<pid>/status in kB (VmRSS, VmHWM); -1 when absent.
long statusKilobytes(pid_t pid, const std::string& field);
