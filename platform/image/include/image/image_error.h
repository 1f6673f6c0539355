// Errors of the image pack: bad images, unreadable files, unsupported formats.
#pragma once

#include "rtl/exceptions.h"

class EKVImageError : public Exception {
 public:
  using Exception::Exception;
};
