#include "link/linux/system_failure.h"

#include <cerrno>
#include <cstring>

#include "link/port_types.h"

void describeErrno(int error, LinkFailure& failure) {
  failure.systemError = error;
  switch (error) {
    case EACCES:
      failure.reason = "Permission denied (is your user in the dialout group?)";
      return;
    case EBUSY:
      failure.reason = busyReason;
      return;
    case ENOTTY:
      failure.reason = "not a serial port";
      return;
    case EINVAL:
      failure.reason = "the port does not take these line settings (Invalid argument)";
      return;
    case EIO:
      failure.reason = "Input/output error (was the device unplugged?)";
      return;
    default:
      break;
  }
  char text[256];
  failure.reason = strerror_r(error, text, sizeof text);
}
