/*
 * Holds the single definition of the static members StreamTest's tests share.
 */
#include "tests/stream/stream_fixture.h"

std::vector<HandedFrame> StreamTest::handed;
CodePicture StreamTest::picture{};
PictureRect StreamTest::lastChanged;
