/*
 * Counts a request head's bytes across calls, so the pieces it comes in may be of any size.
 */
#include "serve/head_scan.h"

HeadScan::Verdict HeadScan::take(std::string_view bytes) {
  for (const char c : bytes) {
    if (verdict_ != Verdict::arriving) break;
    if (inRequestLine_) {
      if (c == '\n')
        inRequestLine_ = false;
      else if (++requestLineBytes_ > mostTargetBytes + requestLineFramingBytes)
        verdict_ = Verdict::targetTooLong;
      continue;
    }
    if (++headerBytes_ > mostHeaderBytes) {
      verdict_ = Verdict::headersTooLarge;
    } else if (c == '\n') {
      // Nothing but '\r' since the last '\n': "\r\n\r\n" and "\n\n" both end the head.
      if (lineBytes_ == 0) verdict_ = Verdict::ended;
      lineBytes_ = 0;
    } else if (c != '\r') {
      ++lineBytes_;
    }
  }
  return verdict_;
}
