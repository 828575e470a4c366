// A request's head measured byte by byte as it comes, so that one over the limits is refused as
// soon as it passes them, whether it is still arriving or whole: a request line over the target's
// limit (and its method and version) is 414, headers over theirs 431. Counting stops at the
// blank line that ends the head; what follows is a body or the next request.
//
//   HeadScan scan;
//   switch (scan.take(bytes)) { ... }   // every byte read, in order, until the head ends
#pragma once

#include <cstddef>
#include <string_view>

inline constexpr std::size_t mostTargetBytes = 8 * 1024;
inline constexpr std::size_t mostHeaderBytes = 8 * 1024;
// The request line's method, version and spaces beside its target.
inline constexpr std::size_t requestLineFramingBytes = 64;

class HeadScan {
 public:
  enum class Verdict { arriving, ended, targetTooLong, headersTooLarge };

  // The verdict once `bytes` are added; after ended or an overrun, further bytes change nothing.
  Verdict take(std::string_view bytes);

 private:
  Verdict verdict_ = Verdict::arriving;
  bool inRequestLine_ = true;
  std::size_t requestLineBytes_ = 0;
  std::size_t headerBytes_ = 0;  // every byte after the request line, line ends included
  std::size_t lineBytes_ = 0;    // of the header line so far, a carriage return left out
};
