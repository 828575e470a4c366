// Turns an errno value into the sentence a user reads about a port.
#pragma once

struct LinkFailure;

inline constexpr const char* busyReason = "busy, already open in another program";

// Sets systemError and reason; leaves device alone.
void describeErrno(int error, LinkFailure& failure);
