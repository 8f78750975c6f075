#ifndef TESTS_SUPPORT_PICTURES_H
#define TESTS_SUPPORT_PICTURES_H

#include <string>

namespace testsupport {

// A valid PNG of `width` x `height` black pixels (one bit each, grey), written by hand so that no image library
// has to hold the picture: a decompression bomb of 20000 x 20000 is a few dozen KiB.
std::string blackPng(int width, int height);

} // namespace testsupport

#endif
