// What one request carried and what the source answered, for a driver that
// keeps a journal of its requests; drivers without one take NoNotes.
#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

#include "sources/kit/reply.h"

namespace korvel::source {

class RequestNotes {
 public:
  // The TWAIN state before the request.
  virtual void SetState(int state) = 0;
  virtual void Add(std::string_view key, std::string_view value) = 0;
  virtual void Add(std::string_view key, int64_t value) = 0;
  // The request is over: answered, or left by an exception.
  virtual void Answered(const Reply& reply) = 0;
  virtual void Threw(const std::exception& error) = 0;

  virtual ~RequestNotes() = default;
};

class NoNotes final : public RequestNotes {
 public:
  void SetState(int) override {}
  void Add(std::string_view, std::string_view) override {}
  void Add(std::string_view, int64_t) override {}
  void Answered(const Reply&) override {}
  void Threw(const std::exception&) override {}
};

}  // namespace korvel::source
